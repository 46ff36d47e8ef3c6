"""A call into the module leaves other libraries' thread-local variables
where their libraries put them, on a thread older than the libraries (and
older than the module): the module sets up no thread-local storage but the
C++ runtime's, never in the static area and never in another module's
entry of the loader's table. Each case runs in a child (tls_child.py) that
loads small C libraries (tests/tls) after its thread started."""
import json
import os
import pathlib
import platform
import struct
import subprocess
import sys

import pytest

import _vantrel as v

pytestmark = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="the C library's thread storage")
libs = pytest.importorskip("_vantrel_tls_libs", reason="needs the test build's thread-local libraries")

CHILD = pathlib.Path(__file__).with_name("tls_child.py")
# The release the claim writes the C library's table on (Debian 12's).
CHECKED_LIBC = os.confstr("CS_GNU_LIBC_VERSION") == "glibc 2.36" and platform.machine() in ("x86_64", "aarch64")
# Only catches a hang: a child's time depends on the machine, never its verdict.
HANG_DEADLINE = 600


def run_child(*args, preload=None, fresh_stacks=False):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    if preload:
        env["LD_PRELOAD"] = preload
    if fresh_stacks:
        # The C library keeps the stacks of threads that ended and hands one
        # to the next thread started, with the storage the loader made for it
        # then: whether a thread start asks the loader for memory would
        # depend on whether an earlier thread had finished ending, which is
        # up to the scheduler (on one CPU it nearly always has). With no
        # stacks kept, every thread start asks.
        tunables = [t for t in env.get("GLIBC_TUNABLES", "").split(":") if t]
        env["GLIBC_TUNABLES"] = ":".join(tunables + ["glibc.pthread.stack_cache_size=0"])
    return subprocess.run([sys.executable, str(CHILD), *map(str, args)], env=env, capture_output=True, text=True,
                          timeout=HANG_DEADLINE)


def child(*args, preload=None, fresh_stacks=False):
    proc = run_child(*args, preload=preload, fresh_stacks=fresh_stacks)
    assert proc.returncode == 0, (proc.returncode, proc.stderr[-2000:])
    return json.loads(proc.stdout.strip().splitlines()[-1])


@pytest.mark.parametrize("call", ["nocall", "call"])
def test_a_static_area_variable_keeps_one_address_after_a_call(call):
    # A thread started before a library whose variable lives in the static
    # area (initial-exec) and one naming it through the loader's table
    # (general-dynamic): after the thread's first call into the module, both
    # reach one variable, and what one writes the other reads. (Without the
    # call, the same: the libraries themselves are sound.)
    assert child("mix", call) == {"same": True, "read": 99}


@pytest.mark.skipif(not hasattr(v, "_thread_storage_claims_for_tests"), reason="needs a test build")
@pytest.mark.parametrize("order", ["module-first", "libraries-first"])
def test_a_thread_older_than_many_libraries_keeps_their_values(order):
    # More late-loaded libraries with blocks of their own than the thread's
    # table had room for when it started (and, libraries-first, the module
    # loaded after them too): the thread's first call makes the runtime's
    # block itself (on the C library release whose table was checked; on
    # others the loader makes it), and each library's variable still reads
    # its own value and keeps what the thread writes, each at its own address.
    out = child("values", order)
    claim = {"had": 0, "made": 1, "first_use": 0} if CHECKED_LIBC else {"had": 0, "made": 0, "first_use": 1}
    assert out == {"own values": True, "distinct": True, "claim": claim}


@pytest.mark.skipif(not hasattr(v, "_thread_storage_libc_version_for_tests"), reason="needs a test build")
def test_a_c_library_release_not_checked_gets_the_loaders_own_first_use():
    # On a release whose table was not checked the claim writes nothing: the
    # loader makes the runtime's block as on any first use, and every late
    # library still reads its own value.
    out = child("values-unchecked")
    assert out == {"own values": True, "distinct": True, "claim": {"had": 0, "made": 0, "first_use": 1}}


def test_the_runtime_never_has_two_copies_of_a_variable():
    # A library loaded after threads claimed their storage that reads a
    # variable of the C++ runtime in the static model: the loader refuses
    # it, or the thread that claimed and the importing one each reach one
    # copy by either model.
    out = child("runtime")
    assert out in ({"loaded": False}, {"loaded": True, "main agrees": True, "thread agrees": True})


def test_short_lived_threads_leave_memory_flat():
    # Thousands of threads that each call in once and end: whatever their
    # claims and their first fetches made is freed with them. The bound is
    # below one runtime block per thread, whose allocation alone takes more
    # than 32 bytes.
    count = 4000
    grown = child("threads", count)
    assert grown["in use"] < count * 32, grown
    assert grown["resident"] < count * 1024, grown


