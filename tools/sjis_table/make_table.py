#!/usr/bin/env python3
"""Writes core/sjis/sjis_table.inc (and, given a second name, core/sjis/sjis_decode_table.inc): every Unicode character that the system's iconv encodes in
CP932, with its bytes, sorted by code point. The compiler used to turn the program's
literals into Shift-JIS with the same iconv (-fexec-charset=CP932); the literal operator
"..."_sj looks characters up in this table instead, so no compiler flag is needed."""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]

def encode(cd, cp):
    src = cp.to_bytes(4, "little")
    inbuf = ctypes.create_string_buffer(src, 4)
    outbuf = ctypes.create_string_buffer(16)
    inp = ctypes.c_char_p(ctypes.addressof(inbuf))
    outp = ctypes.c_char_p(ctypes.addressof(outbuf))
    inleft = ctypes.c_size_t(4)
    outleft = ctypes.c_size_t(16)
    libc.iconv(cd, None, None, None, None)  # reset the state
    r = libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
    if r == ctypes.c_size_t(-1).value or inleft.value != 0:
        return None
    return outbuf.raw[:16 - outleft.value]

def decode(cd, code):
    src = bytes([code >> 8, code & 0xFF])
    inbuf = ctypes.create_string_buffer(src, 2)
    outbuf = ctypes.create_string_buffer(16)
    inp = ctypes.c_char_p(ctypes.addressof(inbuf))
    outp = ctypes.c_char_p(ctypes.addressof(outbuf))
    inleft = ctypes.c_size_t(2)
    outleft = ctypes.c_size_t(16)
    libc.iconv(cd, None, None, None, None)
    r = libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
    if r == ctypes.c_size_t(-1).value or inleft.value != 0 or 16 - outleft.value != 4:
        return None
    return int.from_bytes(outbuf.raw[:4], "little")

def write_decode_table(out):
    """Writes the other direction: every double-byte code iconv decodes, with its code point."""
    cd = libc.iconv_open(b"UTF-32LE", b"CP932")
    rows = []
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            cp = decode(cd, lead << 8 | trail)
            if cp is not None:
                rows.append((lead << 8 | trail, cp))
    libc.iconv_close(cd)
    with open(out, "w") as f:
        f.write("// Made by tools/sjis_table/make_table.py from the system's iconv (CP932): Shift-JIS\n")
        f.write("// double-byte code, the code point iconv decodes it to, sorted by code.\n")
        for code, cp in rows:
            f.write("{0x%04X, 0x%06X},\n" % (code, cp))
    print(len(rows), "double-byte codes")

def main():
    if len(sys.argv) > 2:
        write_decode_table(sys.argv[2])
    cd = libc.iconv_open(b"CP932", b"UTF-32LE")
    if not cd or cd == ctypes.c_void_p(-1).value:
        sys.exit("iconv has no CP932")
    rows = []
    for cp in range(0x80, 0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        b = encode(cd, cp)
        if b is None or len(b) == 0 or len(b) > 2:
            continue
        rows.append((cp, b))
    libc.iconv_close(cd)
    out = sys.argv[1] if len(sys.argv) > 1 else "core/sjis/sjis_table.inc"
    with open(out, "w") as f:
        f.write("// Made by tools/sjis_table/make_table.py from the system's iconv (CP932): code point,\n")
        f.write("// Shift-JIS bytes (one byte in the low half when the high half is 0), sorted by code point.\n")
        for cp, b in rows:
            value = b[0] if len(b) == 1 else (b[0] << 8 | b[1])
            f.write("{0x%06X, 0x%04X},\n" % (cp, value))
    print(len(rows), "characters")

main()
