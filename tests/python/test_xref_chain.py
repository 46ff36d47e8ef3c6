"""Cross-reference sections of a /Prev chain together (tools/gen_xref_chain.py).

A file of a few hundred kilobytes can chain 40 compressed cross-reference
streams of 4,000,000 rows each: held as they are listed, they took 4.9 GB.
Every section lists numbers of its own, or all list the same numbers, alike
or at other places; each road reads the page under an address-space limit
that holding every section's entries would pass many times over, on one CPU
and on eight, and within a deadline against a hang only.

A sound chain of updates (tables and streams, some listing every object
again) reads as its one-section twin does on every road: the newest
section wins."""
import pathlib
import shutil
import subprocess
import sys

import pytest

from every_road import roads
from limited_child import run_limited_python

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

import gen_xref_chain as chains  # noqa: E402
from pdfwriter import generated_files  # noqa: E402

LIMIT_MIB = 2048
DEADLINE = 120  # seconds, against a hang only: each road takes a second or two

CHECKS = {
    "extract_text": "assert v.extract_text(DATA).split() == ['Hello'], v.extract_text(DATA)[:200]",
    "extract_pages": "assert len(v.extract_pages(DATA)) == 1",
}


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    return generated_files(tmp_path_factory.mktemp("xref_chain"), chains.GENERATORS)


@pytest.mark.parametrize("cpus", [1, 8])
@pytest.mark.parametrize("name", [fn.__name__ for fn in chains.GENERATORS])
@pytest.mark.parametrize("road", sorted(CHECKS))
def test_a_long_chain_reads_its_page_in_bounded_memory(files, name, road, cpus):
    code = "import _vantrel as v\nDATA = open(%r, 'rb').read()\n%s" % (str(files[name]), CHECKS[road])
    proc = run_limited_python(code, LIMIT_MIB, cpus, DEADLINE)
    assert proc.returncode == 0, proc.stderr[-2000:]


def test_the_newest_section_wins_on_every_road(tmp_path):
    chain, twin = chains.sound_chain(), chains.sound_chain_twin()
    got, want = roads(chain, tmp_path / "a"), roads(twin, tmp_path / "b")
    assert got == want
    assert want["text"].split() == [b"Newest"]
    if shutil.which("pdftotext"):
        path = tmp_path / "chain.pdf"
        path.write_bytes(chain)
        assert subprocess.run(["pdftotext", str(path), "-"], capture_output=True, check=True).stdout.split() == [
            b"Newest"]