def thread_local_segment(path):
    """The size in memory of the ELF file's thread-local segment, or None."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"\x7fELF" and data[4] == 2 and data[5] == 1  # 64-bit, little-endian
    phoff, = struct.unpack_from("<Q", data, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", data, 0x36)
    for i in range(phnum):
        p_type, = struct.unpack_from("<I", data, phoff + i * phentsize)
        if p_type == 7:  # PT_TLS
            return struct.unpack_from("<Q", data, phoff + i * phentsize + 0x28)[0]
    return None


def test_the_module_has_no_thread_local_block_of_its_own():
    # Its per-thread state lives under thread keys: the loader has no block
    # of the module to make on a thread's first use.
    assert thread_local_segment(v.__file__) is None


def test_the_loader_failing_on_a_thread_ends_the_process_there():
    # The preloaded library that the next test relies on bites: an armed
    # thread's first use of a late library's thread-local variable is a
    # block the loader cannot make, and the process ends.
    proc = run_child("oom-probe", preload=libs.LOADER_OOM)
    assert proc.returncode != 0 and "cannot allocate memory for thread-local data" in proc.stderr, proc


# Elsewhere the loader makes the runtime's block on a thread's first call in.
@pytest.mark.skipif(not CHECKED_LIBC, reason="the claim makes the runtime's block only on the checked release")
@pytest.mark.parametrize("thread", ["new", "old", "after-read"])
def test_no_road_needs_the_loader_to_allocate_on_a_calling_thread(thread):
    # A calling thread on which the loader cannot allocate, as when memory
    # runs out: started after the import, before it, or after reading an
    # intact file. Every road on a file that must be scanned for its object
    # headers (no cross-reference data) and on one that is no PDF (every
    # road throws inside) ends as it does on a thread where the loader can
    # allocate: no thread-local block of any library the roads reach is
    # left to the loader to make. (The object-header scan once used a
    # regular-expression library with a block of its own: the process
    # ended.) Only the async stream, which cannot run without a thread of its
    # own, may raise MemoryError there: the loader cannot make a new
    # thread's storage either, so no thread starts. Every thread start asks
    # the loader (no stack of an ended thread is reused), so the roads that
    # start workers meet its refusal whatever the scheduling, and the
    # refusal shows the preloaded library bit on the armed thread.
    out = child("oom", thread, preload=libs.LOADER_OOM, fresh_stacks=True)
    assert out["refused"]
    for road, outcome in out["roads"].items():
        allowed = {out["unarmed"][road], "MemoryError"} if road.endswith(" async") else {out["unarmed"][road]}
        assert outcome in allowed, (road, outcome)
    assert all(o == "result" for k, o in out["unarmed"].items() if k.startswith("no xref")), out["unarmed"]
    assert all(o == "ValueError" for k, o in out["unarmed"].items() if k.startswith("not a pdf")), out["unarmed"]


@pytest.mark.skipif(not CHECKED_LIBC or not hasattr(v, "_thread_storage_claims_for_tests"),
                    reason="the claim makes the runtime's block only on the checked release, in a test build")
def test_the_claim_allocates_nothing_while_the_loader_is_locked():
    # dl_iterate_phdr calls back with the loader's lock held: an allocator
    # that takes that lock itself (or waits on a thread that holds it) would
    # hang there. The claim measures the block in one pass, allocates, and
    # copies the image in another.
    assert child("locked-allocs", preload=libs.LOADER_OOM) == {"made": 1, "allocations under the lock": 0}


def test_the_module_loads_no_library_whose_thread_storage_is_made_on_first_use():
    # Walks the module's dependencies as loaded: besides the C++ runtime,
    # whose block the claim makes, a library with a thread-local block
    # made on a thread's first use would be one the loader may fail to make
    # on a calling thread, ending the process. (Blocks made with the thread,
    # as the C library's own, are not.)
    out = child("closure")
    assert out["runtime in closure"] and "libc.so.6" in out["made with the thread"], out
    assert out["uncovered"] == [], out


@pytest.mark.parametrize("lib, uncovered, with_thread", [
    # A block of its own, made on first use.
    (libs.VALUES[0][1], [os.path.basename(libs.VALUES[0][1])], []),
    # No block of its own, but it loads one whose block is in the static
    # area, made with every thread.
    (libs.USER, [], ["libvt_tlsmix.so"]),
])
def test_the_closure_walk_tells_blocks_made_on_first_use(lib, uncovered, with_thread):
    out = child("closure", lib)
    assert out["uncovered"] == uncovered and out["made with the thread"] == with_thread, out
