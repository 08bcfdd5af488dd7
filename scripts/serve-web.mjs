#!/usr/bin/env node
// Serves the web page's static files from a folder on 127.0.0.1, and prints
// the address. Usage: serve-web.mjs [FOLDER [PORT]] (build/web, 8080; port 0
// takes any free one). The browser test starts it the same way.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {extname, join, normalize, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

export function serve(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': Types[extname(file)] || 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-cache',
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done({server, url: `http://127.0.0.1:${server.address().port}/`}));
  });
}

// The port as given: a whole number 0..65535, written in digits alone.
export function parsePort(text) {
  if (!/^[0-9]{1,5}$/.test(text) || Number(text) > 65535) return null;
  return Number(text);
}

// What went wrong in one line, in place of a stack trace.
export function listenProblem(error, port) {
  if (error.code === 'EADDRINUSE') return `port ${port} is in use by another program: give another (PORT=8081)`;
  if (error.code === 'EACCES') return `port ${port} may not be used by this user: give one above 1023`;
  return `cannot serve on port ${port}: ${error.message}`;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] || 'build/web';
  const given = process.argv[3] ?? '8080';
  const port = parsePort(given);
  if (port === null) {
    console.error(`serve-web: the port is a whole number from 0 to 65535, not '${given}'`);
    process.exit(2);
  }
  try {
    const {url} = await serve(folder, port);
    console.log(`mbkedit is served at ${url} (Ctrl+C stops it)`);
  } catch (error) {
    console.error(`serve-web: ${listenProblem(error, port)}`);
    process.exit(1);
  }
}
