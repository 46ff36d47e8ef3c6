"""Loading predefined CMaps and Unicode maps from their data files, against
pdfminer.six loading the same files in the same run (its cache emptied before
each load, since ours keeps none).

Run from the repository root with the module on the path:
    PYTHONPATH=build/<dir>/python python3 bench/python/bench_cmapdb.py [--repeat N]
"""
import argparse
import statistics
import time

import _vantrel as v
from pdfminer.cmapdb import CMapDB as Peer

CMAPS = ["78-EUC-H", "UniJIS-UCS2-H", "UniGB-UTF8-H", "UniCNS-UTF16-V", "UniKS-UTF32-H"]
UNICODE_MAPS = ["Adobe-Japan1", "Adobe-GB1"]


def best_ms(fn, repeat):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times) * 1e3, statistics.median(times) * 1e3


def peer_cmap(name):
    Peer._cmap_cache.clear()
    return Peer.get_cmap(name)


def peer_umap(name):
    Peer._umap_cache.clear()
    return Peer.get_unicode_map(name)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=10)
    args = ap.parse_args()
    print(f"{'map':28} {'ours min/med ms':>18} {'pdfminer min/med ms':>22} {'ratio':>7}")
    rows = [(n, lambda n=n: v.CMapDB.get_cmap(n), lambda n=n: peer_cmap(n)) for n in CMAPS]
    rows += [(f"to-unicode-{n}", lambda n=n: v.CMapDB.get_unicode_map(n), lambda n=n: peer_umap(n))
             for n in UNICODE_MAPS]
    # code2cid as a dict: ours builds it on first read, the peer has it from the load
    rows += [(f"{n} + code2cid", lambda n=n: v.CMapDB.get_cmap(n).code2cid, lambda n=n: peer_cmap(n).code2cid)
             for n in CMAPS[1:3]]
    for name, ours, theirs in rows:
        o = best_ms(ours, args.repeat)
        p = best_ms(theirs, args.repeat)
        print(f"{name:28} {o[0]:8.2f}/{o[1]:8.2f} {p[0]:10.2f}/{p[1]:10.2f} {p[0] / o[0]:7.1f}x")


if __name__ == "__main__":
    main()
