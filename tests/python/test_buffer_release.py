"""A shared input buffer whose last core holder is a pipeline thread is
released through the interpreter, also when the program exits right after
the call."""

import subprocess
import sys
import time

import _vantrel as v
from layoutpdf import text_pdf

EXIT_RIGHT_AFTER = """
import _vantrel as v
data = {data!r}
v.extract_pages(data)
v.extract_pages(data)
"""


def test_exit_right_after_page_extraction_does_not_abort():
    # The pipeline's producer may drop the document while the interpreter
    # finalises; attaching then used to abort the process.
    script = EXIT_RIGHT_AFTER.format(data=text_pdf(["exit"]))
    for _ in range(12):
        done = subprocess.run([sys.executable, "-c", script], capture_output=True, timeout=60)
        assert done.returncode == 0, done.stderr.decode(errors="replace")


def test_shared_buffer_is_released_after_the_call():
    data = text_pdf(["released"])
    before = sys.getrefcount(data)
    pages = v.extract_pages(data)
    assert len(pages) == 1
    # The release runs on this thread between bytecodes, once the pipeline's
    # threads have let go.
    deadline = time.monotonic() + 30
    while sys.getrefcount(data) != before and time.monotonic() < deadline:
        time.sleep(0.001)
    assert sys.getrefcount(data) == before
