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
