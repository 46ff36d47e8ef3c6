"""The asynchronous page stream on asyncio: order, the end and errors,
cancellation without lost or doubled pages, closing, several streams on
one loop, a responsive loop, and no thread or descriptor left behind."""

import asyncio
import gc
import inspect
import os
import time

import pytest

import _vantrel as v
from layoutpdf import text_pages_pdf
from page_gate import DEADLINE, PageGate, needs_gate


def dense_content(i):
    """A page with some layout work: 40 lines of text."""
    ops = [b"BT /F1 10 Tf"]
    for line in range(40):
        ops.append(b"1 0 0 1 40 %d Tm (Page %d line %d with a few more words on it) Tj" % (760 - 18 * line, i, line))
    ops.append(b"ET")
    return b"\n".join(ops)


SMALL = text_pages_pdf(6)
BROKEN = text_pages_pdf(6, unreadable={3})
MANY = text_pages_pdf(300)


def page_key(page):
    items = []
    for item in page:
        text = item.get_text() if hasattr(item, "get_text") else None
        items.append((type(item).__name__, tuple(item.bbox), text))
    return (page.pageid, tuple(page.bbox), tuple(items))


async def drain(s):
    return [page async for page in s]


def threads_since(before):
    """A counter of the threads alive now that were not in `before` (a set
    of thread ids). Threads of earlier tests may still be winding down, so
    a stream's own threads are told apart by id, not by the count."""
    return lambda: len(set(os.listdir("/proc/self/task")) - before)


def fd_count():
    return len(os.listdir("/proc/self/fd"))


def settle(counter, limit, timeout=DEADLINE):
    """Waits until counter() <= limit (threads and descriptors go away a
    little after the stream ends); returns the last value."""
    deadline = time.monotonic() + timeout
    n = counter()
    while n > limit and time.monotonic() < deadline:
        time.sleep(0.01)
        n = counter()
    return n


def wait_queued(s, count):
    """Waits until `count` page results wait in the stream, untaken (the
    workers may be slower than this thread; only a hang is an error)."""
    deadline = time.monotonic() + DEADLINE
    while v._async_stream_queued_for_tests(s) < count:
        assert time.monotonic() < deadline, "the stream's workers made no progress"
        time.sleep(0.001)


def test_registration_signatures_and_class():
    names = list(v.__all__)
    i = names.index("async_runtime_poc")
    assert names[i:i + 3] == ["async_runtime_poc", "extract_pages_async", "extract_pages_async_from_document"]
    assert str(inspect.signature(v.extract_pages_async)) == (
        "(data, password='', page_numbers=None, maxpages=0, caching=True, laparams=None)")
    assert v.extract_pages_async.__doc__ == "Extract pages asynchronously from PDF bytes."
    assert str(inspect.signature(v.extract_pages_async_from_document)) == (
        "(doc, page_numbers=None, maxpages=0, caching=True, laparams=None)")
    assert v.extract_pages_async_from_document.__doc__ == (
        "Extract pages asynchronously from an existing PDFDocument.")
    assert str(inspect.signature(v.async_runtime_poc)) == "()"

    s = v.extract_pages_async(SMALL)
    cls = type(s)
    assert cls.__name__ == "AsyncPageStream" and cls.__module__ == "_vantrel"
    assert not hasattr(v, "AsyncPageStream")
    assert cls.__doc__ is None
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    assert not hasattr(s, "__dict__")
    assert s.__aiter__() is s


def test_argument_and_start_errors():
    # Refused as the document opener refuses it.
    with pytest.raises(ValueError, match="^Failed to parse PDF: "):
        v.extract_pages_async(b"not a pdf at all")
    with pytest.raises(TypeError, match="^argument 'password': "):
        v.extract_pages_async(SMALL, password=1)
    with pytest.raises(TypeError, match="^argument 'page_numbers': "):
        v.extract_pages_async(SMALL, page_numbers="12")
    with pytest.raises(OverflowError):
        v.extract_pages_async(SMALL, maxpages=-1)
    with pytest.raises(TypeError, match="^argument 'laparams': "):
        v.extract_pages_async(SMALL, laparams=3)
    with pytest.raises(TypeError, match="^argument 'doc': "):
        v.extract_pages_async_from_document(SMALL)
    with pytest.raises(TypeError):
        v.extract_pages_async_from_document(v.PDFDocument(SMALL), password="")
    with pytest.raises(TypeError):
        v.extract_pages_async(1)


def test_no_running_loop():
    s = v.extract_pages_async(SMALL)
    for call in (s.__anext__, s.aclose, v.async_runtime_poc):
        with pytest.raises(RuntimeError, match="no running event loop"):
            call()


