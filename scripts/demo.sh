#!/usr/bin/env bash
# Installs vantrel into the current Python and prints the text of a bundled
# sample PDF (or of the PDF given as first argument, with an optional password).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PY=${PYTHON:-python3}
"$PY" -m pip install --quiet --disable-pip-version-check .
"$PY" tools/demo.py "${1:-tests/fixtures/sample.pdf}" "${@:2}"
