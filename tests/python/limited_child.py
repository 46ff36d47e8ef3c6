"""Runs Python code in a child process under an address-space limit, so that
a test can watch a road end in a result or MemoryError, never a signal."""
import os
import resource
import subprocess
import sys


def run_limited_python(code, limit_mib, cpus=None, timeout=60):
    """`code` run by this interpreter, seeing the modules this process sees,
    with at most `limit_mib` MiB of address space and, when `cpus` is given,
    on the first `cpus` CPUs it may use. `timeout` is only against a hang."""

    def limit():
        n = limit_mib << 20
        resource.setrlimit(resource.RLIMIT_AS, (n, n))
        if cpus:
            os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:cpus])

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    return subprocess.run([sys.executable, "-c", code], preexec_fn=limit, env=env, capture_output=True, text=True,
                          timeout=timeout)
