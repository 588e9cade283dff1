"""A PE image's own fields, read straight from its bytes: the header checksum and the section
table. The image tier checks the built exe with them, the sign tier the signed copy."""
import collections
import struct

IMAGE_SCN_MEM_WRITE = 0x80000000

# The launcher's sections in their order, each with exactly the characteristics it must have:
# code (0x20) that is executed and read, initialised data (0x40) that is only read (the page and
# the import tables, then the icons and the manifest, whose write bit pe-readonly clears), the
# zeroed buffers (0x80) that are read and written, and the base relocations, discardable.
SECTION_CHARACTERISTICS = [
    (".text", 0x60000020),   # CNT_CODE | MEM_EXECUTE | MEM_READ
    (".rdata", 0x40000040),  # CNT_INITIALIZED_DATA | MEM_READ
    (".bss", 0xc0000080),    # CNT_UNINITIALIZED_DATA | MEM_READ | MEM_WRITE
    (".rsrc", 0x40000040),   # CNT_INITIALIZED_DATA | MEM_READ
    (".reloc", 0x42000040),  # CNT_INITIALIZED_DATA | MEM_DISCARDABLE | MEM_READ
]


def pe_header(image):
    """Offset of the "PE\\0\\0" signature."""
    return struct.unpack_from("<I", image, 0x3c)[0]


def checksum_offset(image):
    """Offset of the optional header's CheckSum field (the same for PE32 and PE32+)."""
    return pe_header(image) + 24 + 64


def header_checksum(image):
    """(the checksum the header holds, the checksum of the image): the 16-bit one's-complement sum
    of the whole file with the field itself taken as zero, plus the file's length."""
    at = checksum_offset(image)
    total = 0
    for (word,) in struct.iter_unpack("<H", image[:at] + b"\0\0\0\0" + image[at + 4:] + b"\0" * (len(image) % 2)):
        total += word
        total = (total & 0xffff) + (total >> 16)
    return struct.unpack_from("<I", image, at)[0], total + len(image)


Section = collections.namedtuple("Section", "name va vsize raw_pointer raw_size flags header")


def sections(image):
    """The section table, each with where its own header lies in the file."""
    pe = pe_header(image)
    count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    table = []
    for i in range(count):
        at = pe + 24 + optional_size + 40 * i
        vsize, va, raw_size, raw_pointer = struct.unpack_from("<IIII", image, at + 8)
        flags = struct.unpack_from("<I", image, at + 36)[0]
        table.append(Section(image[at:at + 8].rstrip(b"\0").decode(), va, vsize, raw_pointer, raw_size, flags, at))
    return table


def writable_sections(image):
    return [s.name for s in sections(image) if s.flags & IMAGE_SCN_MEM_WRITE]


def section_characteristics(image):
    """Each section's name with its characteristics, in the table's order, to compare with
    SECTION_CHARACTERISTICS."""
    return [(s.name, s.flags) for s in sections(image)]


def show_characteristics(table):
    return ", ".join("%s %#010x" % row for row in table)


def data_directory_at(image, index):
    """Where one of a PE32+ image's data directories lies in the file."""
    return pe_header(image) + 24 + 112 + 8 * index
