"""Runs Python code in a child process under an address-space limit, so that
a test can watch a road end in a result or MemoryError, never a signal."""
import os
import resource
import subprocess
import sys


def workers_prelude(cpus):
    """Code that makes the module's pools start `cpus` workers even where
    fewer CPUs exist (in a test build), so that what several workers hold
    at once is the same on every machine; nothing when `cpus` is None."""
    if not cpus:
        return ""
    return ("import _vantrel\nif hasattr(_vantrel, '_thread_count_for_tests'):\n"
            "    _vantrel._thread_count_for_tests(%d)\n" % cpus)


def keep_to_cpus(cpus):
    """Keeps this process to the first `cpus` CPUs it may use (when given)."""
    if cpus:
        os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:cpus])


def run_limited_python(code, limit_mib, cpus=None, timeout=60):
    """`code` run by this interpreter, seeing the modules this process sees,
    with at most `limit_mib` MiB of address space and, when `cpus` is given,
    on the first `cpus` CPUs it may use with `cpus` workers in the module's
    pools (workers_prelude). `timeout` is only against a hang."""

    def limit():
        n = limit_mib << 20
        resource.setrlimit(resource.RLIMIT_AS, (n, n))
        keep_to_cpus(cpus)

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    return subprocess.run([sys.executable, "-c", workers_prelude(cpus) + code], preexec_fn=limit, env=env,
                          capture_output=True, text=True, timeout=timeout)
