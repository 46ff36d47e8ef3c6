import importlib
import os
import sys

import pytest

import _vantrel


def test_version_and_all():
    assert _vantrel.__version__ == "1.1.0"
    assert _vantrel.__all__[0] == "__version__"
    assert _vantrel.__doc__ == "Python module for vantrel PDF library."
    # Every listed name is an attribute, each listed once.
    assert len(set(_vantrel.__all__)) == len(_vantrel.__all__)
    for name in _vantrel.__all__:
        assert hasattr(_vantrel, name)


# Every name the module may register, in the order its initializer adds them.
REGISTRATION_ORDER = [
    "__version__",
    "LAParams",
    "safe_int", "safe_float", "safe_matrix", "safe_rgb", "safe_cmyk", "safe_rect", "safe_rect_list",
    "ascii85decode", "asciihexdecode", "lzwdecode", "lzwdecode_with_earlychange", "rldecode", "Arcfour",
    "CCITTG4Parser", "CCITTFaxDecoder",
    "PDFResourceManager", "PSLiteral", "PSKeyword", "PSBaseParser", "PSStackParser", "PDFParser", "PDFDocument",
    "PDFStream", "PDFPage", "NumberTree", "LIT", "KWD", "decode_text", "isnumber", "PDFDocEncoding", "INF",
    "MATRIX_IDENTITY", "KEYWORD_PROC_BEGIN", "KEYWORD_PROC_END", "KEYWORD_ARRAY_BEGIN", "KEYWORD_ARRAY_END",
    "KEYWORD_DICT_BEGIN", "KEYWORD_DICT_END",
    "CMap", "IdentityCMap", "IdentityCMapByte", "UnicodeMap", "CMapDB", "EncodingDB", "PDFFont", "PDFCIDFont",
    "name2unicode", "glyphname2unicode", "latin_encoding", "font_metrics", "get_widths",
    "ImageWriter",
    "LTPage", "LTChar", "LTTextLineHorizontal", "LTTextLineVertical", "LTTextBoxHorizontal", "LTTextBoxVertical",
    "LTImage", "LTFigure", "LTRect", "LTLine", "LTCurve", "LTAnno", "TextConverter", "HTMLConverter",
    "XMLConverter", "HOCRConverter", "TagExtractor",
    "async_runtime_poc", "extract_pages_async", "extract_pages_async_from_document", "PyTableStream",
    "extract_tables_stream_from_document",
    "extract_text", "extract_text_from_path", "extract_pages", "extract_pages_from_path",
    "extract_pages_with_images", "extract_pages_with_images_from_path", "process_page", "process_pages",
    "extract_tables_from_document", "_extract_tables_core", "_extract_tables_from_page_objects", "repair_pdf",
    "mult_matrix", "translate_matrix", "apply_matrix_pt", "apply_matrix_rect", "format_int_alpha",
    "format_int_roman", "shorten_str", "reorder_text_for_output", "unpad_aes", "Plane",
]


def test_all_follows_the_registration_order():
    # Groups join as they are built, so the module may list only some of the
    # names; those it lists come in the initializer's order, and nothing else.
    names = list(_vantrel.__all__)
    assert [n for n in names if n not in REGISTRATION_ORDER] == []
    assert names == [n for n in REGISTRATION_ORDER if n in names]


def test_reimport_gives_the_same_module_and_registers_nothing_again():
    first = sys.modules["_vantrel"]
    names = list(first.__all__)
    del sys.modules["_vantrel"]
    try:
        again = importlib.import_module("_vantrel")
    finally:
        sys.modules["_vantrel"] = first
    assert again is first
    assert first.__all__ == names


def _subinterpreter_runner():
    try:
        import _testcapi

        if hasattr(_testcapi, "run_in_subinterp"):
            return _testcapi.run_in_subinterp
    except ImportError:
        pass
    try:
        import _xxsubinterpreters as interpreters
    except ImportError:
        return None

    def run(code):
        interp = interpreters.create()
        try:
            interpreters.run_string(interp, code)
        finally:
            interpreters.destroy(interp)

    return run


def test_second_interpreter_is_refused_while_the_first_keeps_working():
    run = _subinterpreter_runner()
    if run is None:
        pytest.skip("this interpreter offers no sub-interpreter test hook")
    r, w = os.pipe()
    code = (
        "import os, sys\n"
        f"sys.path[:] = {sys.path!r}\n"
        "try:\n"
        "    import _vantrel\n"
        "    result = 'imported'\n"
        "except ImportError as e:\n"
        "    result = 'ImportError: ' + str(e)\n"
        f"os.write({w}, result.encode())\n"
    )
    try:
        run(code)
    finally:
        os.close(w)
    with os.fdopen(r, "rb") as f:
        result = f.read().decode()
    assert result.startswith("ImportError:")
    assert "sub-interpreters" in result
    # The first interpreter's module is untouched and can still be imported.
    assert _vantrel.__version__ == "1.1.0"
    assert importlib.import_module("_vantrel") is _vantrel


def test_method_text_signatures_name_self_or_cls_first():
    # Every method of every registered class carries its text signature with
    # "$self" (or "$cls" for class methods) first: inspect then shows the
    # bound method without it, and the unbound one with self positional-only.
    import inspect

    checked = 0
    for name in dir(_vantrel):
        cls = getattr(_vantrel, name)
        if not isinstance(cls, type):
            continue
        for attr, member in vars(cls).items():
            if attr.startswith("__"):
                continue
            sig = getattr(member, "__text_signature__", None)
            if sig is None and isinstance(member, classmethod):
                sig = member.__func__.__text_signature__
            if sig is None:
                continue
            checked += 1
            assert sig.startswith(("($self", "($cls")), f"{name}.{attr}: {sig}"
    assert checked > 40
    import io

    parser = _vantrel.PSBaseParser(io.BytesIO(b"1"))
    assert str(inspect.signature(parser.nexttoken)) == "()"
    assert str(inspect.signature(parser.seek)) == "(pos)"
    assert str(inspect.signature(_vantrel.PDFDocument.from_path)) == "(path, password='', caching=True)"
