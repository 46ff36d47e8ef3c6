#!/usr/bin/env python3
"""Writes a PDF whose cross-reference stream names one Flate stream (about
16 KB, inflating to 16 MiB) under 2,000 object numbers, for measuring what
reading every object from Python costs (`doc.getobj(i).get_data()` for each
number). An input for measuring, not a fixture: it is not committed.

    python3 tools/gen_shared_stream.py [out.pdf] [numbers] [MiB]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_hostile_budgets import pages, stream, xref_stream_file  # noqa: E402


def stream_one_offset(numbers=2000, mib=16):
    body = stream(b"0" * (mib << 20))
    _, offs = xref_stream_file({**pages(), 10: body}, {})
    entries = {n: (1, offs[10], 0) for n in range(11, 10 + numbers)}
    data, _ = xref_stream_file({**pages(), 10: body}, entries)
    return data


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/hostile/stream_one_offset.pdf"
    numbers = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    mib = int(sys.argv[3]) if len(sys.argv) > 3 else 16
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    with open(out, "wb") as f:
        f.write(stream_one_offset(numbers, mib))
    print(out, os.path.getsize(out))


if __name__ == "__main__":
    main()
