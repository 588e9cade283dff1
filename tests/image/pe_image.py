"""A PE image's own fields, read straight from its bytes: the header checksum and the section
table. The image tier checks the built exe with them, the sign tier the signed copy."""
import struct

IMAGE_SCN_MEM_WRITE = 0x80000000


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


def sections(image):
    """The section table: (name, characteristics, size of raw data, pointer to raw data) each."""
    pe = pe_header(image)
    count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    table = []
    for i in range(count):
        header = pe + 24 + optional_size + 40 * i
        raw_size, raw_pointer = struct.unpack_from("<II", image, header + 16)
        table.append((image[header:header + 8].rstrip(b"\0").decode(), struct.unpack_from("<I", image, header + 36)[0],
                      raw_size, raw_pointer))
    return table


def writable_sections(image):
    return [name for name, flags, _, _ in sections(image) if flags & IMAGE_SCN_MEM_WRITE]
