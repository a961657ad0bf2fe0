#!/usr/bin/env python3
"""Writes the committed seed corpora of the fuzz targets (fuzz/corpus/<harness>/):
a few inputs per harness in each one's input layout, each reaching one of its
main paths. Run it again after changing a layout."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

STR_KEEP_NUL, STR_REPLACE_BAD = 0x1, 0x2
ILSEQ_DROP, ILSEQ_TO_HEX, ILSEQ_FROM_HEX = 0x100, 0x200, 0x400
NONID_DROP, NONID_TO_HEX, NONID_FROM_HEX, NONID_TRANSLIT = 0x800, 0x1000, 0x2000, 0x4000

# Expanded text (fuzz/harness_support.h): ASCII as itself, 0x80+i an
# interesting code point, 0xF0 + 2 bytes a Big5 table row, 0xF1 + 4 raw bytes,
# 0xF2 + n + bytes a stray tail.
BOM, SURROGATE, NONCHAR, E_ACUTE, HAN = b"\x80", b"\x83", b"\x81", b"\x8d", b"\x93"


def ucs4(text):
    return b"".join(struct.pack("<I", ord(c)) for c in text)


def conversion(mode, flags, final_room, calls, text):
    out = bytes([mode]) + struct.pack("<I", flags) + bytes([final_room, len(calls)])
    for c in calls:
        out += bytes(c)
    return out + text


def write(harness, name, data):
    d = os.path.join(HERE, "corpus", harness)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


EXPANDED, FREE, OPEN_THEN_SET = 1, 2, 4
NONE = 14  # no request between calls
write("conversion", "plain", conversion(EXPANDED, 0, 255, [(8, 3, NONE), (4, 1, NONE)], b"A" + HAN + E_ACUTE + b"\xf0\x10\x00"))
write("conversion", "hex_restore", conversion(EXPANDED, ILSEQ_FROM_HEX | NONID_FROM_HEX, 1,
      [(12, 2, NONE), (4, 1, NONE), (20, 40, NONE)], b"IL--41XNI--e9IIL--4GIL-"))
write("conversion", "bad_input", conversion(0, 0, 8, [(5, 64, NONE), (7, 64, NONE)],
      ucs4("ab") + b"\xff\xfe\x00\x00" + b"\x00\xd8\x00\x00" + ucs4("c") + b"\x00\x00\x00\x80" + b"\x41\x00"))
write("conversion", "escapes_small_room", conversion(EXPANDED, ILSEQ_TO_HEX | NONID_TO_HEX, 23,
      [(4, 23, NONE), (4, 24, NONE), (4, 1, NONE)], E_ACUTE + SURROGATE + b"Z"))
write("conversion", "translit", conversion(EXPANDED | OPEN_THEN_SET, NONID_TRANSLIT, 255,
      [(16, 2, NONE), (16, 200, NONE)], E_ACUTE + b"\x8e\x8f\x91\x92\xa5\xa6" + HAN))
write("conversion", "drop_replace", conversion(EXPANDED, ILSEQ_DROP | NONID_DROP | STR_REPLACE_BAD | STR_KEEP_NUL, 255,
      [(4, 1, NONE), (8, 0, NONE)], b"a\x00" + SURROGATE + E_ACUTE + NONCHAR + b"b"))
write("conversion", "control_requests", conversion(EXPANDED | FREE, ILSEQ_FROM_HEX, 2,
      [(8, 8, 1), (8, 8, 4) + (0x00, 0x12, 0, 0), (4, 4, 5, 1), (4, 4, 2), (4, 4, 6, 0), (4, 4, 3), (4, 4, 11),
       (4, 4, 12), (4, 4, 8), (4, 4, 9), (4, 4, 10), (4, 4, 7)],
      b"IL-" + b"--4" + E_ACUTE + SURROGATE + b"NI--41"))


def iconvstr(mode, flags, room, text):
    return bytes([mode]) + struct.pack("<I", flags) + struct.pack("<H", room) + text


write("iconvstr", "nul_ends", iconvstr(EXPANDED, 0, 100, b"pq\x00rs"))
write("iconvstr", "keep_nul", iconvstr(EXPANDED, STR_KEEP_NUL | ILSEQ_DROP, 100, b"pq\x00rs" + E_ACUTE))
write("iconvstr", "tail_replaced", iconvstr(EXPANDED, STR_REPLACE_BAD, 100, b"a" + SURROGATE + HAN + b"\xf2\x02xyz"))
write("iconvstr", "tail_fails", iconvstr(0, 0, 100, ucs4("a") + b"\x41\x00\x00"))
write("iconvstr", "room_exact", iconvstr(EXPANDED, 0, 2, b"pq\x00"))
write("iconvstr", "null_input", iconvstr(EXPANDED | 2, 0, 10, b"abc"))

# composition: mode, flags, entry count, entries [len][4 seq][code], final
# room, call count, calls [piece][room], text symbols (A B C D I L - 4 1 BOM
# NUL surrogate e-acute han X).
A, B, C, D, I, L_, DASH, FOUR, ONE, TBOM, TNUL, TSUR, TE9, THAN, X = range(15)
SA, SB, SC, SD, SI, SDASH, SNUL, SSKIP = range(8)  # compose mode
DA, DB, DC, DD, DI, DDASH, DNUL, DE9, DK = range(9)  # decompose mode
CX, CY, CA, CNUL, CSKIP, CK, CL, CE9, CHAN, CSUR, CBIG, CTOP = range(12)


def composition(mode, flags, entries, final_room, calls, text):
    out = bytes([mode]) + struct.pack("<I", flags) + bytes([len(entries) - (1 if mode & 3 == 0 else 0)])
    for seq, code in entries:
        out += bytes([len(seq)] + list(seq) + [0] * (4 - len(seq)) + [code])
    out += bytes([final_room, len(calls)])
    for c in calls:
        out += bytes(c)
    return out + bytes(text)


write("composition", "compose", composition(0, 0, [((SA, SB), CX), ((SA,), CY), ((SA, SC, SD), CSKIP)], 255,
      [(4, 8), (8, 8)], [A, B, A, D, A, C, D, A, TBOM, B, A]))
write("composition", "compose_big5_hex", composition(4, ILSEQ_FROM_HEX | ILSEQ_TO_HEX, [((SI, SDASH), CHAN), ((SA, SB, SC, SD), CE9)],
      3, [(4, 1), (12, 2)], [I, L_, DASH, DASH, FOUR, ONE, I, DASH, A, B, C, D, TSUR, A, B]))
write("composition", "decompose_hook", composition(1 | 8, NONID_TO_HEX, [((DA, DB), CK), ((DC, DD, DE9, DK), CL)], 255,
      [(4, 4), (4, 12)], [A, B, X, C, D, TNUL]))
write("composition", "compose_hook_big5", composition(4 | 8, NONID_TRANSLIT, [((SA, SB), CNUL), ((SB,), CE9)], 255,
      [(8, 2)], [A, B, B, C, D, A, X, THAN]))


# host_names: mode (entry point in bits 0-1, module directory variable in
# bits 2-4), flags, the two names separated by NUL.
def host(name, mode, flags, a, b):
    write("host_names", name, bytes([mode]) + struct.pack("<I", flags) + a + b"\x00" + b)


host("open_in", 1, 0, b"UCS-4LE", b"BIG5")
host("open_default", 0, NONID_TRANSLIT, b"UCS-4LE", b"BIG5")
host("open_env_dir", 2 << 2, 0, b"UCS-4LE", b"BIG5")
host("traversal", 1, 0, b"../modules/UCS-4LE", b"BIG5")
host("percent", 1, 0, b"UCS-4LE%BIG5.so", b"")
host("dot_first", 5 << 2, 0, b".", b"BIG5")
host("missing", 1, 0, b"UTF-8", b"BIG5")
host("valid_name", 2, 0, b"a-b_c.d", b"")
host("list", 3, 0, b"x", b"")
host("list_env", 3 | (3 << 2), 0, b"", b"")
host("alias", 1, 0, b"utf-32le", b"Big-5")
host("canonical_name", 2, 0, b"csBig5", b"")
host("alias_with_a_colon", 1, 0, b"utf-32le", b"big5-hkscs:2008")


# differential: flags choice (an index into the test's flag sets), mode (1:
# string mode, 2: described text, bits 2-7: the pair, in the build's order of
# the modules with kernels), reset room, calls as (offer, room) bytes, then
# the text. Described text for UTF-8 and Big5 (fuzz/differential.cpp): 0x80+i
# a special piece, 0xE0+n and 2 bytes a run of 8+4n table characters, 0xF3
# and n a run of n ASCII letters. Each seed is written for every pair.
DIFF_PAIRS = ("ucs4le_big5", "big5_ucs4le", "big5_utf8", "utf8_big5")


def differential(choice, mode, reset_room, calls, text):
    out = bytes([choice, mode, reset_room, len(calls) - 1])
    for offer, room in calls:
        out += bytes([offer, room])
    return out + text


def write_differential(name, choice, mode, reset_room, calls, text):
    for p, pair in enumerate(DIFF_PAIRS):
        write("differential", f"{name}_{pair}", differential(choice, mode | p << 2, reset_room, calls, text))


WHOLE, BIG = 255, 255  # offer 2032 bytes, room 65536
RUNS = b"\xe8\x05\x00" + b"abc" + b"\x80" + b"\xf3\x40" + b"\xe4\x00\x01" + b"\x85" + b"\xe2\x10\x00" + b"\x8c"
write_differential("kernel_runs", 0, 2, 16, [(WHOLE, BIG)], RUNS)
write_differential("kernel_runs_escaped", 6, 2, 16, [(WHOLE, BIG)], RUNS + b"\x95\x9a")
write_differential("kernel_runs_small_rooms", 4, 2, 8, [(WHOLE, 15), (WHOLE, 16), (WHOLE, 17), (WHOLE, 31),
                   (WHOLE, 32), (WHOLE, 33), (WHOLE, BIG)], RUNS)
write_differential("kernel_runs_string_mode", 7, 3, 8, [(40, 64), (WHOLE, BIG)], RUNS + b"\x00" + RUNS)


# The steady state of the kernels: long clean text (Chinese, ASCII, mixed)
# with one special piece k characters in, at the first, a middle and the
# last lane of the widest block, and calls whose rooms end at and around the
# block widths.
def chinese(n):
    # Runs of 8+4m table characters (0xE0+m), then single ones (0xF0).
    out = b""
    while n >= 8:
        m = min((n - 8) // 4, 15)
        out += bytes([0xE0 + m]) + bytes([n % 251, 1 + n % 7])
        n -= 8 + 4 * m
    return out + b"\xf0\x21\x03" * n


def mixed(n):
    pieces = [b"\xf0\x30\x02", b"\xf0\x31\x05", b"a", b"\xf0\x32\x07", b"b", b"c"]
    return b"".join(pieces[i % len(pieces)] for i in range(n))


NEAR_WIDTHS = [(WHOLE, 15), (WHOLE, 16), (WHOLE, 17), (WHOLE, 31), (WHOLE, 32), (WHOLE, 33), (WHOLE, 63),
               (WHOLE, 64), (WHOLE, 65), (WHOLE, BIG)]
for kind, clean in (("chinese", chinese), ("ascii", lambda n: b"q" * n), ("mixed", mixed)):
    for lane, special in ((0, b"\x80"), (31, b"\x81"), (63, b"\xa3")):
        write_differential(f"steady_{kind}_odd_char_at_{lane}", lane % 8, 2, 16, NEAR_WIDTHS,
                           clean(lane) + special + clean(96))


# reading: module (0 BIG5%UCS-4LE, 1 BIG5%UTF-8, 2 UTF-8%BIG5, 3-5 the same
# of BIG5-HKSCS), mode, flags,
# final room, call count, calls [piece][room], string room, then the text.
# Expanded text (fuzz/reading.cpp): ASCII as itself, 0x80+i a piece of the
# source's edges, 0xF0 + 2 bytes a row of the Big5 table, anything else raw.
BIG5_UCS4LE, BIG5_UTF8, UTF8_BIG5, HKSCS_UCS4LE, HKSCS_UTF8, UTF8_HKSCS = 0, 1, 2, 3, 4, 5
B_A140, B_A440, B_A461, B_C94A, B_DDFC, B_F9DC, B_F9DD, B_A3C0, B_C7FD, B_FEFE, B_LEAD, B_LEAD_LF, B_LEAD_80, \
    B_80, B_A0, B_FF, B_A17E, B_A1A1, B_IL, B_NI = (bytes([0x80 + i]) for i in range(20))
U_BOM, U_E9, U_4E00, U_5140, U_FA0C, U_EMOJI, U_SURROGATE, U_OVERLONG2, U_OVERLONG3, U_CUT3, U_ABOVE, U_FFFF, \
    U_80, U_FF, U_CUT4, U_EURO, U_IL, U_NI, U_CENT = (bytes([0x80 + i]) for i in range(19))


def reading(module, mode, flags, final_room, calls, string_room, text):
    out = bytes([module, mode]) + struct.pack("<I", flags) + bytes([final_room, len(calls)])
    for c in calls:
        out += bytes(c)
    return out + bytes([string_room]) + text


write("reading", "big5_round_trip", reading(BIG5_UCS4LE, EXPANDED, 0, 255, [(3, 5), (1, 64), (2, 2)], 255,
      b"a" + B_A140 + B_A440 + B_A461 + B_C94A + B_DDFC + B_F9DC + b"\xf0\x10\x00\n"))
write("reading", "big5_replaced", reading(BIG5_UTF8, EXPANDED, STR_REPLACE_BAD, 255, [(2, 64), (5, 3)], 40,
      b"x" + B_F9DD + B_A3C0 + B_C7FD + B_FEFE + B_LEAD_LF + B_LEAD_80 + B_80 + B_A0 + B_FF + B_A17E + B_LEAD))
write("reading", "big5_escaped_and_restored", reading(BIG5_UTF8, EXPANDED, ILSEQ_TO_HEX | NONID_FROM_HEX | ILSEQ_FROM_HEX,
      6, [(3, 7), (4, 1), (9, 64)], 255, B_IL + b"41" + B_A3C0 + B_NI + B_80 + B_IL + b"4" + B_A1A1))
write("reading", "big5_small_rooms", reading(BIG5_UCS4LE, EXPANDED, ILSEQ_TO_HEX, 3,
      [(1, 0), (1, 1), (1, 3), (1, 4), (2, 47), (4, 48)], 10, B_A440 + B_FF + B_LEAD_LF + B_A440))
write("reading", "utf8_round_trip", reading(UTF8_BIG5, EXPANDED, 0, 255, [(2, 1), (4, 64)], 255,
      b"a" + U_4E00 + U_5140 + U_FA0C + U_BOM + U_CENT + b"\xf0\x20\x01"))
write("reading", "utf8_ill_formed", reading(UTF8_BIG5, EXPANDED, ILSEQ_DROP | NONID_TO_HEX, 255, [(1, 64), (3, 2)], 30,
      U_EMOJI + U_SURROGATE + U_OVERLONG2 + U_OVERLONG3 + U_CUT3 + b"z" + U_ABOVE + U_80 + U_FF + U_CUT4 + b"y"
      + U_E9 + U_FFFF))
write("reading", "utf8_translit", reading(UTF8_BIG5, EXPANDED, NONID_TRANSLIT | STR_REPLACE_BAD, 255, [(5, 9)], 255,
      U_E9 + U_EURO + U_EMOJI + U_IL + b"4" + U_CUT3))
write("reading", "utf8_cut_at_the_end", reading(UTF8_BIG5, EXPANDED, 0, 1, [(1, 8)], 2, b"ab" + U_4E00 + U_CUT4))
write("reading", "raw_bytes", reading(BIG5_UTF8, 0, 0, 255, [(7, 200)], 255, bytes(range(0x30, 0x100, 7))))


# input_cutting: module (0 UTF-8%BIG5, 1 BIG5%UTF-8, 2 BIG5%UCS-4LE,
# 3 UCS-4LE%BIG5), illegal (0 fail, 1 drop, 2 replace, 3 hex), unmappable
# (0 replace, 1 drop, 2 hex, 3 translit; STOP: the converter stops at the
# first character the output lacks), hex restoration (0 none, 1 illegal,
# 2 unmappable, 3 both), output size (32 << n), part step (16 + 4n), layout
# (bit 0: 0xF5 <count> <len> <bytes> repeats the bytes count * 4 + 1 times),
# read sizes (count - 1, u16 each), then the text.
C_UTF8, C_BIG5_UTF8, C_BIG5_UCS4, C_UCS4 = 0, 1, 2, 3
STOP = 4


def cutting(module, illegal, unmappable, restore, out_shift, step, reads, text, repeats=True):
    return (bytes([module, illegal, unmappable, restore, out_shift, step, int(repeats), len(reads) - 1])
            + b"".join(struct.pack("<H", r) for r in reads) + text)


def rep(piece, count):
    return b"\xf5" + bytes([(count - 1) // 4, len(piece) - 1]) + piece


# Runs of UTF-8 that never complete a character across the end of a read,
# dropped, replaced, escaped, and refused at their first byte.
write("input_cutting", "utf8_lead_run_dropped", cutting(C_UTF8, 1, 1, 0, 13, 16, [100], b"x" * 90 + rep(b"\xc3", 197) + b"B\n"))
write("input_cutting", "utf8_cut_three_replaced", cutting(C_UTF8, 2, 0, 0, 13, 12, [64, 7], b"x" * 60 + rep(b"\xe4\xb8", 101) + b"B\n"))
write("input_cutting", "utf8_cut_four_escaped", cutting(C_UTF8, 3, 2, 0, 0, 30, [1000, 3], b"x" * 60 + rep(b"\xf0\x9f\x98", 61) + b"B\n"))
write("input_cutting", "utf8_cut_three_refused", cutting(C_UTF8, 0, 0, 0, 13, 20, [65], b"x" * 60 + rep(b"\xe4\xb8", 101) + b"B\n"))
write("input_cutting", "utf8_mixed", cutting(C_UTF8, 1, 3, 0, 4, 4, [5, 1, 17],
      "a中é文😀".encode() * 3 + b"\xe4\xb8" + b"\x80\xc0\xaf\xed\xa0\x80" + rep(b"\xc3", 81) + "中".encode() + b"\xe4"))
write("input_cutting", "big5_lead_runs", cutting(C_BIG5_UTF8, 2, 0, 0, 3, 0, [3, 9],
      b"a\xa4\x40" + rep(b"\xb0\xea", 41) + b"\xa4" + rep(b"\xa4\xa4", 33) + b"\xa4\x80\xff\xa3\xc0 \xa4"))
write("input_cutting", "big5_to_ucs4_escaped", cutting(C_BIG5_UCS4, 3, 2, 1, 2, 5, [2],
      b"IL--41\xa4\x40\xa4\x0a\xc8\x5c\"" + rep(b"\xa4", 21) + b"NI--e9\xf9\xfe"))
# Stops at the first character Big5 lacks: deep in a run of characters
# across reads and parts, after illegal input dropped, with hex restoration.
write("input_cutting", "utf8_stop_deep", cutting(C_UTF8, 0, STOP, 0, 2, 4, [100, 7],
      rep("中a".encode(), 201) + "é".encode() + b"tail"))
write("input_cutting", "utf8_stop_after_dropped", cutting(C_UTF8, 1, STOP, 0, 0, 1, [3],
      b"x\xff\xe4\xb8" + rep("文".encode(), 21) + b"\xe4\xc3\xa9z"))
write("input_cutting", "utf8_stop_restoring", cutting(C_UTF8, 3, STOP, 3, 1, 2, [2, 5],
      b"NI--A4NI-IL--FF" + "é".encode() + b"NI--"))
write("input_cutting", "ucs4_stop", cutting(C_UCS4, 2, STOP, 0, 0, 3, [6, 4],
      ucs4("ab中") + b"\x00\xd8\x00\x00" + ucs4("c€d")))
write("input_cutting", "ucs4_cut_at_the_end", cutting(C_UCS4, 0, 3, 0, 1, 1, [6, 4],
      ucs4("ab中é€") + b"\x00\xd8\x00\x00" + ucs4("c") + b"\x41\x00"))
# Big5-HKSCS's edges (fuzz/reading.cpp): codes of a letter and a mark, the
# letters alone, rows beyond the BMP, lead bytes that form no character.
H_8862, H_8864, H_88A3, H_88A5, H_8866, H_88A7, H_8745, H_877A, H_87DF, H_8740, H_875C, H_87E0, H_8640, H_A3E1, \
    H_C85C, H_FEFE, H_LEAD, H_C6A1, H_IL, H_A140 = (bytes([0x80 + i]) for i in range(20))
HU_00CA, HU_00EA, HU_0304, HU_030C, HU_0301, HU_27267, HU_3875, HU_20A8A, HU_BOM, HU_4E00, HU_CUT4, HU_C3, HU_NI, \
    HU_EURO = (bytes([0x80 + i]) for i in range(14))
write("reading", "hkscs_round_trip", reading(HKSCS_UCS4LE, EXPANDED, 0, 255, [(1, 3), (2, 5), (1, 8), (3, 64)], 255,
      b"a" + H_8862 + H_8866 + H_8745 + H_877A + H_88A5 + H_C85C + H_8740 + b"\xf0\x30\x02\n"))
write("reading", "hkscs_pairs_small_rooms", reading(HKSCS_UTF8, EXPANDED, 0, 2,
      [(1, 0), (1, 1), (1, 2), (2, 3), (1, 4), (2, 5), (2, 8)], 4, H_8862 + H_88A3 + H_8745 + H_8864))
write("reading", "hkscs_illegal", reading(HKSCS_UTF8, EXPANDED, ILSEQ_DROP, 255, [(1, 64), (3, 2)], 30,
      H_87E0 + H_8640 + H_A3E1 + b"\x87\\" + H_FEFE + H_LEAD + b"{" + H_IL + b"41" + H_LEAD))
write("reading", "utf8_hkscs_pairs", reading(UTF8_HKSCS, EXPANDED, 0, 1, [(1, 64), (1, 1), (2, 2), (3, 1), (2, 64)], 255,
      HU_00CA + HU_0304 + HU_00CA + b"x" + HU_00EA + HU_030C + HU_27267 + HU_00CA + HU_00EA))
write("reading", "utf8_hkscs_translit", reading(UTF8_HKSCS, EXPANDED, NONID_TRANSLIT | STR_REPLACE_BAD, 255, [(3, 9)], 255,
      HU_00CA + HU_0301 + HU_EURO + HU_20A8A + HU_0304 + HU_00EA + HU_BOM + HU_030C + HU_CUT4))
