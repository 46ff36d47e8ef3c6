"""Loads the thread-local test libraries (tests/tls) into a fresh process
after a thread has started, lets that thread call the module, and prints
what the thread then sees of the libraries' variables, as JSON:

    python tls_child.py mix call|nocall
    python tls_child.py values module-first|libraries-first
    python tls_child.py runtime
    python tls_child.py threads COUNT

A process of its own, so that the thread is older than the libraries (and,
for libraries-first, than the module too)."""
import ctypes
import importlib
import json
import sys
import threading

import _vantrel_tls_libs as libs
from layoutpdf import page_pdf

SMALL = page_pdf(b"BT /F1 12 Tf 72 720 Td (Hello) Tj ET")


def load(path, *functions, restype=ctypes.POINTER(ctypes.c_int)):
    lib = ctypes.CDLL(path)
    for name in functions:
        getattr(lib, name).restype = restype
    return lib


def address(p):
    return ctypes.cast(p, ctypes.c_void_p).value


class OldThread:
    """A thread started now that runs `steps` in turn, each when let go."""

    def __init__(self, *steps):
        self.steps = steps
        self.gates = [threading.Event() for _ in steps]
        self.done = [threading.Event() for _ in steps]
        self.results = [None] * len(steps)
        self.thread = threading.Thread(target=self._run)
        self.thread.start()

    def _run(self):
        for i, step in enumerate(self.steps):
            self.gates[i].wait()
            try:
                self.results[i] = step()
            except BaseException as e:  # noqa: B902 - reported to the parent
                self.results[i] = repr(e)
            self.done[i].set()

    def run(self, i):
        self.gates[i].set()
        self.done[i].wait()
        return self.results[i]

    def join(self):
        self.thread.join()


def mix(call):
    v = importlib.import_module("_vantrel")

    def step():
        if call:
            v.extract_text(SMALL)
        ie, gd = m.ie_addr(), u.gd_addr()
        ie[0] = 99
        return {"same": address(ie) == address(gd), "read": gd[0]}

    t = OldThread(step)
    m = load(libs.MIX, "ie_addr")
    u = load(libs.USER, "gd_addr")
    out = t.run(0)
    t.join()
    return out


def values(order):
    v = importlib.import_module("_vantrel") if order == "module-first" else None
    loaded = []

    def step():
        v.PDFDocument(SMALL)
        seen, addresses = [], set()
        for value, lib in loaded:
            p = lib.value_addr()
            seen.append(p[0] == value)
            p[0] = value + 1000
            seen.append(lib.value_addr()[0] == value + 1000)
            addresses.add(address(p))
        return {"own values": all(seen), "distinct": len(addresses) == len(loaded)}

    t = OldThread(step)
    loaded = [(value, load(path, "value_addr")) for value, path in libs.VALUES]
    if v is None:
        v = importlib.import_module("_vantrel")
        v.PDFDocument(SMALL)
    # Counted over the process: this thread's calls in are claimed already.
    before = v._thread_storage_claims_for_tests()
    out = t.run(0)
    after = v._thread_storage_claims_for_tests()
    t.join()
    out["claim"] = {k: after[k] - before[k] for k in after}
    return out


def runtime():
    v = importlib.import_module("_vantrel")
    v.PDFDocument(SMALL)
    lib = None

    def agree():
        return address(lib.runtime_ie_addr()) == address(lib.runtime_gd_addr())

    t = OldThread(lambda: v.PDFDocument(SMALL) and None, agree)
    t.run(0)
    try:
        lib = load(libs.RUNTIME, "runtime_ie_addr", "runtime_gd_addr", restype=ctypes.c_void_p)
    except OSError:
        t.gates[1].set()
        t.join()
        return {"loaded": False}
    out = {"loaded": True, "main agrees": agree(), "thread agrees": t.run(1)}
    t.join()
    return out


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


def memory():
    libc = ctypes.CDLL(None)
    libc.mallinfo2.restype = MallInfo2
    info = libc.mallinfo2()
    with open("/proc/self/statm") as f:
        resident = int(f.read().split()[1]) * 4096
    return {"in use": info.uordblks + info.hblkhd, "resident": resident}


def threads(count):
    v = importlib.import_module("_vantrel")

    def run(n):
        # A few at a time, as a thread pool that keeps replacing its threads.
        for start in range(0, n, 8):
            batch = [threading.Thread(target=v.PDFDocument, args=(SMALL,)) for _ in range(min(8, n - start))]
            for t in batch:
                t.start()
            for t in batch:
                t.join()

    run(200)  # the C library's and the interpreter's caches settle
    before = memory()
    run(count)
    after = memory()
    return {k: after[k] - before[k] for k in before}


def main():
    mode = sys.argv[1]
    if mode == "mix":
        out = mix(sys.argv[2] == "call")
    elif mode == "values":
        out = values(sys.argv[2])
    elif mode == "runtime":
        out = runtime()
    elif mode == "threads":
        out = threads(int(sys.argv[2]))
    else:
        raise SystemExit("unknown mode " + mode)
    print(json.dumps(out))


if __name__ == "__main__":
    main()
