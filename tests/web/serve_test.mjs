#!/usr/bin/env node
// The page's server, started as `make serve` starts it, with a port it
// cannot take: one line on standard error saying why, no stack trace.
import {execFile} from 'node:child_process';
import {createServer} from 'node:net';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const script = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'scripts', 'serve-web.mjs');

function run(port) {
  return new Promise((done) => {
    execFile('node', [script, '.', port], {timeout: 10000}, (error, stdout, stderr) =>
      done({status: error ? error.code : 0, stderr}));
  });
}

const busy = createServer();
await new Promise((done) => busy.listen(0, '127.0.0.1', done));
const cases = [
  {port: 'abc', status: 2, line: "serve-web: the port is a whole number from 0 to 65535, not 'abc'"},
  {port: '80x', status: 2, line: "serve-web: the port is a whole number from 0 to 65535, not '80x'"},
  {port: '65536', status: 2, line: "serve-web: the port is a whole number from 0 to 65535, not '65536'"},
  {port: String(busy.address().port), status: 1,
   line: `serve-web: port ${busy.address().port} is in use by another program: give another (PORT=8081)`},
];
let failures = 0;
for (const c of cases) {
  const r = await run(c.port);
  if (r.status !== c.status || r.stderr !== c.line + '\n') {
    console.log(`FAIL: port ${c.port}: status ${r.status}, standard error ${JSON.stringify(r.stderr)}`);
    ++failures;
  } else {
    console.log(`ok: port ${c.port}`);
  }
}
busy.close();
process.exit(failures ? 1 : 0);
