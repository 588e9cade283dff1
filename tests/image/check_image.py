#!/usr/bin/env python3
"""Checks the built launcher image with the toolchain's own tools: header, imports, resources, page."""
import math
import os
import xml.etree.ElementTree as ElementTree
import re
import struct
import subprocess
import sys
import tempfile
import zlib

sys.dont_write_bytecode = True  # the shared module is imported from the source tree: no cache beside it
import pe_image  # noqa: E402

ICON_SIZES = [256, 128, 96, 64, 48, 40, 32, 24, 20, 16]
IMPORTS = {
    "KERNEL32.dll": ["CloseHandle", "CreateDirectoryW", "CreateFileW", "ExitProcess", "ExpandEnvironmentStringsW",
                     "GetCurrentProcessId", "GetFileAttributesW", "SetDefaultDllDirectories",
                     "SetFileInformationByHandle", "WriteFile", "lstrcatW", "lstrcpyW"],
    "SHELL32.dll": ["SHGetFolderPathW", "ShellExecuteW"],
    "USER32.dll": ["MessageBoxW"],
}
RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24
PAGE_SIZE = 4096

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout


def objdump_p(args):
    return run(args.objdump, "-p", args.exe).decode()


def field(dump, name):
    match = re.search(r"^%s\s+([0-9a-fA-F]+)" % re.escape(name), dump, re.M)
    return int(match.group(1), 16) if match else None


def check_header(args):
    dump = objdump_p(args)
    with open(args.exe, "rb") as f:
        image = f.read(4096)
    pe = struct.unpack_from("<I", image, 0x3c)[0]
    check(image[pe:pe + 4] == b"PE\0\0", "PE signature")
    machine, _, timestamp = struct.unpack_from("<HHI", image, pe + 4)
    check(machine == 0x8664, "machine x86-64, got %#x" % machine)
    check(timestamp == 0, "COFF time stamp 0, got %#x" % timestamp)
    check("file format pei-x86-64" in dump, "objdump reads pei-x86-64")
    check(field(dump, "Magic") == 0x20b, "PE32+ optional header (Magic 020b)")
    check(field(dump, "Subsystem") == 2, "Windows GUI subsystem")
    flags = field(dump, "DllCharacteristics")
    for bit, name in [(0x20, "HIGH_ENTROPY_VA"), (0x40, "DYNAMIC_BASE"), (0x100, "NX_COMPAT")]:
        check(flags is not None and flags & bit, "DLL characteristic " + name)
    check(not field(dump, "Characteristics") & 0x1, "relocations kept (not RELOCS_STRIPPED)")
    entries = {int(m.group(1), 16): (int(m.group(2), 16), int(m.group(3), 16))
               for m in re.finditer(r"^Entry ([0-9a-f]) ([0-9a-f]+) ([0-9a-f]+)", dump, re.M)}
    directories = {index: size for index, (_, size) in entries.items()}
    check(directories.get(5, 0) > 0, "base relocation directory present")
    check(directories.get(4) == 0, "no security directory (no signature)")
    check(directories.get(6) == 0, "no debug directory")
    check(directories.get(13) == 0, "no delay imports")
    check(directories.get(9) == 0, "no TLS directory (nothing runs before the entry point)")

    # The header checksum is the image's own (the build rewrites a section flag after the link).
    with open(args.exe, "rb") as f:
        whole = f.read()
    for fault in load_configuration_faults(whole, *entries.get(LOAD_CONFIG_DIRECTORY, (0, 0))):
        check(False, fault)
    stored, computed = pe_image.header_checksum(whole)
    check(stored == computed, "header checksum matches the image")

    # Only the zeroed buffers are writable: code, constant data with the page and imports, the
    # icons and the relocations are all read-only once loaded.
    writable = pe_image.writable_sections(whole)
    check(writable == [".bss"], "the only writable section is .bss, got %r" % writable)
    # And every section's characteristics exactly: a bit lost along with the write bit (.rsrc
    # no longer readable) breaks the image as surely as a bit too many.
    found = pe_image.section_characteristics(whole)
    check(found == pe_image.SECTION_CHARACTERISTICS, "sections and their characteristics are %s, got %s" %
          (pe_image.show_characteristics(pe_image.SECTION_CHARACTERISTICS), pe_image.show_characteristics(found)))

    # File alignment of a page, as the section alignment: every section's data starts and ends on
    # a page boundary of the file, so the loader maps it instead of reading it.
    check(field(dump, "FileAlignment") == PAGE_SIZE and field(dump, "SectionAlignment") == PAGE_SIZE,
          "file and section alignment are %d" % PAGE_SIZE)
    check(field(dump, "SizeOfHeaders") == PAGE_SIZE, "the headers fill one page")
    for s in pe_image.sections(whole):
        check(s.raw_pointer % PAGE_SIZE == 0 and s.raw_size % PAGE_SIZE == 0,
              "%s's data lies on whole pages of the file (at %#x, %#x bytes)" % (s.name, s.raw_pointer, s.raw_size))
    check(len(whole) % PAGE_SIZE == 0, "the file is whole pages long")

    # The entry point is RunLauncher as the link map places it.
    with open(args.map) as f:
        match = re.search(r"^\s+0x([0-9a-f]+)\s+RunLauncher$", f.read(), re.M)
    check(match is not None, "RunLauncher in the link map")
    if match:
        entry = field(dump, "ImageBase") + field(dump, "AddressOfEntryPoint")
        check(entry == int(match.group(1), 16), "entry point %#x is RunLauncher %s" % (entry, match.group(0).strip()))


