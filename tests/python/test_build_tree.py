"""scripts/configure.sh keeps a build tree in step with the interpreter of the
scripts' environment: the environment keeps its path when it is made again
from another Python, and a tree still configured for the old one builds a
module the new one cannot import. Only configures, never builds."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CONFIGURE = ROOT / "scripts" / "configure.sh"
DEADLINE = 300  # only against a hang

# The pinned cmake and ninja live beside the running interpreter when the
# scripts made it; otherwise whatever PATH offers.
PATH = os.pathsep.join([str(pathlib.Path(sys.executable).parent), os.environ.get("PATH", "")])

PROBE = """import os, sys, sysconfig
include = sysconfig.get_paths()["include"]
if os.path.isfile(os.path.join(include, "Python.h")):
    print(sys.version_info[1], include, sysconfig.get_config_var("EXT_SUFFIX"))
"""


def _candidates():
    yield os.path.realpath(sys.executable)
    for folder in ("/usr/bin", "/usr/local/bin"):
        yield from sorted(str(p) for p in pathlib.Path(folder).glob("python3.*") if re.fullmatch(r"python3\.\d+", p.name))
    pyenv = pathlib.Path(os.environ.get("PYENV_ROOT", pathlib.Path.home() / ".pyenv"))
    yield from sorted(str(p) for p in pyenv.glob("versions/*/bin/python3"))


def _interpreters():
    """One CPython per minor version that a module can be built for (its
    headers are there), the one running the tests first."""
    found = {}
    for exe in _candidates():
        try:
            out = subprocess.run([exe, "-c", PROBE], capture_output=True, text=True, timeout=60).stdout.split()
        except OSError:
            continue
        if len(out) == 3 and int(out[0]) >= 11 and out[0] not in found:
            found[out[0]] = {"exe": exe, "include": out[1], "suffix": out[2]}
    return list(found.values())


@pytest.fixture(scope="module")
def two_pythons():
    if shutil.which("cmake", path=PATH) is None or shutil.which("ninja", path=PATH) is None:
        pytest.skip("needs cmake and ninja")
    pythons = _interpreters()
    if len(pythons) < 2:
        pytest.skip("needs CPython of two minor versions (>= 3.11) with their headers")
    return pythons[:2]


def run(args, **kw):
    done = subprocess.run(args, env=dict(os.environ, PATH=PATH), capture_output=True, text=True,
                          timeout=DEADLINE, **kw)
    assert done.returncode == 0, done.stdout + done.stderr
    return done


# Steps of a scenario: who configures ("scripts" or "hand", as the scripts
# did before they noted the interpreter), which of the two interpreters the
# environment is made from (made again when it changes), and whether the tree
# is new, kept as it was, or configured afresh.
SCENARIOS = {
    "switch-and-back": [("scripts", 0, "new"), ("scripts", 0, "kept"), ("scripts", 1, "afresh"),
                        ("scripts", 1, "kept"), ("scripts", 0, "afresh")],
    "tree-of-the-earlier-scripts": [("hand", 0, "new"), ("scripts", 1, "afresh"), ("scripts", 1, "kept")],
}


@pytest.mark.parametrize("steps", SCENARIOS.values(), ids=SCENARIOS.keys())
def test_build_tree_follows_the_interpreter_of_the_environment(steps, two_pythons, tmp_path):
    venv, build = tmp_path / "venv", tmp_path / "build"
    venv_python = venv / "bin" / "python"
    made_from = None
    for who, which, state in steps:
        python = two_pythons[which]
        if made_from != which:
            shutil.rmtree(venv, ignore_errors=True)
            run([python["exe"], "-m", "venv", "--without-pip", str(venv)])
            made_from = which
        # A fresh configuration replaces the tree's CMakeFiles; a kept tree
        # keeps what is in it.
        marker = build / "CMakeFiles" / "kept-marker"
        if state != "new":
            marker.write_text("")
        options = ["-DVANTREL_BUILD_TESTS=OFF", "-DVANTREL_TEST_HOOKS=OFF"]
        if who == "scripts":
            run(["bash", str(CONFIGURE), str(build), str(venv_python), *options])
        else:
            run(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
                 f"-DPython_EXECUTABLE={venv_python}", *options])
        if state != "new":
            assert marker.exists() == (state == "kept"), (who, which, state)

        ninja = (build / "build.ninja").read_text()
        modules = set(re.findall(r"_vantrel(\.[\w.-]+?\.so)\b", ninja))
        assert modules == {python["suffix"]}, (who, which, state)
        for other in two_pythons:
            assert (other["include"] in ninja) == (other is python), (who, which, state, other["include"])
