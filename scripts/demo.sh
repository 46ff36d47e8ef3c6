#!/usr/bin/env bash
# Installs vantrel into the scripts' own Python environment and prints the text
# of a bundled sample PDF, or of the PDF given as first argument (a path from
# where the script is called), opened with the password given as second.
set -euo pipefail
if [ $# -gt 0 ] && [[ "$1" != /* ]]; then
  set -- "$PWD/$1" "${@:2}"
fi
cd "$(dirname "$0")/.."
source scripts/setup.sh
# The environment's own build backend, CMake and Ninja build the module.
"$VENV_PY" -m pip install --quiet --disable-pip-version-check --no-build-isolation .
exec "$VENV_PY" tools/demo.py "${1:-tests/fixtures/sample.pdf}" "${@:2}"