LOAD_CONFIG_DIRECTORY = 10
LOAD_CONFIG_SIZE = 0x140  # IMAGE_LOAD_CONFIG_DIRECTORY64 as documented today
DEPENDENT_LOAD_FLAGS_AT = 78
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800


def load_configuration_faults(image, va, size):
    """What is wrong with the load configuration that the directory (as objdump reads it) names.
    The directory's size and the structure's own first field are to agree; the image asks in it
    for its static imports from System32 alone, and for nothing else: every other field is zero,
    so the loader has no cookie to set and no table to read."""
    if (va, size) == (0, 0):
        return ["no load configuration directory"]
    holders = [s for s in pe_image.sections(image) if s.va <= va and va + size <= s.va + min(s.vsize, s.raw_size)]
    if not holders:
        return ["the load configuration (%#x, %d bytes) lies in no single section's file data" % (va, size)]
    holder = holders[0]
    faults = []
    if holder.name != ".rdata":
        faults.append("the load configuration lies in %s, not in the read-only .rdata" % holder.name)
    at = holder.raw_pointer + va - holder.va
    config = image[at:at + size]
    own_size = struct.unpack_from("<I", config)[0]
    if size != LOAD_CONFIG_SIZE or own_size != size:
        faults.append("the load configuration directory's size is %#x and the structure's own %#x, both to be %#x"
                      % (size, own_size, LOAD_CONFIG_SIZE))
    flags = struct.unpack_from("<H", config, DEPENDENT_LOAD_FLAGS_AT)[0]
    if flags != LOAD_LIBRARY_SEARCH_SYSTEM32:
        faults.append("DependentLoadFlags is %#x, not LOAD_LIBRARY_SEARCH_SYSTEM32 (%#x)" % (flags, LOAD_LIBRARY_SEARCH_SYSTEM32))
    rest = config[4:DEPENDENT_LOAD_FLAGS_AT] + config[DEPENDENT_LOAD_FLAGS_AT + 2:]
    if any(rest):
        faults.append("fields of the load configuration other than its size and DependentLoadFlags are set, "
                      "first at offset %d" % next(i for i in range(4, size) if config[i] and
                                                   not DEPENDENT_LOAD_FLAGS_AT <= i < DEPENDENT_LOAD_FLAGS_AT + 2))
    return faults


