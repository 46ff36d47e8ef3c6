"""Compares the image export of extract_pages_with_images with poppler's
pdfimages on every corpus PDF that has images:

    PYTHONPATH=build/dev/python python3 tools/image_export_check.py [--corpus ../shared/corpus] [-v]

Each page is exported on its own into a fresh directory, so that every file
is known to come from that page. A file counts as equal when some image of
the same page, as `pdfimages -png` decodes it, has the same pixels (both
opened with Pillow and compared as RGB); a JBIG2 file counts as equal when it
holds pdfimages' embedded JBIG2 stream. Soft masks are left out of pdfimages'
side, since the export never writes them.
"""
import argparse
import collections
import pathlib
import subprocess
import sys
import tempfile

from PIL import Image

import _vantrel

PASSWORDS = {"encrypted_doc_no_id.pdf": ""}


def pdfimages_list(path, password):
    args = ["pdfimages", "-list"]
    if password:
        args += ["-upw", password]
    out = subprocess.run(args + [str(path)], capture_output=True, text=True).stdout.splitlines()
    rows = []
    for line in out[2:]:
        f = line.split()
        if len(f) < 4:
            continue
        rows.append({"page": int(f[0]), "num": int(f[1]), "type": f[2]})
    return rows


def pixels(path):
    try:
        with Image.open(path) as im:
            return im.size, im.convert("RGB").tobytes()
    except Exception:
        return None


def peer_files(path, password, outdir):
    args = ["pdfimages", "-p", "-png", "-jbig2"]
    if password:
        args += ["-upw", password]
    subprocess.run(args + [str(path), str(outdir / "p")], capture_output=True)
    files = {}
    for f in outdir.iterdir():
        parts = f.stem.split("-")
        if len(parts) == 3 and parts[0] == "p":
            files.setdefault((int(parts[1]), int(parts[2])), []).append(f)
    return files


def check_document(path, password, verbose):
    rows = [r for r in pdfimages_list(path, password) if r["type"] in ("image", "stencil")]
    if not rows:
        return None
    data = path.read_bytes()
    exported = equal = 0
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        peer = peer_files(path, password, tmp)
        by_page = collections.defaultdict(list)
        for r in rows:
            by_page[r["page"]].append(r)
        for page, page_rows in sorted(by_page.items()):
            outdir = tmp / f"ours{page}"
            try:
                _vantrel.extract_pages_with_images(data, str(outdir), password=password or "",
                                                   page_numbers=[page - 1])
            except Exception as exc:
                print(f"  {path.name} page {page}: {type(exc).__name__}: {exc}")
                continue
            ours = sorted(outdir.iterdir(), key=lambda f: int(f.stem.rsplit("_", 1)[1])) if outdir.exists() else []
            unmatched = list(page_rows)
            for f in ours:
                exported += 1
                hit = None
                if f.suffix == ".jb2":
                    body = f.read_bytes()
                    for r in unmatched:
                        embedded = [p for p in peer.get((page, r["num"]), []) if p.suffix == ".jb2e"]
                        if embedded and embedded[0].read_bytes() in body:
                            hit = r
                            break
                else:
                    mine = pixels(f)
                    if mine is not None:
                        for r in unmatched:
                            pngs = [p for p in peer.get((page, r["num"]), []) if p.suffix == ".png"]
                            if pngs and pixels(pngs[0]) == mine:
                                hit = r
                                break
                if hit is not None:
                    unmatched.remove(hit)
                    equal += 1
                if verbose:
                    print(f"  {path.name} p{page} {f.name}: {'equal' if hit else 'differs'}")
    return len(rows), exported, equal


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=str(pathlib.Path(__file__).resolve().parents[1] / ".." / "shared" / "corpus"))
    ap.add_argument("-v", "--verbose", action="store_true")
    args = ap.parse_args()
    totals = [0, 0, 0]
    print(f"{'document':60} {'pdfimages':>9} {'exported':>8} {'equal':>5}")
    for path in sorted(pathlib.Path(args.corpus).rglob("*.pdf")):
        result = check_document(path, PASSWORDS.get(path.name, ""), args.verbose)
        if result is None:
            continue
        print(f"{str(path.relative_to(args.corpus)):60} {result[0]:9} {result[1]:8} {result[2]:5}")
        totals = [t + r for t, r in zip(totals, result)]
    print(f"{'total':60} {totals[0]:9} {totals[1]:8} {totals[2]:5}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
