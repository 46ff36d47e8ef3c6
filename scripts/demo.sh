#!/usr/bin/env bash
# Installs vantrel into the current Python and runs it on a bundled sample PDF.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
PY=${PYTHON:-python3}
"$PY" -m pip install --quiet --disable-pip-version-check .
"$PY" tools/demo.py "${1:-tests/fixtures/sample.pdf}"
