"""Loads the thread-local test libraries (tests/tls) into a fresh process
after a thread has started, lets that thread call the module, and prints
what the thread then sees of the libraries' variables, as JSON:

    python tls_child.py mix call|nocall
    python tls_child.py values module-first|libraries-first
    python tls_child.py runtime
    python tls_child.py threads COUNT
    python tls_child.py values-unchecked
    LD_PRELOAD=loader_oom python tls_child.py oom new|old|after-read
    LD_PRELOAD=loader_oom python tls_child.py oom-probe
    LD_PRELOAD=loader_oom python tls_child.py locked-allocs
    python tls_child.py closure [PATH]

A process of its own, so that the thread is older than the libraries (and,
for libraries-first, than the module too)."""
import asyncio
import ctypes
import importlib
import json
import os
import struct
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


def values(order, libc_version=None):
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
    if libc_version is not None:
        v._thread_storage_libc_version_for_tests(libc_version)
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


# A one-page file with neither a cross-reference table nor startxref: opening
# it scans the whole file for object headers.
NO_XREF = SMALL[:SMALL.rindex(b"xref")]
# Not a PDF at all: every road throws inside the library before it raises.
NOT_PDF = b"%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 9 0 R >> endobj\n"


def oom(thread):
    """Every road of the module, on both files, from a calling thread on
    which the loader cannot allocate (loader_oom, preloaded): started after
    the import (new), before it (old), or one that read an intact file
    first (after-read). Each road's outcome: "result" or the exception's
    type name."""
    loader = ctypes.CDLL(libs.LOADER_OOM)
    steps = ("read", "roads") if thread == "after-read" else ("roads",)

    def step(name):
        return armed() if name == "roads" else v.extract_text(SMALL) and None

    def start():
        return OldThread(*(lambda n=n: step(n) for n in steps))

    t = start() if thread == "old" else None
    import memory_child  # imports the module

    v = importlib.import_module("_vantrel")
    v.PDFDocument(SMALL)  # the process's first claim, on the importing thread
    if t is None:
        t = start()

    def roads():
        out = {}
        for name, data in (("no xref", NO_XREF), ("not a pdf", NOT_PDF)):
            for road in memory_child.ROADS:
                loop = asyncio.new_event_loop()
                try:
                    memory_child.run_road(road, data, loop)
                    out[f"{name} {road}"] = "result"
                except Exception as e:  # noqa: B902 - the type is the outcome
                    out[f"{name} {road}"] = type(e).__name__
                finally:
                    loop.close()
        return out

    def armed():
        loader.loader_oom_arm(1)
        try:
            return roads()
        finally:
            loader.loader_oom_arm(0)

    for i in range(len(steps)):
        out = t.run(i)
    t.join()
    return {"roads": out, "unarmed": roads(), "refused": loader.loader_oom_refused() > 0}


def locked_allocs():
    """A thread's first call in, whose claim makes the runtime's block: how
    many blocks the claims made, and how many allocations the thread made
    while the loader's lock was held (loader_oom, preloaded, counts them)."""
    loader = ctypes.CDLL(libs.LOADER_OOM)
    loader.loader_oom_allocs_while_iterating.restype = ctypes.c_ulong
    v = importlib.import_module("_vantrel")
    v.PDFDocument(SMALL)

    def step():
        before = loader.loader_oom_allocs_while_iterating()
        v.PDFDocument(SMALL)
        return loader.loader_oom_allocs_while_iterating() - before

    before = v._thread_storage_claims_for_tests()
    t = OldThread(step)
    allocs = t.run(0)
    t.join()
    after = v._thread_storage_claims_for_tests()
    return {"made": after["made"] - before["made"], "allocations under the lock": allocs}


def oom_probe():
    """Shows that the preloaded library bites: an armed thread's first use
    of a late-loaded library's thread-local variable ends the process."""
    loader = ctypes.CDLL(libs.LOADER_OOM)
    value, path = libs.VALUES[0]
    lib = load(path, "value_addr")

    def step():
        loader.loader_oom_arm(1)
        return lib.value_addr()[0] == value

    t = OldThread(step)
    out = t.run(0)
    t.join()
    return {"read": out}


PT_TLS, PT_DYNAMIC, DT_NEEDED, DT_STRTAB, DT_SONAME = 7, 2, 1, 5, 14


class PhdrInfo(ctypes.Structure):  # struct dl_phdr_info
    _fields_ = [("addr", ctypes.c_size_t), ("name", ctypes.c_char_p), ("phdr", ctypes.c_void_p),
                ("phnum", ctypes.c_uint16), ("adds", ctypes.c_ulonglong), ("subs", ctypes.c_ulonglong),
                ("tls_modid", ctypes.c_size_t), ("tls_data", ctypes.c_void_p)]


class Phdr(ctypes.Structure):  # Elf64_Phdr
    _fields_ = [("type", ctypes.c_uint32), ("flags", ctypes.c_uint32), ("offset", ctypes.c_uint64),
                ("vaddr", ctypes.c_uint64), ("paddr", ctypes.c_uint64), ("filesz", ctypes.c_uint64),
                ("memsz", ctypes.c_uint64), ("align", ctypes.c_uint64)]


