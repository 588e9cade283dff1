#!/usr/bin/env python3
"""Checks the signed launcher against the built one.

  check_signed.py layout SIGNED BUILT
      the signed exe is the built exe, byte for byte but for its checksum and its certificate
      table entry, with one Authenticode signature appended; its header checksum is right and
      every section keeps its characteristics (.rsrc read-only).
  check_signed.py tampered SIGNED PAGE_HTML OSSLSIGNCODE ROOT
      the signed exe verifies against ROOT, and a copy with one byte changed in the code, the
      page, the icons or the signature does not.
"""
import os
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the shared module is imported from the source tree: no cache beside it
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "image"))
import pe_image  # noqa: E402

SECURITY_DIRECTORY = 4
WIN_CERT_REVISION_2_0 = 0x0200
WIN_CERT_TYPE_PKCS_SIGNED_DATA = 0x0002

failures = []


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what)
    if not condition:
        failures.append(what)


def security_entry_offset(image):
    """Offset of the certificate table's entry among the PE32+ optional header's data directories."""
    return pe_image.data_directory_at(image, SECURITY_DIRECTORY)


def certificate_table(image):
    """(file offset, size) of the certificate table: the one directory whose address is a file offset."""
    return struct.unpack_from("<II", image, security_entry_offset(image))


def layout(signed_path, built_path):
    with open(signed_path, "rb") as f:
        signed = f.read()
    with open(built_path, "rb") as f:
        built = f.read()

    check(certificate_table(built) == (0, 0), "the built exe has no certificate table")
    offset, size = certificate_table(signed)
    check(offset == len(built) and offset % 8 == 0,
          "the certificate table starts where the built exe ends, on 8 bytes (at %d, built %d)" % (offset, len(built)))
    check(offset + size == len(signed), "the certificate table runs to the end of the file (%d + %d, file %d)"
          % (offset, size, len(signed)))
    if size >= 8 and offset + 8 <= len(signed):
        length, revision, kind = struct.unpack_from("<IHH", signed, offset)
        check((length, revision, kind) == (size, WIN_CERT_REVISION_2_0, WIN_CERT_TYPE_PKCS_SIGNED_DATA),
              "one WIN_CERTIFICATE of the whole table's size, revision 2.0, PKCS#7 signed data: got %r"
              % ((length, revision, kind),))

    # Everything but the two fields that signing must change is the built exe byte for byte: code,
    # page, imports, resources, every header flag.
    def masked(image):
        out = bytearray(image[:len(built)])
        at = pe_image.checksum_offset(image)
        out[at:at + 4] = b"\0" * 4
        at = security_entry_offset(image)
        out[at:at + 8] = b"\0" * 8
        return bytes(out)

    a, b = masked(signed), masked(built)
    differing = [] if a == b else [i for i, (x, y) in enumerate(zip(a, b)) if x != y]
    check(not differing, "the signed exe is the built one up to its certificate table, but for the checksum "
          "and the table's entry (first differing bytes: %r)" % differing[:8])

    stored, computed = pe_image.header_checksum(signed)
    check(stored == computed, "header checksum matches the signed image (%#x, computed %#x)" % (stored, computed))
    writable = pe_image.writable_sections(signed)
    check(writable == [".bss"], "the only writable section is .bss (.rsrc read-only), got %r" % writable)
    found = pe_image.section_characteristics(signed)
    check(found == pe_image.SECTION_CHARACTERISTICS, "sections and their characteristics are %s, got %s" %
          (pe_image.show_characteristics(pe_image.SECTION_CHARACTERISTICS), pe_image.show_characteristics(found)))


def verify(osslsigncode, root, path):
    """(exit code, output) of osslsigncode verify against the root alone."""
    done = subprocess.run([osslsigncode, "verify", "-CAfile", root, "-in", path],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return done.returncode, done.stdout.decode(errors="replace")


def tampered(signed_path, html_path, osslsigncode, root):
    with open(signed_path, "rb") as f:
        signed = f.read()
    with open(html_path, "rb") as f:
        document = f.read()
    sections = {s.name: (s.raw_pointer, s.raw_size) for s in pe_image.sections(signed)}
    page = signed.find(document)
    table, table_size = certificate_table(signed)

    rc, said = verify(osslsigncode, root, signed_path)
    check(rc == 0, "the signed exe as written verifies (exit %d)" % rc)

    # name | offset of the byte changed | whether the covered contents' digest must no longer match
    rows = [
        ("the first byte of the code", sections[".text"][0], True),
        ("a byte in the middle of the page", page + len(document) // 2, True),
        ("a byte of the icons", sections[".rsrc"][0] + sections[".rsrc"][1] // 2, True),
        ("a byte in the middle of the signature", table + table_size // 2, False),
    ]
    check(page >= 0, "the page lies in the signed exe")
    workdir = tempfile.mkdtemp()
    for name, at, digest in rows:
        copy = bytearray(signed)
        copy[at] ^= 0x01
        path = os.path.join(workdir, "tampered.exe")
        with open(path, "wb") as f:
            f.write(copy)
        rc, said = verify(osslsigncode, root, path)
        check(rc != 0, "%s (offset %d) changed: verification fails (exit %d)" % (name, at, rc))
        if digest:
            check("MISMATCH" in said, "%s changed: the calculated digest no longer matches the signed one" % name)
        os.remove(path)
    os.rmdir(workdir)


def main():
    checks = {"layout": (layout, 2), "tampered": (tampered, 4)}
    if len(sys.argv) < 2 or sys.argv[1] not in checks or len(sys.argv) != checks[sys.argv[1]][1] + 2:
        sys.exit(__doc__)
    function, _ = checks[sys.argv[1]]
    function(*sys.argv[2:])
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)


main()