@pytest.mark.asyncio
async def test_pages_in_order_equal_extract_pages():
    assert await v.async_runtime_poc() == 42
    expected = [page_key(p) for p in v.extract_pages(MANY)]
    got = [page_key(p) for p in await drain(v.extract_pages_async(MANY))]
    assert got == expected
    # Selections, layout parameters, and the open-document form.
    lp = v.LAParams(char_margin=1.0)
    assert [page_key(p) for p in await drain(v.extract_pages_async(SMALL, page_numbers=[2, 0], laparams=lp))] == [
        page_key(p) for p in v.extract_pages(SMALL, page_numbers=[2, 0], laparams=lp)]
    assert [p.pageid for p in await drain(v.extract_pages_async(SMALL, page_numbers=[2, 0]))] == [1, 3]
    assert [p.pageid for p in await drain(v.extract_pages_async(SMALL, maxpages=2))] == [1, 2]
    doc = v.PDFDocument(SMALL)
    assert [page_key(p) for p in await drain(v.extract_pages_async_from_document(doc))] == [
        page_key(p) for p in v.process_pages(doc)]
    # Any byte buffer will do.
    assert len(await drain(v.extract_pages_async(bytearray(SMALL)))) == 6


@pytest.mark.asyncio
async def test_end_and_empty_selections():
    for s in (v.extract_pages_async(SMALL, page_numbers=[]), v.extract_pages_async(SMALL, page_numbers=[99]),
              v.extract_pages_async(text_pages_pdf(0))):
        for _ in range(2):
            with pytest.raises(StopAsyncIteration):
                await s.__anext__()
    s = v.extract_pages_async(SMALL)
    assert len(await drain(s)) == 6
    with pytest.raises(StopAsyncIteration):
        await s.__anext__()
    # An awaitable is awaited once.
    s = v.extract_pages_async(SMALL)
    step = s.__anext__()
    assert (await step).pageid == 1
    with pytest.raises(RuntimeError, match="already awaited"):
        await step


@pytest.mark.asyncio
async def test_error_page_in_the_middle():
    s = v.extract_pages_async(BROKEN)
    got = []
    with pytest.raises(ValueError, match="^Failed to extract pages: PDF syntax error: test fault$"):
        async for page in s:
            got.append(page.pageid)
    assert got == [1, 2, 3]
    for _ in range(2):
        with pytest.raises(StopAsyncIteration):
            await s.__anext__()
    # Pages after it, selected alone, are fine.
    assert [p.pageid for p in await drain(v.extract_pages_async(BROKEN, page_numbers=[5, 4]))] == [5, 6]


@needs_gate
@pytest.mark.asyncio
@pytest.mark.parametrize("turns", range(5))
async def test_cancelled_await_leaves_its_page_to_the_next(turns):
    # The await is cancelled at different moments: still waiting, woken but
    # not yet resumed, or (possibly) already done.
    s = v.extract_pages_async(SMALL)
    first = asyncio.ensure_future(s.__anext__())
    await asyncio.sleep(0)
    wait_queued(s, 1)  # the first page is there; the loop has not looked yet
    for _ in range(turns):
        await asyncio.sleep(0)
    first.cancel()
    pages = []
    try:
        pages.append(await first)
    except asyncio.CancelledError:
        pass
    pages += await drain(s)
    assert [p.pageid for p in pages] == [1, 2, 3, 4, 5, 6]


@pytest.mark.asyncio
async def test_timeouts_and_concurrent_awaits_lose_nothing():
    # Many short waits that time out, against a stream whose pages come slowly.
    s = v.extract_pages_async(text_pages_pdf(40, content=dense_content))
    pages, timeouts = [], 0
    while True:
        try:
            pages.append(await asyncio.wait_for(s.__anext__(), 0.0005))
        except asyncio.TimeoutError:
            timeouts += 1
        except StopAsyncIteration:
            break
    assert [p.pageid for p in pages] == list(range(1, 41))

    # Concurrent awaits of one stream are served first in, first out.
    s = v.extract_pages_async(SMALL)
    tasks = [asyncio.ensure_future(s.__anext__()) for _ in range(4)]
    tasks[1].cancel()
    results = await asyncio.gather(*tasks, return_exceptions=True)
    assert isinstance(results[1], asyncio.CancelledError)
    assert [r.pageid for i, r in enumerate(results) if i != 1] == [1, 2, 3]
    assert [p.pageid for p in await drain(s)] == [4, 5, 6]

    # More awaits than pages: the surplus ones see the end.
    s = v.extract_pages_async(SMALL, page_numbers=[0, 1])
    results = await asyncio.gather(*[s.__anext__() for _ in range(4)], return_exceptions=True)
    assert [r.pageid for r in results[:2]] == [1, 2]
    assert all(isinstance(r, StopAsyncIteration) for r in results[2:])


