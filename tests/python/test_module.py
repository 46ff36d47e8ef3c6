import _vantrel


def test_version():
    assert _vantrel.__version__ == "1.1.0"
