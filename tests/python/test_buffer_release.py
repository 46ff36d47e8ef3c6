"""A shared input buffer whose last core holder is a pipeline thread is
released through the interpreter, also when the program exits right after
the call."""

import subprocess
import sys
import threading
import time

import pytest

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


@pytest.fixture
def no_new_thread_states():
    # Python 3.11 never gives a thread of ours a thread state (making one
    # there ends the process when memory runs out); this makes every version
    # behave so.
    v._refuse_thread_states_for_tests(True)
    yield
    v._refuse_thread_states_for_tests(False)


def test_a_buffer_dropped_where_no_thread_state_can_be_made_is_released_later(no_new_thread_states):
    data = text_pdf(["handed over"])
    before = sys.getrefcount(data)
    deferred, released = v._deferred_releases_for_tests()
    held_after_drop, _ = v._drop_input_on_thread_for_tests(data)
    assert held_after_drop
    assert v._deferred_releases_for_tests()[0] == deferred + 1
    # The interpreter's main thread (this one) releases it between bytecodes.
    deadline = time.monotonic() + 30
    while sys.getrefcount(data) != before and time.monotonic() < deadline:
        time.sleep(0.001)
    assert sys.getrefcount(data) == before
    assert v._deferred_releases_for_tests()[1] > released


def test_a_handed_over_release_is_done_by_the_next_shared_input(no_new_thread_states):
    # Without waiting for the interpreter's main thread: sharing another
    # input, which holds the GIL anyway, releases what was handed over.
    data = text_pdf(["handed over"])
    before = sys.getrefcount(data)
    held_after_drop, held_after_next = v._drop_input_on_thread_for_tests(data, text_pdf(["next"]))
    assert (held_after_drop, held_after_next) == (True, False)
    assert sys.getrefcount(data) == before


@pytest.mark.parametrize("where", ["calling thread", "other Python thread"])
def test_a_thread_with_a_thread_state_releases_at_once(no_new_thread_states, where):
    data = text_pdf(["at once"])
    doc = v.PDFDocument(data)
    deferred = v._deferred_releases_for_tests()[0]
    holding = sys.getrefcount(data)
    if where == "calling thread":
        del doc
    else:
        docs = [doc]
        del doc
        t = threading.Thread(target=docs.clear)
        t.start()
        t.join(timeout=60)
        assert not t.is_alive()
    assert sys.getrefcount(data) == holding - 1
    assert v._deferred_releases_for_tests()[0] == deferred
