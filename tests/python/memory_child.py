"""Runs roads of the module in a child process whose address space is held
to its own size plus some MiB, from one or more calling threads at once:

    python memory_child.py ROADS PATH EXTRA_MIB THREADS

ROADS is a comma-separated list run in turn by every calling thread. The
first calling thread is the main one, which imported the module; the others
are Python threads started before the limit, which meet the module first
under it. Prints "result" when every thread finished, "MemoryError" when
some ran out of memory and the others finished, and exits 0; any other
outcome of a thread is printed and exits 3. A crash shows as the exit
status itself."""
import asyncio
import resource
import sys
import threading

import _vantrel as v

BOX = (0.0, 0.0, 612.0, 792.0)
GEOMETRY = {"page_bbox": BOX, "mediabox": BOX, "initial_doctop": 0.0, "force_crop": False}


def walk(page):
    stack = [page]
    while stack:
        item = stack.pop()
        try:
            stack.extend(item)
        except TypeError:
            pass


async def drain(data):
    async for page in v.extract_pages_async(data):
        walk(page)


def geometries(doc):
    return [GEOMETRY] * len(doc.page_mediaboxes())


def run_road(road, data, loop):
    if road == "text":
        v.extract_text(data)
    elif road == "pages":
        for page in v.extract_pages(data):
            walk(page)
    elif road == "process_pages":
        for page in v.process_pages(v.PDFDocument(data)):
            walk(page)
    elif road == "tables":
        doc = v.PDFDocument(data)
        v.extract_tables_from_document(doc, geometries(doc))
    elif road == "table_stream":
        doc = v.PDFDocument(data)
        for _ in v.extract_tables_stream_from_document(doc, geometries(doc)):
            pass
    elif road == "async":
        loop.run_until_complete(drain(data))
    else:
        raise AssertionError("unknown road " + road)


ROADS = ("text", "pages", "process_pages", "tables", "table_stream", "async")


def main():
    roads, path, extra_mib, threads = sys.argv[1].split(","), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    data = open(path, "rb").read()
    outcomes = [None] * threads
    # Held until the limit is set; waiting on a plain lock allocates nothing.
    gate = threading.Lock()
    gate.acquire()

    def call(i, loop):
        with gate:
            pass
        try:
            for road in roads:
                run_road(road, data, loop)
            outcomes[i] = "result"
        except MemoryError:
            outcomes[i] = "MemoryError"
        except BaseException as e:  # noqa: B902 - every other outcome is reported
            outcomes[i] = e

    # Made before the limit: the loop's own set-up is not under test.
    loops = [asyncio.new_event_loop() if "async" in roads else None for _ in range(threads)]
    others = [threading.Thread(target=call, args=(i, loops[i])) for i in range(1, threads)]
    for t in others:
        t.start()
    # The limit counts from what the process holds now, its threads' stacks
    # included; only the soft limit moves, so that reporting has room again.
    size = int(next(line for line in open("/proc/self/status") if line.startswith("VmSize")).split()[1]) << 10
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    limit = size + (extra_mib << 20)
    if hard != resource.RLIM_INFINITY:
        limit = min(limit, hard)
    resource.setrlimit(resource.RLIMIT_AS, (limit, hard))
    gate.release()
    call(0, loops[0])
    for t in others:
        t.join()
    resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
    unexpected = [o for o in outcomes if o not in ("result", "MemoryError")]
    if unexpected:
        print(repr(unexpected))
        sys.exit(3)
    print("MemoryError" if "MemoryError" in outcomes else "result")


if __name__ == "__main__":
    main()