IAT_DIRECTORY = 12
def import_address_table_faults(image):
    """What is wrong with the import address table directory. The loader makes the range it names
    writable while it binds the imports and then restores the section's protection, so it must name
    exactly the address tables of the import descriptors (each up to and with its null entry, back
    to back) inside one read-only section."""
    sections = pe_image.sections(image)

    def offset(rva):
        for s in sections:
            if s.va <= rva < s.va + min(s.vsize, s.raw_size):
                return s.raw_pointer + rva - s.va
        raise ValueError("RVA %#x lies in no section's file data" % rva)

    tables = []
    at = offset(struct.unpack_from("<I", image, pe_image.data_directory_at(image, 1))[0])
    while image[at:at + 20] != bytes(20):
        first_thunk = struct.unpack_from("<I", image, at + 16)[0]
        start = entry = offset(first_thunk)
        while struct.unpack_from("<Q", image, entry)[0]:
            entry += 8
        tables.append((first_thunk, first_thunk + entry + 8 - start))
        at += 20
    tables.sort()
    va, size = struct.unpack_from("<II", image, pe_image.data_directory_at(image, IAT_DIRECTORY))
    if not size:
        return ["the import address table directory is empty (%#x, %d bytes)" % (va, size)]
    faults = []
    holders = [s for s in sections if s.va <= va and va + size <= s.va + s.vsize]
    if not holders:
        faults.append("the import address table directory (%#x, %d bytes) lies in no single section" % (va, size))
    elif holders[0].flags & pe_image.IMAGE_SCN_MEM_WRITE:
        faults.append("the import address table lies in %s, which is writable" % holders[0].name)
    back_to_back = all(a[1] == b[0] for a, b in zip(tables, tables[1:]))
    if not tables or not back_to_back or (va, va + size) != (tables[0][0], tables[-1][1]):
        faults.append("the import address table directory (%#x to %#x) is not the descriptors' address tables, "
                      "back to back: %s" % (va, va + size, ", ".join("%#x to %#x" % t for t in tables)))
    return faults


def patched(image, at, fmt, *values):
    copy = bytearray(image)
    struct.pack_into(fmt, copy, at, *values)
    return bytes(copy)


def check_import_address_table(args):
    with open(args.exe, "rb") as f:
        image = f.read()
    faults = import_address_table_faults(image)
    for fault in faults:
        check(False, fault)
    if faults:
        return

    # The same check on copies of the image whose directory is wrong as a link script can get it
    # wrong: each must be found.
    directory = pe_image.data_directory_at(image, IAT_DIRECTORY)
    va, size = struct.unpack_from("<II", image, directory)
    holder = next(s for s in pe_image.sections(image) if s.va <= va < s.va + s.vsize)
    for what, copy in [
        ("an empty directory (its start symbol placed after the table)", patched(image, directory, "<II", va + size, 0)),
        ("a directory one entry short", patched(image, directory, "<II", va, size - 8)),
        ("a directory one entry long", patched(image, directory, "<II", va, size + 8)),
        ("a directory starting one entry late", patched(image, directory, "<II", va + 8, size - 8)),
        ("a directory starting one entry early", patched(image, directory, "<II", va - 8, size + 8)),
        ("the table's section writable", patched(image, holder.header + 36, "<I", holder.flags | pe_image.IMAGE_SCN_MEM_WRITE)),
    ]:
        check(import_address_table_faults(copy), "the import address table check finds nothing wrong with " + what)


