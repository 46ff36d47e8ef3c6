"""Where the tests find the sample PDFs: ../shared/corpus beside the checkout,
or the directory named by VANTREL_CORPUS_DIR. The corpus is not part of the
repository; every test that reads it skips, naming what it misses, when it
is absent, so a run without it says how much it left out."""
import os
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = pathlib.Path(os.environ.get("VANTREL_CORPUS_DIR") or ROOT / ".." / "shared" / "corpus").resolve()
FILES = sorted(CORPUS.rglob("*.pdf")) if CORPUS.is_dir() else []


def missing(path=CORPUS):
    """The skip reason for a test that needs `path`, a part of the corpus."""
    if not CORPUS.is_dir():
        return f"needs the sample corpus (../shared/corpus beside the checkout); {CORPUS} is absent"
    return f"needs {path.relative_to(CORPUS)} of the sample corpus at {CORPUS}; it is absent"


def require(path=CORPUS):
    """`path` when it exists; else the calling test skips, naming it."""
    if not path.exists():
        pytest.skip(missing(path))
    return path


def needs(path=CORPUS):
    """A mark that skips the test when `path` is absent."""
    return pytest.mark.skipif(not path.exists(), reason=missing(path))


def params(values, where=CORPUS):
    """`values` for pytest.mark.parametrize, taken from `where` in the corpus;
    when there are none, one case that skips naming what is missing, instead
    of pytest's unnamed empty parameter set."""
    values = list(values)
    if values:
        return values
    return [pytest.param(None, marks=pytest.mark.skip(reason=missing(where)), id="no-corpus")]


def name(path):
    """A corpus file's name relative to the corpus, as test ids show it."""
    return str(path.relative_to(CORPUS))
