"""tools/demo.py as a user runs it: the text of a file, or, for a file it
cannot open, the library's reason on one line and a failing exit status."""
import os
import pathlib
import subprocess
import sys

import pytest

import pdfbuild  # noqa: F401  (puts the tools on the path)
from gen_misread_files import public_key_security

ROOT = pathlib.Path(__file__).resolve().parents[2]
DEMO = ROOT / "tools" / "demo.py"
ENCRYPTED = ROOT / "tests" / "fixtures" / "document" / "encrypted_rc4.pdf"  # user password "user"
DEADLINE = 300  # only against a hang


def demo(*args, cwd):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    return subprocess.run([sys.executable, str(DEMO), *map(str, args)], cwd=cwd, env=env,
                          capture_output=True, text=True, timeout=DEADLINE)


def test_prints_every_page_of_a_file_given_from_elsewhere(tmp_path):
    rel = os.path.relpath(ENCRYPTED, tmp_path)
    run = demo(rel, "user", cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    assert run.stdout.endswith(f"{rel}, 1 page(s)\n--- page 1 ---\nHello, world\n")
    assert run.stderr == ""


@pytest.mark.parametrize("args, reason", [
    ((ENCRYPTED, "wrong"), "Incorrect password"),
    ((ENCRYPTED,), "Incorrect password"),
    (("not-a-pdf",), "Failed to parse PDF: "),
    (("public-key.pdf",), "Unsupported security handler /Adobe.PubSec (/SubFilter /adbe.pkcs7.s5): only the "
                          "standard password handler is supported"),
    (("missing.pdf",), "No such file or directory"),
    ((".",), "Is a directory"),
], ids=["wrong-password", "no-password", "damaged", "another-security-handler", "missing", "directory"])
def test_a_file_that_cannot_be_opened_gives_one_line_and_fails(args, reason, tmp_path):
    (tmp_path / "not-a-pdf").write_bytes(b"%PDF-1.4\nnothing else")
    (tmp_path / "public-key.pdf").write_bytes(public_key_security())
    run = demo(*args, cwd=tmp_path)
    assert run.returncode == 1
    assert run.stdout == ""
    lines = run.stderr.splitlines()
    assert len(lines) == 1 and reason in lines[0] and lines[0].startswith(f"demo: {args[0]}: "), run.stderr