def check_imports(args):
    check_import_address_table(args)
    dump = objdump_p(args)
    imports = {}
    for block in re.split(r"\n\s*DLL Name: ", dump.split("The Import Tables", 1)[-1])[1:]:
        name, body = block.split("\n", 1)
        body = body.split("\n\n", 1)[0]
        imports[name.strip()] = sorted(m.group(1) for m in re.finditer(r"^\s+[0-9a-f]+\s+\d+\s+(\S+)$", body, re.M))
    check({k.upper(): v for k, v in imports.items()} == {k.upper(): sorted(v) for k, v in IMPORTS.items()},
          "import list is exactly the fifteen functions of KERNEL32, SHELL32 and USER32, got %r" % imports)


def png_rgba(png):
    """Pixels of a non-interlaced 8-bit RGBA PNG, top row first, as (width, height, bytes)."""
    check(png[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature")
    pos, data, ihdr = 8, b"", None
    while pos < len(png):
        length, kind = struct.unpack_from(">I4s", png, pos)
        chunk = png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            data += chunk
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = ihdr
    check((depth, colour, interlace) == (8, 6, 0), "8-bit RGBA non-interlaced PNG, got %r" % (ihdr,))
    raw, stride, out = zlib.decompress(data), width * 4, bytearray()
    prev = bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line
        prev = line
    return width, height, bytes(out)


# Sizes whose drawing leaves the glow and horizon lines out, where the V alone must read as a V.
V_CHECK_SIZES = [24, 20, 16]
# The grey of a dark taskbar, behind the transparent corners when an icon is compared.
TASKBAR_GREY = 0x20


def icon_source(emblem, size):
    """The drawing a size is rendered from: emblem-N.svg beside the emblem where there is one."""
    own = os.path.join(os.path.dirname(emblem), "emblem-%d.svg" % size)
    return own if os.path.exists(own) else emblem


def v_shape(size, rgba):
    """The V of a small icon, measured inside the rim: (widest dark gap between its arms in any row,
    lit width of its lowest lit row). Lit is luma at least 0.5 (the mark), dark under 0.3 (the face)."""
    ring = size // 8
    notch, lowest = 0, None
    for y in range(ring, size - ring):
        row = [(0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2]) / 255
               for i in range((y * size + ring) * 4, (y * size + size - ring) * 4, 4)]
        lit = [x for x, luma in enumerate(row) if luma >= 0.5]
        if not lit:
            continue
        lowest, run = len(lit), 0
        for luma in row[lit[0]:lit[-1] + 1]:
            run = run + 1 if luma < 0.3 else 0
            notch = max(notch, run)
    return notch, lowest


def on_grey(size, rgba, grey):
    """An RGBA image as a list of RGB pixels (0 to 1) laid over an opaque grey."""
    return [[(rgba[i + c] * rgba[i + 3] + grey * (255 - rgba[i + 3])) / 65025 for c in range(3)]
            for i in range(0, size * size * 4, 4)]


def scaled_down(n, rgba, size, grey):
    """An n x n RGBA image reduced to size x size by averaging the area under each new pixel (as a
    picture viewer shrinks it), then laid over an opaque grey: RGB pixels from 0 to 1."""
    step = n / size

    def spans(i):
        lo, hi = i * step, (i + 1) * step
        return [(k, min(hi, k + 1) - max(lo, k)) for k in range(int(lo), min(n, math.ceil(hi)))]

    out = []
    for y in range(size):
        rows = spans(y)
        for x in range(size):
            cols = spans(x)
            acc = [0.0] * 4
            for sy, wy in rows:
                for sx, wx in cols:
                    i = (sy * n + sx) * 4
                    alpha = rgba[i + 3] * wy * wx
                    acc[3] += alpha
                    for c in range(3):
                        acc[c] += rgba[i + c] * alpha
            area = step * step
            cover = acc[3] / area / 255
            out.append([(acc[c] / area / 255 + grey * (1 - cover)) / 255 for c in range(3)])
    return out


def likeness(a, b):
    """(Pearson correlation, mean absolute difference) of two lists of RGB pixels, channel by channel."""
    xs = [v for p in a for v in p]
    ys = [v for p in b for v in p]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    cov = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    spread = (sum((x - mx) ** 2 for x in xs) * sum((y - my) ** 2 for y in ys)) ** 0.5
    return cov / spread, sum(abs(x - y) for x, y in zip(xs, ys)) / len(xs)


def check_resources(args):
    listing = run(args.wrestool, "-l", args.exe).decode()
    found = sorted((int(m.group(1)), int(m.group(2)), int(m.group(3)))
                   for m in re.finditer(r"--type=(\d+) --name=(\d+) --language=(\d+)", listing))
    expected = sorted([(RT_ICON, i, 1033) for i in range(1, 11)] + [(RT_GROUP_ICON, 1, 1033), (RT_MANIFEST, 1, 1033)])
    check(found == expected, "resources are icons 1-10, group 1 and manifest 1, language 1033, nothing else (no "
          "version block); got %r" % found)
    check(len(re.findall(r"^--", listing, re.M)) == len(found), "every resource has a numeric type, name, language")

    def extract(kind, name):
        return run(args.wrestool, "-x", "--raw", "--type=%d" % kind, "--name=%d" % name, args.exe)

    group = extract(RT_GROUP_ICON, 1)
    reserved, kind, count = struct.unpack_from("<HHH", group)
    check((reserved, kind, count) == (0, 1, 10), "group header: icon type, ten entries")
    workdir = tempfile.mkdtemp()
    for index, size in enumerate(ICON_SIZES[:count]):
        w, h, colours, _, planes, bits, length, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        name = "icon %d (%d px)" % (index + 1, size)
        check(ident == index + 1, name + ": group entry points to id %d" % (index + 1))
        check((w, h) == ((0, 0) if size == 256 else (size, size)), name + ": group width/height")
        check((colours, planes, bits) == (0, 1, 32), name + ": one plane, 32 bits per pixel")
        data = extract(RT_ICON, ident)
        check(length == len(data), name + ": group size matches the image")

        # Each size is a fresh render of its vector source at that size, not a shrunk copy of another:
        # its own drawing on that pixel grid where it has one, the emblem itself for the rest.
        source = icon_source(args.emblem, size)
        render = os.path.join(workdir, "%d.png" % size)
        run(args.rsvg_convert, "-w", str(size), "-h", str(size), "-o", render, source)
        with open(render, "rb") as f:
            expected_png = f.read()
        if size == 256:
            check(data == expected_png, name + ": PNG byte for byte the emblem rendered at 256 px")
            width, height, large = png_rgba(data)
            check((width, height) == (256, 256), name + ": PNG 256 x 256")
            continue
        header = struct.unpack_from("<IiiHHI", data)
        check(header == (40, size, 2 * size, 1, 32, 0), name + ": 32-bit BI_RGB bitmap header, got %r" % (header,))
        mask_stride = (size + 31) // 32 * 4
        check(len(data) == 40 + size * size * 4 + mask_stride * size, name + ": pixels and a 1-bit mask")
        _, _, rgba = png_rgba(expected_png)
        rows = [data[40 + y * size * 4:40 + (y + 1) * size * 4] for y in range(size)][::-1]
        bgra = b"".join(rows)
        rgba_from_bitmap = bytearray(bgra)
        rgba_from_bitmap[0::4], rgba_from_bitmap[2::4] = bgra[2::4], bgra[0::4]
        check(bytes(rgba_from_bitmap) == rgba, name + ": pixels are %s rendered at %d px" % (os.path.basename(source), size))

        # One design at every size: on the taskbar each icon must look like the 256 px image shrunk
        # to its size, the same badge, frame and V in the same places and colours, whatever its own
        # drawing leaves out.
        correlation, difference = likeness(on_grey(size, rgba_from_bitmap, TASKBAR_GREY),
                                           scaled_down(256, large, size, TASKBAR_GREY))
        check(correlation >= 0.9 and difference <= 0.08,
              name + ": looks like the 256 px image scaled down (correlation %.3f, at least 0.9; mean "
              "difference %.3f, at most 0.08)" % (correlation, difference))

        # Without the glow the V must still read as a V: an open notch at least two pixels of the
        # 16 px grid wide, and a pointed tip whose last lit row is about one such pixel.
        if size in V_CHECK_SIZES:
            notch, tip = v_shape(size, rgba_from_bitmap)
            check(notch >= size * 2 / 16, name + ": the V's notch opens %d dark px wide" % notch)
            check(tip is not None and tip <= size * 1.5 / 16, name + ": the V's tip ends in %s lit px" % tip)

    ico = os.path.join(workdir, "group.ico")
    run(args.wrestool, "-x", "--type=%d" % RT_GROUP_ICON, "--name=1", "-o", ico, args.exe)
    listed = run(args.icotool, "-l", ico).decode().split()
    sizes = [int(t.split("=")[1]) for t in listed if t.startswith("--width=")]
    depths = {t for t in listed if t.startswith("--bit-depth=")}
    check(sizes == ICON_SIZES and depths == {"--bit-depth=32"}, "icotool lists the ten sizes at 32 bits: %r" % listed)


MANIFEST_NS = "{urn:schemas-microsoft-com:asm.v1}"
TRUST_NS = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY_NS = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def check_manifest(args):
    """The embedded application manifest: the source file byte for byte, and in it exactly the run
    level asInvoker and Windows 10/11 as the supported system: no dependency, no file, nothing else."""
    data = run(args.wrestool, "-x", "--raw", "--type=%d" % RT_MANIFEST, "--name=1", args.exe)
    with open(args.manifest, "rb") as f:
        source = f.read()
    check(data == source, "manifest resource is %s byte for byte (%d bytes, got %d)" %
          (os.path.basename(args.manifest), len(source), len(data)))
    check(data.startswith(b"<?xml ") and b"\r" not in data, "manifest: UTF-8 with no byte-order mark, LF line ends")
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        check(False, "manifest parses as XML: %s" % error)
        return
    tree = []

    def walk(element, depth):
        tree.append((depth, element.tag, sorted(element.attrib.items())))
        for child in element:
            walk(child, depth + 1)

    walk(root, 0)
    expected = [
        (0, MANIFEST_NS + "assembly", [("manifestVersion", "1.0")]),
        (1, TRUST_NS + "trustInfo", []),
        (2, TRUST_NS + "security", []),
        (3, TRUST_NS + "requestedPrivileges", []),
        (4, TRUST_NS + "requestedExecutionLevel", [("level", "asInvoker")]),
        (1, COMPATIBILITY_NS + "compatibility", []),
        (2, COMPATIBILITY_NS + "application", []),
        (3, COMPATIBILITY_NS + "supportedOS", [("Id", WINDOWS_10_AND_11)]),
    ]
    check(tree == expected, "manifest holds exactly asInvoker and Windows 10/11, got %r" % tree)


def check_page(args):
    with open(args.exe, "rb") as f:
        image = f.read()
    with open(args.html, "rb") as f:
        document = f.read()
    check(document.endswith(b"</script></html>"), "document ends in the closing tail")
    at = image.find(document)
    check(at >= 0, "page body and tail lie in the image byte for byte, back to back")
    check(at < 0 or image.find(document, at + 1) < 0, "the document is carried once")


class Args:
    pass


def main():
    names = ["check", "exe", "html", "map", "emblem", "objdump", "wrestool", "icotool", "rsvg_convert", "manifest"]
    if len(sys.argv) != len(names) + 1:
        sys.exit("usage: check_image.py " + " ".join(n.upper() for n in names))
    args = Args()
    for name, value in zip(names, sys.argv[1:]):
        setattr(args, name, value)
    {"header": check_header, "imports": check_imports, "resources": check_resources, "manifest": check_manifest,
     "page": check_page}[args.check](args)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("ok:", args.check)


main()
