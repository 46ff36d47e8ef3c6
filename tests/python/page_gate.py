"""A gate inside the page pipeline, for tests that must see Python run while
page work is in progress: it holds one page run until the test lets it go,
so nothing after that page can finish meanwhile. Needs a build with test
hooks; tests that use it skip without them."""

import time

import pytest

import _vantrel as v

needs_gate = pytest.mark.skipif(not hasattr(v, "_hold_page_for_tests"), reason="needs a build with test hooks")

# Only against a hang: a working mechanism is released long before.
DEADLINE = 30.0


class PageGate:
    """Holds the next run of page `pageid` (any page with 0). If nobody
    releases it within DEADLINE seconds it lets go by itself and reports
    "timed out"."""

    def __init__(self, pageid=0):
        self.pageid = pageid

    def __enter__(self):
        v._hold_page_for_tests(self.pageid, DEADLINE)
        return self

    def __exit__(self, *exc):
        v._release_page_for_tests()

    @staticmethod
    def state():
        return v._page_gate_state_for_tests()

    def wait_holding(self):
        """Waits (letting other threads run) until the page is held or the
        gate let go by itself; returns the state then."""
        end = time.monotonic() + 2 * DEADLINE
        while self.state() == "armed" and time.monotonic() < end:
            time.sleep(0.001)
        return self.state()

    @staticmethod
    def release():
        """Lets the page go; "holding" when this call released a held page."""
        return v._release_page_for_tests()
