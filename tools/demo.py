"""Extracts the text of one PDF with vantrel and prints it, page by page.

    python tools/demo.py [PDF [PASSWORD]]

A file that cannot be read or opened (a wrong or missing password, a damaged
file) ends the run with the reason on one line and exit status 1."""
import pathlib
import sys

import _vantrel

SAMPLE = pathlib.Path(__file__).resolve().parents[1] / "tests" / "fixtures" / "sample.pdf"


def main(path: str, password: str = "") -> int:
    try:
        with open(path, "rb") as f:
            data = f.read()
        text = _vantrel.extract_text(data, password=password)
    except OSError as e:
        return fail(f"{path}: {e.strerror or e}")
    except ValueError as e:  # the library's reason: damaged file, wrong password
        return fail(f"{path}: {e}")
    # Every page's text ends with a form feed.
    pages = text.split("\f")[:-1]
    print(f"vantrel {_vantrel.__version__}: {path}, {len(pages)} page(s)")
    for number, page in enumerate(pages, 1):
        print(f"--- page {number} ---")
        print(page.rstrip("\n"))
    return 0


def fail(message: str) -> int:
    print("demo: " + " ".join(message.splitlines()), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else str(SAMPLE), *sys.argv[2:3]))
