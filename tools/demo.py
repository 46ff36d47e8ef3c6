"""Opens one PDF with vantrel and shows what it can read of it so far."""
import sys

import _vantrel


def main(path: str) -> None:
    print(f"vantrel {_vantrel.__version__}: {path}")
    doc = _vantrel.PDFDocument.from_path(path)
    print(f"pages: {doc.page_count()}")
    for key, value in sorted((doc.info[0] if doc.info else {}).items()):
        if isinstance(value, bytes):
            value = _vantrel.decode_text(value)
        print(f"  {key}: {value}")
    try:
        labels = list(doc.get_page_labels())
    except ValueError:
        labels = []
    for i, page in enumerate(doc.get_pages()):
        label = f" label={labels[i]!r}" if i < len(labels) else ""
        print(f"  page {i + 1}: object {page.pageid}, mediabox={page.mediabox}, rotate={page.rotate}{label}")
        fonts = page.resources.get("Font")
        if hasattr(fonts, "resolve"):
            fonts = fonts.resolve()
        for name, ref in sorted((fonts or {}).items()):
            font = ref.resolve() if hasattr(ref, "resolve") else ref
            base = font.get("BaseFont") if isinstance(font, dict) else None
            base = getattr(base, "name", base)
            if isinstance(base, bytes):
                base = base.decode("latin-1")
            print(f"    font {name}: {base}")
    objids = sorted({o for section in doc.xref_objids for o in section})
    print(f"objects listed in the cross-reference data: {len(objids)}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/sample.pdf")
