#!/usr/bin/env python3
"""pe-readonly on the built launcher and on broken copies of it: the linker's output (the image with
.rsrc writable again and no load configuration directory) becomes the built image byte for byte
with its mode kept, and every bad input (among them a link map that does not place the load
configuration) is refused with one line and a non-zero exit, the input byte for byte as it was and
nothing left beside it. Anything but a regular file (a named pipe, a device, a directory, a
symbolic link) is refused without being opened at all, as strace sees it: opening a pipe waits for a
writer, and a device's open can do things of its own. An input that changes while the tool runs is
refused too.

Usage: pe_readonly_refusals.py PE_READONLY LAUNCHER_EXE LAUNCHER_MAP STRACE"""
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
import time

tool, exe, launcher_map, strace = sys.argv[1:5]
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
    """A copy of the image with VALUE (a tuple for several fields) packed at AT."""
    image = bytearray(image)
    struct.pack_into(fmt, image, at, *(value if isinstance(value, tuple) else (value,)))
    return bytes(image)


RSRC = section_header(built, b".rsrc")
RSRC_FLAGS = struct.unpack_from("<I", built, RSRC + 36)[0]
RELOC = section_header(built, b".reloc")
RDATA = section_header(built, b".rdata")
BSS = section_header(built, b".bss")
# GNU ld leaves the load configuration directory empty; the tool sets it from the map.
LOAD_CONFIG = OPTIONAL + 112 + 8 * 10
LINKED = patched(LOAD_CONFIG, "<II", (0, 0), patched(RSRC + 36, "<I", RSRC_FLAGS | IMAGE_SCN_MEM_WRITE))
IMAGE_BASE = struct.unpack_from("<Q", built, OPTIONAL + 24)[0]
with open(launcher_map) as f:
    MAP = f.read()
MAP_LINE = next(line for line in MAP.splitlines(True) if line.split()[1:] == ["_load_config_used"])


def map_placing(address):
    """The link map with _load_config_used at another address."""
    return MAP.replace(MAP_LINE, "                0x%016x                _load_config_used\n" % address)


def section_va(header):
    return IMAGE_BASE + struct.unpack_from("<I", built, header + 12)[0]


def section_vsize(header):
    return struct.unpack_from("<I", built, header + 8)[0]


def limit_file_size():
    # The tool is to see a write it cannot finish, as on a full disk: the limit lets it read but
    # not write the whole image.
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))


def run(path, section=".rsrc", limit=None, map_path=None):
    return subprocess.run([tool, path, section] + ([map_path] if map_path else []), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, preexec_fn=limit)


# name | the input's bytes | the section asked for | a limit on the tool | the link map's text (None:
# no map given; "missing": a map path where there is nothing)
CASES = [
    ("not a PE: text", b"hello, this is not an image\n" * 8, ".rsrc", None, None),
    ("empty file", b"", ".rsrc", None, None),
    ("MZ header cut short", built[:0x30], ".rsrc", None, None),
    ("PE header offset past the end", patched(0x3c, "<I", len(built) + 16), ".rsrc", None, None),
    ("no PE signature", patched(PE, "<I", 0x12345678), ".rsrc", None, None),
    ("cut inside the headers", built[:TABLE + 20], ".rsrc", None, None),
    ("cut to 1 MiB", built[:1 << 20], ".rsrc", None, None),
    ("cut by one byte", built[:-1], ".rsrc", None, None),
    ("SizeOfOptionalHeader 0", patched(PE + 20, "<H", 0), ".rsrc", None, None),
    ("SizeOfOptionalHeader smaller than a PE32+ header", patched(PE + 20, "<H", 100), ".rsrc", None, None),
    ("SizeOfOptionalHeader past the end", patched(PE + 20, "<H", 0xffff, built[:8192]), ".rsrc", None, None),
    ("optional header neither PE32 nor PE32+", patched(OPTIONAL, "<H", 0x107), ".rsrc", None, None),
    ("no sections", patched(PE + 6, "<H", 0), ".rsrc", None, None),
    ("section count past the headers", patched(PE + 6, "<H", 0xffff), ".rsrc", None, None),
    ("SizeOfHeaders before the end of the section table", patched(OPTIONAL + 60, "<I", TABLE), ".rsrc", None, None),
    ("SizeOfHeaders past the end", patched(OPTIONAL + 60, "<I", len(built) + 4096), ".rsrc", None, None),
    ("a section's data past the end", patched(RELOC + 20, "<I", len(built)), ".rsrc", None, None),
    ("a section's size wrapping around", patched(RELOC + 16, "<I", 0xffffffff), ".rsrc", None, None),
    ("no .rsrc", patched(RSRC, "<8s", b".rsrx"), ".rsrc", None, None),
    ("two .rsrc", patched(RELOC, "<8s", b".rsrc"), ".rsrc", None, None),
    ("section name too long", LINKED, ".rsrc_long", None, None),
    ("file size limit below the image", LINKED, ".rsrc", limit_file_size, None),
    ("link map missing", LINKED, ".rsrc", None, "missing"),
    ("link map without _load_config_used", LINKED, ".rsrc", None, MAP.replace(MAP_LINE, "")),
    ("link map naming _load_config_used twice", LINKED, ".rsrc", None, MAP.replace(MAP_LINE, MAP_LINE * 2)),
    ("load configuration below the image base", LINKED, ".rsrc", None, map_placing(0x2478)),
    ("load configuration in a section without data (.bss)", LINKED, ".rsrc", None, map_placing(section_va(BSS))),
    ("load configuration running past its section",
     LINKED, ".rsrc", None, map_placing(section_va(RDATA) + section_vsize(RDATA) - 8)),
    ("load configuration directory naming another place", patched(LOAD_CONFIG, "<II", (0x2000, 0x140), LINKED),
     ".rsrc", None, MAP),
]

