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
# The environment's own build backend, CMake and Ninja build the module, in a
# build tree of the demo's own per interpreter that later runs reuse (a plain
# `pip install` of the checkout builds in a temporary one).
step "build vantrel and install it into $VENV (the first time a few minutes, later only what changed)"
"$VENV_PY" -m pip install --quiet --disable-pip-version-check --no-build-isolation \
  --config-settings=build-dir='build/demo/{wheel_tag}' .
exec "$VENV_PY" tools/demo.py "${1:-tests/fixtures/sample.pdf}" "${@:2}"