@needs_gate
@pytest.mark.asyncio
async def test_aclose_mid_stream_releases_blocked_workers():
    before = set(os.listdir("/proc/self/task"))
    started = threads_since(before)
    s = v.extract_pages_async(MANY)
    assert (await s.__anext__()).pageid == 1
    # The stream's channel fills up; with more pages to come than it holds,
    # the thread feeding it is now blocked in a send, or about to be.
    wait_queued(s, 50)
    assert started() > 0
    pending = asyncio.ensure_future(s.__anext__())
    closing = s.aclose()  # effective at once, awaited or not
    with pytest.raises(StopAsyncIteration):
        await s.__anext__()
    assert await closing is None
    with pytest.raises(StopAsyncIteration):
        await pending
    assert settle(started, 0) == 0
    assert await s.aclose() is None

    # Closing a stream that was never awaited, without awaiting the close.
    before = set(os.listdir("/proc/self/task"))
    started = threads_since(before)
    s = v.extract_pages_async(MANY)
    s.aclose()
    with pytest.raises(StopAsyncIteration):
        await s.__anext__()
    assert settle(started, 0) == 0


@pytest.mark.asyncio
async def test_two_streams_on_one_loop():
    a = v.extract_pages_async(MANY, page_numbers=list(range(0, 300, 2)))
    b = v.extract_pages_async(BROKEN)

    async def collect(s):
        out = []
        try:
            async for page in s:
                out.append(page.pageid)
                await asyncio.sleep(0)
        except ValueError as e:
            out.append(str(e))
        return out

    ra, rb = await asyncio.gather(collect(a), collect(b))
    assert ra == list(range(1, 301, 2))
    assert rb == [1, 2, 3, "Failed to extract pages: PDF syntax error: test fault"]


@needs_gate
@pytest.mark.asyncio
async def test_the_loop_stays_responsive():
    # A page held inside the pipeline is let go only by a task of this loop:
    # the extraction can end in time only if the loop kept running callbacks
    # while it waited for pages. A loop blocked in the wait would leave the
    # page held until the gate gives up ("timed out").
    data = text_pages_pdf(40, content=dense_content)
    found = []
    with PageGate() as gate:
        async def let_go():
            while gate.state() == "armed":
                await asyncio.sleep(0.001)
            found.append(gate.release())

        releaser = asyncio.ensure_future(let_go())
        pages = await drain(v.extract_pages_async(data))
        await releaser
    assert found == ["holding"]
    assert [p.pageid for p in pages] == list(range(1, 41))


def test_a_stream_is_bound_to_its_first_loop():
    s = v.extract_pages_async(SMALL)

    async def first():
        return (await s.__anext__()).pageid

    assert asyncio.run(first()) == 1

    async def second():
        with pytest.raises(RuntimeError, match="^AsyncPageStream is bound to a different event loop$"):
            s.__anext__()
        # Closing works from anywhere.
        assert await s.aclose() is None

    asyncio.run(second())


def test_no_thread_or_descriptor_leak_after_many_streams():
    data = text_pages_pdf(3)
    gc.collect()
    started, fds = threads_since(set(os.listdir("/proc/self/task"))), fd_count()

    async def run():
        for i in range(1000):
            s = v.extract_pages_async(data)
            kind = i % 4
            if kind == 0:
                assert len(await drain(s)) == 3
            elif kind == 1:
                await s.__anext__()
                await s.aclose()
            elif kind == 2:
                step = asyncio.ensure_future(s.__anext__())
                await asyncio.sleep(0)
                step.cancel()
                try:
                    await step
                except asyncio.CancelledError:
                    pass
            # kind 3: dropped before the first await
            del s

    asyncio.run(run())
    gc.collect()
    assert settle(started, 0) == 0
    assert settle(fd_count, fds) <= fds


@needs_gate
def test_aclose_from_another_loop_wakes_the_waiters_of_the_bound_one():
    import threading

    data = text_pages_pdf(3)
    waiting = threading.Event()
    received = []
    with PageGate(pageid=12) as gate:  # the second page (object 12) is held until the end
        s = v.extract_pages_async(data)

        async def consumer():
            received.append((await s.__anext__()).pageid)
            step = asyncio.ensure_future(s.__anext__())  # waits for the held page
            await asyncio.sleep(0)
            waiting.set()
            try:
                received.append((await step).pageid)
            except StopAsyncIteration:
                received.append("end")

        t = threading.Thread(target=lambda: asyncio.run(consumer()))
        t.start()
        assert waiting.wait(DEADLINE)
        assert gate.wait_holding() == "holding"

        async def closer():
            assert await s.aclose() is None

        asyncio.run(closer())
        t.join(DEADLINE)
        assert not t.is_alive()
        # The waiting await ended while its page was still held: at once,
        # without the page being made.
        assert gate.state() == "holding"
    assert received == [1, "end"]
