#!/usr/bin/env python3
"""Takes the frame data (the "new FPO" stream) out of the PDB beside an executable.

    pdb-drop-frame-data.py PROGRAM.exe     edits PROGRAM.pdb in place

clang writes a frame-data record for every step of each 32-bit function's
prologue, each reaching to the function's end. dbghelp under Wine 8 takes the
first record that holds an address (the one for the function's first byte,
whose program uses .raSearch) and then walks the same frame for ever. Without
the stream it follows the EBP chain, which every function of this build keeps
(-fno-omit-frame-pointer); Microsoft's dbghelp falls back to it as well. Only the
stream's entry in the DBI stream's debug header is cleared; the PDB's layout,
its symbols and lines stay as they are.
"""
import os
import struct
import sys

MSF_MAGIC = b"Microsoft C/C++ MSF 7.00\r\n\x1aDS\0\0\0"
DBI_STREAM = 3
DBI_HEADER_SIZE = 64
NEW_FPO_SLOT = 9  # the "new FPO" entry among the debug header's stream numbers
NO_STREAM = 0xFFFF


def fail(message):
    sys.exit("pdb-drop-frame-data: " + message)


def main():
    if len(sys.argv) != 2:
        fail("usage: pdb-drop-frame-data.py PROGRAM.exe")
    pdb_path = os.path.splitext(sys.argv[1])[0] + ".pdb"
    try:
        pdb = open(pdb_path, "r+b")
    except OSError as error:
        fail("cannot open %s: %s" % (pdb_path, error))
    with pdb:
        data = pdb.read()
        if data[:32] != MSF_MAGIC:
            fail("%s is not an MSF 7.00 PDB" % pdb_path)
        block_size, _, _, directory_bytes, _, block_map = struct.unpack_from("<6I", data, 32)
        directory_blocks = struct.unpack_from("<%dI" % -(-directory_bytes // block_size), data,
                                              block_map * block_size)
        directory = b"".join(data[b * block_size:(b + 1) * block_size] for b in directory_blocks)
        stream_count = struct.unpack_from("<I", directory, 0)[0]
        sizes = struct.unpack_from("<%dI" % stream_count, directory, 4)
        at = 4 + 4 * stream_count
        blocks = []
        for size in sizes:
            count = 0 if size == 0xFFFFFFFF else -(-size // block_size)
            blocks.append(struct.unpack_from("<%dI" % count, directory, at))
            at += 4 * count

        def file_offset(offset):
            return blocks[DBI_STREAM][offset // block_size] * block_size + offset % block_size

        def read(offset, length):
            return bytes(data[file_offset(offset + i)] for i in range(length))

        if sizes[DBI_STREAM] < DBI_HEADER_SIZE:
            fail("%s has no DBI stream" % pdb_path)
        header = read(0, DBI_HEADER_SIZE)
        (modules, contributions, section_map, sources, type_servers, _, debug_header_size,
         ec_names) = struct.unpack_from("<iiiiiIii", header, 24)
        debug_header = DBI_HEADER_SIZE + modules + contributions + section_map + sources + type_servers + ec_names
        if debug_header_size < 2 * (NEW_FPO_SLOT + 1):
            return  # no frame data to drop
        slot = debug_header + 2 * NEW_FPO_SLOT
        if struct.unpack("<H", read(slot, 2))[0] == NO_STREAM:
            return
        for i, byte in enumerate(struct.pack("<H", NO_STREAM)):
            pdb.seek(file_offset(slot + i))
            pdb.write(bytes([byte]))


if __name__ == "__main__":
    main()