def loaded_objects():
    """The loaded objects as the loader lists them, seen from a thread that
    started just now: name, dependencies (by soname), soname, whether it has
    a thread-local block, and whether the thread has that block already
    (made with the thread, not on first use)."""
    libc = ctypes.CDLL(None)
    found = []
    callback_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(PhdrInfo), ctypes.c_size_t, ctypes.c_void_p)

    def visit(info_p, size, data):
        info = info_p.contents
        phdrs = ctypes.cast(info.phdr, ctypes.POINTER(Phdr))
        found.append({"name": (info.name or b"").decode(),
                      "tls": any(phdrs[i].type == PT_TLS for i in range(info.phnum)),
                      "with thread": info.tls_data is not None})
        return 0

    callback = callback_type(visit)
    libc.dl_iterate_phdr.argtypes = [callback_type, ctypes.c_void_p]
    out = []
    t = threading.Thread(target=lambda: out.append(libc.dl_iterate_phdr(callback, None)))
    t.start()
    t.join()
    for o in found:
        o["needed"], o["soname"] = dynamic_names(o["name"])
    return found


def dynamic_names(path):
    """The DT_NEEDED names and the DT_SONAME of the ELF file at `path`, read
    from the file (objects without one, as the program itself, have none)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return [], None
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:  # 64-bit, little-endian only
        return [], None
    phoff, = struct.unpack_from("<Q", data, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", data, 0x36)
    loads, dynamic = [], None
    for i in range(phnum):
        p_type, _, offset, vaddr, _, filesz = struct.unpack_from("<IIQQQQ", data, phoff + i * phentsize)
        if p_type == 1:  # PT_LOAD
            loads.append((vaddr, offset, filesz))
        elif p_type == PT_DYNAMIC:
            dynamic = (offset, filesz)
    if dynamic is None:
        return [], None

    def file_offset(vaddr):
        return next(off + vaddr - va for va, off, size in loads if va <= vaddr < va + size)

    entries = []
    for at in range(dynamic[0], dynamic[0] + dynamic[1], 16):
        tag, val = struct.unpack_from("<qQ", data, at)
        if tag == 0:
            break
        entries.append((tag, val))
    strtab = file_offset(next(val for tag, val in entries if tag == DT_STRTAB))

    def string(at):
        return data[strtab + at:data.index(b"\0", strtab + at)].decode()

    needed = [string(val) for tag, val in entries if tag == DT_NEEDED]
    soname = next((string(val) for tag, val in entries if tag == DT_SONAME), None)
    return needed, soname


def runtime_library():
    """The file that holds the C++ runtime's function every throw reaches,
    found as the claim finds it."""

    class DlInfo(ctypes.Structure):
        _fields_ = [("fname", ctypes.c_char_p), ("fbase", ctypes.c_void_p), ("sname", ctypes.c_char_p),
                    ("saddr", ctypes.c_void_p)]

    libc = ctypes.CDLL(None)
    runtime = ctypes.CDLL("libstdc++.so.6")
    info = DlInfo()
    assert libc.dladdr(ctypes.cast(runtime.__cxa_get_globals, ctypes.c_void_p), ctypes.byref(info))
    return os.path.realpath(info.fname.decode())


def closure(path):
    """The libraries in the loaded dependency closure of `path` (the module,
    unless given) whose thread-local block a thread gets on first use and
    the claim does not make: the runtime's is the claim's; blocks made with
    the thread (the C library's own) need no claim."""
    if path is None:
        path = importlib.import_module("_vantrel").__file__
    else:
        ctypes.CDLL(path)
    objects = loaded_objects()
    by_soname = {o["soname"]: o for o in objects if o["soname"]}
    by_path = {os.path.realpath(o["name"]): o for o in objects if o["name"]}
    runtime = runtime_library()
    seen, todo, found, with_thread = set(), [by_path[os.path.realpath(path)]], [], []
    while todo:
        o = todo.pop()
        key = os.path.realpath(o["name"])
        if key in seen:
            continue
        seen.add(key)
        todo.extend(by_soname[n] for n in o["needed"] if n in by_soname)
        if o["tls"] and o["with thread"]:
            with_thread.append(os.path.basename(o["name"]))
        elif o["tls"] and key != runtime:
            found.append(os.path.basename(o["name"]))
    return {"closure": len(seen), "uncovered": sorted(found), "made with the thread": sorted(with_thread),
            "runtime in closure": runtime in seen}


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
    elif mode == "values-unchecked":
        out = values("module-first", libc_version="2.99")
    elif mode == "oom":
        out = oom(sys.argv[2])
    elif mode == "locked-allocs":
        out = locked_allocs()
    elif mode == "oom-probe":
        out = oom_probe()
    elif mode == "closure":
        out = closure(sys.argv[2] if len(sys.argv) > 2 else None)
    else:
        raise SystemExit("unknown mode " + mode)
    print(json.dumps(out))


if __name__ == "__main__":
    main()
