"""Years of data files for the end-to-end scripts, written byte for byte.

`write_year` makes a year on a drive: the year list naming it, the three
name lists, the journal and blank special payor/payee, comment, address and
breakdown files. `journal_record` packs one journal record. `copy_hex_tree`
turns a fixture folder of .hex files into the files they describe; run as
`year_fixture.py from-hex SOURCE TARGET` it does that alone.
"""

import os
import struct
import sys

LIST_SIZE = 11000
LIST_ITEMS = 250
LIST_HEADER_AT = LIST_ITEMS + 1  # what a list keeps after its order bytes
NAME_AT, NAME_STRIDE, KIND_OFFSET = 453, 42, 40
YEAR_LIST_SIZE = 751
YEAR_BASE = 1959  # the year list's index of a year is year - 1959

# Bank 1 receives or disburses; banks 2 and 3 are not used.
NOT_USED = 3
RECEIPT = (1 << 2) | (NOT_USED << 4) | (NOT_USED << 6)
DISBURSEMENT = (2 << 2) | (NOT_USED << 4) | (NOT_USED << 6)


def list_file(items, header=b""):
    """A name list: order bytes 1-250 in place, `header` after them, and
    each number's name with its kind (a letter such as "R", or none)."""
    image = bytearray(LIST_SIZE)
    for place in range(1, LIST_ITEMS + 1):
        image[place] = place
    image[LIST_HEADER_AT:LIST_HEADER_AT + len(header)] = header
    for number, item in items.items():
        name, kind = item if isinstance(item, tuple) else (item, "")
        at = NAME_AT + NAME_STRIDE * number
        image[at:at + len(name)] = name.encode()
        image[at + KIND_OFFSET] = ord(kind) if kind else 0
    return image


def journal_record(flags, amount, prop, month, day, payor_payee, account, check=0):
    """One 24-byte journal record: no statement cleared, no comment or special name."""
    return struct.pack("<BBHiHBBBB4sHHH", flags, 0, 0, amount, prop, month, day, payor_payee,
                       account, bytes(4), check, 0, 0)


def write_year(work, year, accounts=None, properties=None, payors=None, journal=(),
               payor_header=b"", drive="C"):
    """Year `year` on drive `drive` below `work`, the year list's current year."""
    os.makedirs(f"{work}/{drive}", exist_ok=True)
    year_list = bytearray(YEAR_LIST_SIZE)
    year_list[0] = year - YEAR_BASE
    year_list[year - YEAR_BASE] = ord(drive)
    write(f"{work}/MVND", year_list)
    prefix = f"{work}/{drive}/MVN{year}"
    write(prefix + "A", list_file(accounts or {}))
    write(prefix + "I", list_file(properties or {}))
    write(prefix + "P", list_file(payors or {}, payor_header))
    write(prefix + "J", b"".join(journal))
    write(prefix + "S", b" " * 40)
    write(prefix + "C", b" " * 70)
    write(prefix + "E", bytes(360))
    write(prefix + "B", b" " * 8)


def read_hex(path):
    """The bytes a .hex file describes: hex bytes, `XX*N` for N of them, # comments."""
    out = bytearray()
    for line in open(path):
        for token in line.split("#")[0].split():
            byte, _, count = token.partition("*")
            out += bytes([int(byte, 16)]) * (int(count) if count else 1)
    return bytes(out)


def copy_hex_tree(source, target):
    """Every .hex file below `source` written as its bytes at the same place below `target`."""
    for folder, _, names in os.walk(source):
        for name in names:
            if not name.endswith(".hex"):
                continue
            path = os.path.join(target, os.path.relpath(folder, source), name[:-4])
            os.makedirs(os.path.dirname(path), exist_ok=True)
            write(path, read_hex(os.path.join(folder, name)))


def write(path, data):
    """The file at `path` made to hold `data`."""
    with open(path, "wb") as out:
        out.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] != "from-hex":
        sys.exit("usage: year_fixture.py from-hex SOURCE TARGET")
    copy_hex_tree(sys.argv[2], sys.argv[3])