work = tempfile.mkdtemp()
atexit.register(shutil.rmtree, work)


def refused(name, returncode, stderr):
    message = stderr.decode(errors="replace")
    check(returncode == 1, "%s: exit 1, got %d (%s)" % (name, returncode, message.strip()))
    check(message.count("\n") == 1 and message.startswith("pe-readonly: "),
          "%s: one line of refusal, got %r" % (name, message))


for name, data, section, limit, map_text in CASES:
    folder = tempfile.mkdtemp(dir=work)
    path = os.path.join(folder, "VexmoorRP.exe")
    with open(path, "wb") as f:
        f.write(data)
    map_path = None
    if map_text is not None:
        map_path = os.path.join(work, "%s.map" % os.path.basename(folder))
        if map_text != "missing":
            with open(map_path, "w") as f:
                f.write(map_text)
    result = run(path, section, limit, map_path)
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

# The input changed while the tool ran. strace stops the tool (SIGSTOP injected) as it opens its new
# file, after it has read the input and before the rename; the input is then changed, and the tool
# goes on once it is told to continue. Each change leaves one thing different from what the tool
# read: the size, the modification time, the file itself (another one with the same bytes and
# time renamed over it), or no file at all. Each is refused, the input as the change left it and
# nothing beside it; left alone while stopped, the input is patched as always.
PAST = 1000000000 * 10 ** 9  # a modification time well before the run, in nanoseconds


def grown(path):
    with open(path, "ab") as f:
        f.write(b"\0")
    os.utime(path, ns=(PAST, PAST))


def touched(path):
    os.utime(path, ns=(PAST + 1, PAST + 1))


def replaced(path):
    other = path + ".other"
    shutil.copyfile(path, other)
    os.utime(other, ns=(PAST, PAST))
    os.rename(other, path)


def removed(path):
    os.unlink(path)


def stopped_at_new_file(trace, child, ceiling=1800):
    """The tool's process id once strace has seen it stop, or None if it never did: waits for that
    line of the trace (or the tool's end), with a generous ceiling for a loaded machine."""
    deadline = time.monotonic() + ceiling
    while time.monotonic() < deadline and child.poll() is None:
        if os.path.exists(trace):
            with open(trace) as f:
                for line in f:
                    if "--- stopped by SIGSTOP ---" in line:
                        return int(line.split()[0])
        time.sleep(0.02)
    return None


# name | the change made while the tool is stopped (None: none)
CHANGES = [
    ("grown by a byte, its time set back", grown),
    ("its modification time changed", touched),
    ("another file with the same bytes and time renamed over it", replaced),
    ("removed", removed),
    ("left alone", None),
]
for row, (name, change) in enumerate(CHANGES):
    folder = tempfile.mkdtemp(dir=work)
    path = os.path.join(folder, "VexmoorRP.exe")
    with open(path, "wb") as f:
        f.write(LINKED)
    os.utime(path, ns=(PAST, PAST))
    trace = os.path.join(work, "changed-%d.trace" % row)
    child = subprocess.Popen([strace, "-f", "-qq", "-e", "trace=open,openat", "-P", path + ".pe-readonly",
                              "-e", "inject=open,openat:signal=SIGSTOP", "-o", trace, tool, path, ".rsrc",
                              launcher_map],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    pid = stopped_at_new_file(trace, child)
    check(pid is not None, "%s: the tool stopped as it opened its new file" % name)
    if pid is None:
        os.killpg(child.pid, signal.SIGKILL)
        child.communicate()
        continue
    if change:
        change(path)
    expected = None if change is removed else open(path, "rb").read() if change else built
    os.kill(pid, signal.SIGCONT)
    _, stderr = child.communicate()
    if change:
        refused(name, child.returncode, stderr)
    else:
        check(child.returncode == 0 and not stderr, "%s: exit 0 and silent, got %d %r" % (name, child.returncode, stderr))
    if expected is None:
        check(not os.path.exists(path), "%s: nothing made at the path" % name)
    else:
        with open(path, "rb") as f:
            check(f.read() == expected, "%s: the input as the change left it" % name if change else
                  "%s: the input patched" % name)
    check(os.listdir(folder) == ([] if expected is None else ["VexmoorRP.exe"]),
          "%s: nothing left beside the input: %r" % (name, os.listdir(folder)))

# The good case: the linker's output becomes the built image, mode kept, nothing left beside it.
folder = tempfile.mkdtemp(dir=work)
path = os.path.join(folder, "VexmoorRP.exe")
with open(path, "wb") as f:
    f.write(LINKED)
os.chmod(path, 0o751)
result = run(path, map_path=launcher_map)
check(result.returncode == 0 and not result.stderr, "linker output: exit 0 and silent, got %d %r" %
      (result.returncode, result.stderr))
with open(path, "rb") as f:
    check(f.read() == built, "linker output becomes the built image byte for byte")
check(os.stat(path).st_mode & 0o7777 == 0o751, "the image keeps its mode")
check(os.listdir(folder) == ["VexmoorRP.exe"], "nothing left beside the image: %r" % os.listdir(folder))
check(LINKED != built, "the fixture really has .rsrc writable and no load configuration directory")

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("ok: every refusal and the linker's output")
