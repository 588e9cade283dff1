#!/usr/bin/env python3
"""pe-readonly on the built launcher and on broken copies of it: the linker's output (the image with
.rsrc writable again) becomes the built image byte for byte with its mode kept, and every bad input
is refused with one line and a non-zero exit, the input byte for byte as it was and nothing left
beside it. Anything but a regular file (a named pipe, a device, a directory, a symbolic link) is
refused without being opened at all, as strace sees it: opening a pipe waits for a writer, and a
device's open can do things of its own.

Usage: pe_readonly_refusals.py PE_READONLY LAUNCHER_EXE STRACE"""
import atexit
import os
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile

tool, exe, strace = sys.argv[1:4]
with open(exe, "rb") as f:
    built = f.read()
PE = struct.unpack_from("<I", built, 0x3c)[0]
OPTIONAL = PE + 24
SECTIONS, OPTIONAL_SIZE = struct.unpack_from("<H12xH", built, PE + 6)
TABLE = OPTIONAL + OPTIONAL_SIZE
IMAGE_SCN_MEM_WRITE = 0x80000000

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def section_header(image, name):
    for i in range(SECTIONS):
        at = TABLE + 40 * i
        if image[at:at + 8].rstrip(b"\0") == name:
            return at
    raise SystemExit("no %r in %s" % (name, exe))


def patched(at, fmt, value, image=built):
    image = bytearray(image)
    struct.pack_into(fmt, image, at, value)
    return bytes(image)


RSRC = section_header(built, b".rsrc")
RSRC_FLAGS = struct.unpack_from("<I", built, RSRC + 36)[0]
LINKED = patched(RSRC + 36, "<I", RSRC_FLAGS | IMAGE_SCN_MEM_WRITE)
RELOC = section_header(built, b".reloc")


def limit_file_size():
    # The tool is to see a write it cannot finish, as on a full disk: the limit lets it read but
    # not write the whole image.
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))


def run(path, section=".rsrc", limit=None):
    return subprocess.run([tool, path, section], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          preexec_fn=limit)


# name | the input's bytes | the section asked for | a limit on the tool
CASES = [
    ("not a PE: text", b"hello, this is not an image\n" * 8, ".rsrc", None),
    ("empty file", b"", ".rsrc", None),
    ("MZ header cut short", built[:0x30], ".rsrc", None),
    ("PE header offset past the end", patched(0x3c, "<I", len(built) + 16), ".rsrc", None),
    ("no PE signature", patched(PE, "<I", 0x12345678), ".rsrc", None),
    ("cut inside the headers", built[:TABLE + 20], ".rsrc", None),
    ("cut to 1 MiB", built[:1 << 20], ".rsrc", None),
    ("cut by one byte", built[:-1], ".rsrc", None),
    ("SizeOfOptionalHeader 0", patched(PE + 20, "<H", 0), ".rsrc", None),
    ("SizeOfOptionalHeader smaller than a PE32+ header", patched(PE + 20, "<H", 100), ".rsrc", None),
    ("SizeOfOptionalHeader past the end", patched(PE + 20, "<H", 0xffff, built[:8192]), ".rsrc", None),
    ("optional header neither PE32 nor PE32+", patched(OPTIONAL, "<H", 0x107), ".rsrc", None),
    ("no sections", patched(PE + 6, "<H", 0), ".rsrc", None),
    ("section count past the headers", patched(PE + 6, "<H", 0xffff), ".rsrc", None),
    ("SizeOfHeaders before the end of the section table", patched(OPTIONAL + 60, "<I", TABLE), ".rsrc", None),
    ("SizeOfHeaders past the end", patched(OPTIONAL + 60, "<I", len(built) + 4096), ".rsrc", None),
    ("a section's data past the end", patched(RELOC + 20, "<I", len(built)), ".rsrc", None),
    ("a section's size wrapping around", patched(RELOC + 16, "<I", 0xffffffff), ".rsrc", None),
    ("no .rsrc", patched(RSRC, "<8s", b".rsrx"), ".rsrc", None),
    ("two .rsrc", patched(RELOC, "<8s", b".rsrc"), ".rsrc", None),
    ("section name too long", LINKED, ".rsrc_long", None),
    ("file size limit below the image", LINKED, ".rsrc", limit_file_size),
]

