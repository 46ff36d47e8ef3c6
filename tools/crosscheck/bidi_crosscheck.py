"""Cross-check of the output reordering against GNU FriBidi (an independent
implementation of the Unicode Bidirectional Algorithm), on random lines of
mixed scripts without presentation forms or paragraph separators.

FriBidi is asked for plain rule L1/L2 reordering: no mirroring, no
reordering of combining marks, explicit controls kept.

Usage: PYTHONPATH=build/dev/python python3 tools/crosscheck/bidi_crosscheck.py [rounds]
"""
import ctypes
import random
import sys

import _vantrel

lib = ctypes.CDLL("libfribidi.so.0")
U32 = ctypes.c_uint32
PAR_ON = 0x40


def fribidi_visual(text: str) -> str:
    n = len(text)
    if n == 0:
        return text
    chars = (U32 * n)(*[ord(c) for c in text])
    btypes = (U32 * n)()
    brackets = (U32 * n)()
    levels = (ctypes.c_int8 * n)()
    vmap = (ctypes.c_int * n)(*range(n))
    lib.fribidi_get_bidi_types(chars, n, btypes)
    lib.fribidi_get_bracket_types(chars, n, btypes, brackets)
    base = U32(PAR_ON)
    lib.fribidi_get_par_embedding_levels_ex(btypes, brackets, n, ctypes.byref(base), levels)
    lib.fribidi_reorder_line(U32(0), btypes, n, 0, base, levels, None, vmap)
    return "".join(text[vmap[i]] for i in range(n))


# The embedding and override controls U+202A-U+202E are left out: rule X9
# removes them, and where an implementation that keeps them puts them is
# its own choice (FriBidi and ICU place them differently).
POOL = list("abcXYZ019 .,-()[]+/:") + [
    "\u05D0", "\u05D1", "\u05EA", "\u0627", "\u0628", "\u062C", "\u0661", "\u0662", "\u06F1",
    "\u064B", "\u0301", "\u00A0", "\u2066",
    "\u2067", "\u2068", "\u2069", "\u200E", "\u200F", "\u4E2D", "\t", "$", "%", "#",
]


def main() -> int:
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
    rng = random.Random(5)
    differ = 0
    for _ in range(rounds):
        line = "".join(rng.choice(POOL) for _ in range(rng.randint(1, 24)))
        ours = _vantrel.reorder_text_for_output(line)
        theirs = fribidi_visual(line)
        if ours != theirs:
            differ += 1
            if differ <= 10:
                print("differ:", ascii(line), "\n  ours:  ", ascii(ours), "\n  fribidi:", ascii(theirs))
    print(f"{rounds} lines, {differ} differ")
    return 0


if __name__ == "__main__":
    sys.exit(main())
