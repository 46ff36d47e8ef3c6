"""Extracts the text of one PDF with vantrel and prints it, page by page."""
import sys

import _vantrel


def main(path: str, password: str = "") -> None:
    with open(path, "rb") as f:
        data = f.read()
    text = _vantrel.extract_text(data, password=password)
    # Every page's text ends with a form feed.
    pages = text.split("\f")[:-1]
    print(f"vantrel {_vantrel.__version__}: {path}, {len(pages)} page(s)")
    for number, page in enumerate(pages, 1):
        print(f"--- page {number} ---")
        print(page.rstrip("\n"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/sample.pdf", *sys.argv[2:3])
