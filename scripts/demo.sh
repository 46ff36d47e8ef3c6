#!/usr/bin/env bash
# Installs vantrel into the scripts' own Python environment and prints the text
# of a bundled sample PDF (or of the PDF given as first argument, with an
# optional password).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
"$VENV_PY" -m pip install --quiet --disable-pip-version-check .
"$VENV_PY" tools/demo.py "${1:-tests/fixtures/sample.pdf}" "${@:2}"