work = tempfile.mkdtemp()
atexit.register(shutil.rmtree, work)


def refused(name, returncode, stderr):
    message = stderr.decode(errors="replace")
    check(returncode == 1, "%s: exit 1, got %d (%s)" % (name, returncode, message.strip()))
    check(message.count("\n") == 1 and message.startswith("pe-readonly: "),
          "%s: one line of refusal, got %r" % (name, message))


for name, data, section, limit in CASES:
    folder = tempfile.mkdtemp(dir=work)
    path = os.path.join(folder, "VexmoorRP.exe")
    with open(path, "wb") as f:
        f.write(data)
    result = run(path, section, limit)
    refused(name, result.returncode, result.stderr)
    with open(path, "rb") as f:
        check(f.read() == data, "%s: input left byte for byte as it was" % name)
    check(os.listdir(folder) == ["VexmoorRP.exe"], "%s: nothing left beside the input: %r" % (name, os.listdir(folder)))


def device(path):
    # A node of the null device of our own where the system lets us make one, else the system's.
    try:
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        return path
    except PermissionError:
        return "/dev/null"


def link_to_image(path):
    # The link is refused, not followed: the file it names keeps the linker's output as it is.
    os.symlink("linked.exe", path)
    with open(os.path.join(os.path.dirname(path), "linked.exe"), "wb") as f:
        f.write(LINKED)
    return path


# name | makes the input at the path given, returns the path to hand the tool | its file type
NOT_FILES = [
    ("a named pipe", lambda path: os.mkfifo(path) or path, stat.S_ISFIFO),
    ("a device", device, stat.S_ISCHR),
    ("a directory", lambda path: os.mkdir(path) or path, stat.S_ISDIR),
    ("a symbolic link to the linker's output", link_to_image, stat.S_ISLNK),
]
OPENS = ("open(", "openat(", "openat2(", "creat(")
for name, make, is_kind in NOT_FILES:
    folder = tempfile.mkdtemp(dir=work)
    path = make(os.path.join(folder, "VexmoorRP.exe"))
    before = sorted(os.listdir(folder))
    trace = os.path.join(work, "trace")
    # Run in a session of its own: a tool blocked in an open is ended with its tracer.
    child = subprocess.Popen([strace, "-f", "-qq", "-e", "trace=open,openat,openat2,creat", "-o", trace,
                              tool, path, ".rsrc"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             start_new_session=True)
    try:
        _, stderr = child.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.communicate()
        check(False, "%s: still running after 120 s, ended" % name)
        continue
    refused(name, child.returncode, stderr)
    with open(trace) as f:
        opened = [line.strip() for line in f if any(call in line for call in OPENS) and '"%s"' % path in line]
    check(not opened, "%s: refused without being opened, got %r" % (name, opened))
    check(is_kind(os.lstat(path).st_mode), "%s: still %s" % (name, name))
    if path.startswith(folder):
        check(sorted(os.listdir(folder)) == before, "%s: nothing left beside it: %r" % (name, os.listdir(folder)))
    else:
        check(not os.path.exists(path + ".pe-readonly"), "%s: nothing left beside it" % name)
    if is_kind is stat.S_ISLNK:
        check(os.path.islink(path) and os.readlink(path) == "linked.exe", "%s: the link still names the same file" % name)
        with open(os.path.join(folder, "linked.exe"), "rb") as f:
            check(f.read() == LINKED, "%s: the file it names left byte for byte as it was" % name)

# The good case: the linker's output becomes the built image, mode kept, nothing left beside it.
folder = tempfile.mkdtemp(dir=work)
path = os.path.join(folder, "VexmoorRP.exe")
with open(path, "wb") as f:
    f.write(LINKED)
os.chmod(path, 0o751)
result = run(path)
check(result.returncode == 0 and not result.stderr, "linker output: exit 0 and silent, got %d %r" %
      (result.returncode, result.stderr))
with open(path, "rb") as f:
    check(f.read() == built, "linker output becomes the built image byte for byte")
check(os.stat(path).st_mode & 0o7777 == 0o751, "the image keeps its mode")
check(os.listdir(folder) == ["VexmoorRP.exe"], "nothing left beside the image: %r" % os.listdir(folder))
check(LINKED != built, "the fixture really has .rsrc writable")

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("ok: every refusal and the linker's output")
