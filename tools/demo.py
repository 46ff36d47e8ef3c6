"""Shows what vantrel can do so far on one PDF file."""
import sys

import _vantrel


def main(path: str) -> None:
    print(f"vantrel {_vantrel.__version__}")
    print(f"file: {path}")
    names = [n for n in getattr(_vantrel, "__all__", []) if n != "__version__"]
    print(f"module exposes {len(names)} names")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/sample.pdf")
