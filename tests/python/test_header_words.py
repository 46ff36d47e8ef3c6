"""Words of an object header ("N G obj", "endobj N G obj") where no object
begins (tools/gen_header_words.py): in a page's or the catalog's string of a
file read by the object scan, and in a string or a comment of stream data
whose /Length is off. Each file reads, on every road, as its intact twin
does and as the referees named read it. And lengths that land in one long
run of blanks cost about what lengths landing on a comment line cost."""
import pytest

import _vantrel as v
import pdfbuild  # noqa: F401  (puts the tools on the path)
from gen_header_words import HEADER_WORDS
from limited_child import run_limited_python
from test_damaged_recovery import assert_reads_as_twin
from test_misread_files import referee_text
from test_stream_ends import page_words

DEADLINE = 60  # against a hang only


@pytest.mark.parametrize("name", HEADER_WORDS)
def test_reads_as_its_intact_twin_on_every_road(tmp_path, name):
    make, make_twin, _, text = HEADER_WORDS[name]
    data, twin = make(), make_twin()
    assert data != twin
    assert v.extract_text(data) == text
    assert_reads_as_twin(data, twin, tmp_path)


@pytest.mark.parametrize("name, referee", [(name, referee) for name, case in HEADER_WORDS.items()
                                           for referee in case[2]])
def test_the_referees_read_it_so(tmp_path, name, referee):
    make, _, _, text = HEADER_WORDS[name]
    assert page_words(referee_text(referee, make(), tmp_path)) == page_words(text)


BLANK_RUN = """
import _vantrel as v
import pdfbuild
from gen_header_words import blank_run
data = blank_run(8000, 64 << 20)
print(v.extract_text(data).count("Hello"))
"""


def test_lengths_landing_in_one_long_run_of_blanks_cost_what_the_file_holds():
    # 8,000 streams whose /Length lands in the middle of one 64 MiB run of
    # blanks: each looks at no more of the run than a length a little off
    # reaches. On one CPU it ends well under the deadline (only against a
    # hang); reading the run back from each length took minutes.
    done = run_limited_python(BLANK_RUN, 2048, cpus=1, timeout=DEADLINE)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["8000"]
