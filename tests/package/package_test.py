#!/usr/bin/env python3
"""What users install is what was tested: the Debian package is made from
this build with CPack, checked (its name, its dependencies, its files,
lintian, the desktop entry, the metadata, the manual pages), unpacked into a
temporary root, and the unpacked mbkedit is run in a real window under a
private Xvfb: start, paint, save, Q; then started on the saved level file as
a desktop opens it, saved again under another name. The saved level is then
checked by the unpacked mbklevel.

usage: package_test.py BUILD-DIR
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
import drive  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
TOOLS = ("cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian", "desktop-file-validate", "appstreamcli", "man",
         "update-mime-database",
         "Xvfb", "xdotool", "import", "xdpyinfo")
APP_ID = "org.mbkedit.mbkedit"


class PackageFailure(Exception):
    pass


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def make_package(out):
    r = run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out)
    if r.returncode != 0:
        raise PackageFailure("cpack failed:\n%s%s" % (r.stdout, r.stderr))
    debs = glob.glob(os.path.join(out, "*.deb"))
    if len(debs) != 1:
        raise PackageFailure("cpack made %s, not one package" % debs)
    return debs[0]


def check_control(deb):
    field = lambda name: run("dpkg-deb", "-f", deb, name).stdout.strip()
    version, arch = field("Version"), field("Architecture")
    if os.path.basename(deb) != "mbkedit_%s_%s.deb" % (version, arch) or arch != "amd64":
        raise PackageFailure("the package is called %s (version %s, %s)" % (os.path.basename(deb), version, arch))
    depends = field("Depends")
    # Found from the libraries the program links, not written by hand.
    for library in ("libc6", "libsdl2-2.0-0", "libstdc++6"):
        if library not in depends:
            raise PackageFailure("Depends lacks %s: %s" % (library, depends))


def check_files(root):
    usr = os.path.join(root, "usr")
    expected = ["bin/mbkedit", "bin/mbklevel", "share/man/man1/mbklevel.1.gz", "share/mbkedit/MAIN.PAL", "share/mbkedit/blocks10.blk", "share/mbkedit/scr13.FNT",
                "share/mbkedit/mbklvls.doc", "share/applications/%s.desktop" % APP_ID,
                "share/mime/packages/%s.xml" % APP_ID,
                "share/mbkedit/tiled/mbk-format.js", "share/mbkedit/tiled/mombak-blocks.tsx",
                "share/mbkedit/tiled/mombak-blocks.png", "share/mbkedit/tiled/mombak-creatures.tsx",
                "share/mbkedit/tiled/mombak-creatures.png",
                "share/metainfo/%s.metainfo.xml" % APP_ID, "share/icons/hicolor/scalable/apps/mbkedit.svg",
                "share/man/man1/mbkedit.1.gz", "share/doc/mbkedit/copyright", "share/doc/mbkedit/changelog.gz"]
    expected += ["share/icons/hicolor/%dx%d/apps/mbkedit.png" % (s, s) for s in (16, 24, 32, 48, 64, 128, 256)]
    missing = [f for f in expected if not os.path.isfile(os.path.join(usr, f))]
    if missing:
        raise PackageFailure("not in the package: %s" % ", ".join(missing))
    strays = [p for p in os.listdir(root) if p != "usr"]
    if strays:
        raise PackageFailure("outside /usr: %s" % strays)


def check_lintian(deb):
    r = run("lintian", "--no-tag-display-limit", deb)
    tags = [line for line in r.stdout.splitlines() if line[:2] in ("E:", "W:")]
    for line in tags:
        print("lintian: " + line)
    errors = [line for line in tags if line.startswith("E:")]
    if errors or r.returncode not in (0, 1):
        raise PackageFailure("lintian: %s" % ("; ".join(errors) or r.stderr.strip()))


def check_desktop_files(root):
    share = os.path.join(root, "usr", "share")
    r = run("desktop-file-validate", os.path.join(share, "applications", APP_ID + ".desktop"))
    if r.returncode != 0 or r.stdout.strip():
        raise PackageFailure("desktop-file-validate: %s" % (r.stdout + r.stderr).strip())
    check_mime_type(share)
    r = run("appstreamcli", "validate", "--no-net", os.path.join(share, "metainfo", APP_ID + ".metainfo.xml"))
    if r.returncode != 0:
        raise PackageFailure("appstreamcli: %s" % (r.stdout + r.stderr).strip())
    for page in glob.glob(os.path.join(share, "man", "man1", "*.1.gz")):
        r = run("man", "--warnings", "-l", page, env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        if r.returncode != 0 or r.stderr.strip() or "NAME" not in r.stdout:
            raise PackageFailure("man %s: %s" % (os.path.basename(page), r.stderr.strip() or "no NAME section"))


def check_mime_type(share):
    """The level files' type is valid, found by the name *.lvl, and opened by
    the desktop entry with the file it is given."""
    entry = open(os.path.join(share, "applications", APP_ID + ".desktop")).read().splitlines()
    if "MimeType=application/x-mombak-level;" not in entry or not any(
            line.startswith("Exec=") and line.endswith(" %f") for line in entry):
        raise PackageFailure("the desktop entry does not open a level file: %s" % entry)
    with tempfile.TemporaryDirectory() as mime:
        os.makedirs(os.path.join(mime, "packages"))
        shutil.copy(os.path.join(share, "mime", "packages", APP_ID + ".xml"), os.path.join(mime, "packages"))
        r = run("update-mime-database", "-V", mime)
        if r.returncode != 0 or "rror" in r.stderr or "arning" in r.stderr:
            raise PackageFailure("update-mime-database: %s" % (r.stdout + r.stderr).strip())
        globs = open(os.path.join(mime, "globs2")).read()
        if "application/x-mombak-level:*.lvl" not in globs:
            raise PackageFailure("the MIME database has no *.lvl level type: %s" % globs)
        if not os.path.isfile(os.path.join(mime, "application", "x-mombak-level.xml")):
            raise PackageFailure("the MIME database has no application/x-mombak-level")


def check_command_line(program):
    r = run(program, "--version")
    if r.returncode != 0 or not r.stdout.startswith("mbkedit ") or "commit" not in r.stdout:
        raise PackageFailure("--version said %r (status %d)" % (r.stdout, r.returncode))
    r = run(program, "--help")
    if r.returncode != 0 or not r.stdout.startswith("usage: mbkedit") or "--resume" not in r.stdout:
        raise PackageFailure("--help said %r (status %d)" % (r.stdout, r.returncode))
    # Refused before any window: no DISPLAY is needed to see it.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for bad in (["--no-such-option"], ["--scale", "0"], ["/no/such/folder"], ["a", "b"]):
        r = run(program, *bad, env=env)
        if r.returncode != 2 or "usage: mbkedit" not in r.stderr or len(r.stderr.splitlines()) != 2:
            raise PackageFailure("%s gave status %d and %r" % (" ".join(bad), r.returncode, r.stderr))
    # A level file the editor's load refuses: one line, status 1, no window.
    with tempfile.TemporaryDirectory() as folder:
        damaged = os.path.join(folder, "damaged.lvl")
        with open(damaged, "wb") as f:
            f.write(bytes([21]) + bytes(492))
        r = run(program, damaged, env=env)
        if r.returncode != 1 or r.stderr != "mbkedit: %s: offset 0 holds 21, block number must be 0..20\n" % damaged:
            raise PackageFailure("a damaged level file gave status %d and %r" % (r.returncode, r.stderr))


def run_window(root, work):
    program = os.path.join(root, "usr", "bin", "mbkedit")
    check_command_line(program)
    levels = os.path.join(work, "levels")
    os.makedirs(levels)
    xvfb, display = drive.start_xvfb()
    try:
        # The window's first scale, as asked for.
        ed = drive.Editor(program, display, levels, os.path.join(work, "state"), "--scale", "3")
        try:
            size = ed.size()
            if ed.end("q") != 0 or size != (960, 600):
                raise PackageFailure("--scale 3 opened a window of %d x %d" % size)
        finally:
            ed.kill()
        ed = drive.Editor(program, display, levels, os.path.join(work, "state"))
        try:
            drive.paint_level(ed)
            ed.save(levels, "pkg")
            status = ed.end("q")
        finally:
            ed.kill()
        if status != 0:
            raise PackageFailure("Q ended the unpacked program with status %d" % status)
        # Opened from the desktop: the level file given, its folder the level folder.
        ed = drive.Editor(program, display, levels, os.path.join(work, "state"), level="pkg.lvl")
        try:
            ed.save(levels, "again")
            status = ed.end("q")
        finally:
            ed.kill()
        if status != 0:
            raise PackageFailure("Q ended the program started on pkg.lvl with status %d" % status)
    finally:
        drive.stop_xvfb(xvfb)
    for name in ("pkg", "again"):
        saved = drive.read(os.path.join(levels, name + ".lvl")), drive.read(os.path.join(levels, name + ".cre"))
        if saved != drive.level_bytes():
            raise PackageFailure("the level saved as %s is not the one painted" % name)
    tool = os.path.join(root, "usr", "bin", "mbklevel")
    r = run(tool, "check", os.path.join(levels, "pkg.lvl"))
    if r.returncode != 0:
        raise PackageFailure("mbklevel check: status %d: %s" % (r.returncode, (r.stdout + r.stderr).strip()))
    print("mbklevel check: the saved level passes")


def main():
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print("missing %s: skipped" % ", ".join(missing))
        return 77
    work = tempfile.mkdtemp(prefix="mbkpackage.")
    try:
        deb = make_package(os.path.join(work, "out"))
        print("package: %s" % os.path.basename(deb))
        check_control(deb)
        root = os.path.join(work, "root")
        r = run("dpkg-deb", "-x", deb, root)
        if r.returncode != 0:
            raise PackageFailure("dpkg-deb -x: %s" % r.stderr.strip())
        check_files(root)
        check_lintian(deb)
        check_desktop_files(root)
        run_window(root, work)
    except (PackageFailure, drive.DriveFailure) as failure:
        print("FAIL: %s" % failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("the package installs, validates and runs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
