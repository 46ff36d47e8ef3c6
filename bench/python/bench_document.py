"""Opening documents and listing their pages, against pdfminer.six doing the
same in the same run; and the peak memory of opening a 200 MB PDF held in a
bytes object (shared without a copy) against a bytearray (copied).

Run from the repository root with the module on the path:
    PYTHONPATH=build/<dir>/python python3 bench/python/bench_document.py [--repeat N]
"""
import argparse
import io
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import _vantrel as v

CORPUS = pathlib.Path(__file__).resolve().parents[2] / ".." / "shared" / "corpus"
PASSWORDS = {
    "aes-256-r6.pdf": "usersecret",
    "libreoffice-writer-password.pdf": "openpassword",
    "encrypted_doc_no_id.pdf": "",
}


def password_for(path):
    if path.name in PASSWORDS:
        return PASSWORDS[path.name]
    if path.parent.name == "encryption" and path.name != "base.pdf":
        return "foo"
    return ""


def ours(data, password):
    doc = v.PDFDocument(data, password)
    return [(p.pageid, p.mediabox, p.rotate) for p in doc.get_pages()]


def theirs(data, password):
    from pdfminer.pdfdocument import PDFDocument
    from pdfminer.pdfpage import PDFPage
    from pdfminer.pdfparser import PDFParser

    doc = PDFDocument(PDFParser(io.BytesIO(data)), password=password)
    return [(p.pageid, p.mediabox, p.rotate) for p in PDFPage.create_pages(doc)]


def best_of(fn, data, password, repeat):
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        fn(data, password)
        times.append(time.perf_counter() - t0)
    return min(times)


def bench_corpus(repeat):
    files = sorted(CORPUS.rglob("*.pdf"))
    total_ours = total_theirs = 0.0
    ratios = []
    failed = []
    for path in files:
        data = path.read_bytes()
        pw = password_for(path)
        try:
            a = best_of(ours, data, pw, repeat)
        except Exception as e:  # noqa: BLE001 - a benchmark lists what fails
            failed.append((path.name, "vantrel", e))
            continue
        try:
            b = best_of(theirs, data, pw, repeat)
        except Exception as e:  # noqa: BLE001
            failed.append((path.name, "pdfminer", e))
            continue
        total_ours += a
        total_theirs += b
        ratios.append(b / a if a > 0 else float("inf"))
    print(f"corpus: {len(files)} files, {len(ratios)} opened by both, best of {repeat}")
    print(f"  vantrel  total {total_ours * 1e3:9.1f} ms")
    print(f"  pdfminer total {total_theirs * 1e3:9.1f} ms")
    print(f"  speed-up: total {total_theirs / total_ours:.1f}x, per file median {statistics.median(ratios):.1f}x, "
          f"min {min(ratios):.1f}x, max {max(ratios):.1f}x")
    for name, who, e in failed:
        print(f"  not compared: {name} ({who}: {type(e).__name__}: {str(e)[:80]})")


PEAK_CHILD = r"""
import resource, sys, _vantrel as v
def peak_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
path, kind = sys.argv[1], sys.argv[2]
import os
with open(path, "rb") as f:
    if kind == "bytearray":
        data = bytearray(os.path.getsize(path))
        f.readinto(data)
    else:
        data = f.read()
before = peak_mb()
doc = v.PDFDocument(data)
n = len(doc.get_pages())
print(f"{before:.0f} {peak_mb():.0f} {n}")
"""


def bench_peak_memory(size_mb):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "big.pdf")
        payload = size_mb << 20
        with open(path, "wb") as f:
            offsets = []
            f.write(b"%PDF-1.4\n")
            objs = [
                b"<< /Type /Catalog /Pages 2 0 R >>",
                b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
            ]
            for i, body in enumerate(objs, 1):
                offsets.append(f.tell())
                f.write(b"%d 0 obj\n" % i + body + b"\nendobj\n")
            offsets.append(f.tell())
            f.write(b"4 0 obj\n<< /Length %d >>\nstream\n" % payload)
            chunk = b"0 0 m 1 1 l S\n" * 4096
            left = payload
            while left > 0:
                block = chunk[: min(left, len(chunk))]
                f.write(block)
                left -= len(block)
            f.write(b"\nendstream\nendobj\n")
            xref = f.tell()
            f.write(b"xref\n0 5\n0000000000 65535 f \n")
            for off in offsets:
                f.write(b"%010d 00000 n \n" % off)
            f.write(b"trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref)
        print(f"peak memory, opening a {size_mb} MB PDF and listing its pages (RSS peak, MB):")
        for kind in ["bytes", "bytearray"]:
            out = subprocess.run([sys.executable, "-c", PEAK_CHILD, path, kind], check=True, capture_output=True,
                                 text=True, env=os.environ).stdout.split()
            before, after, n = map(int, out)
            print(f"  {kind:9s}: before open {before:5d}, after {after:5d}, growth {after - before:5d} ({n} page)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--size-mb", type=int, default=200)
    args = ap.parse_args()
    bench_corpus(args.repeat)
    bench_peak_memory(args.size_mb)


if __name__ == "__main__":
    main()
