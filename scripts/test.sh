#!/usr/bin/env bash
# Installs what is needed, builds the core, its tests and the extension module
# in one build tree, then runs every test: CTest (C++) and pytest (Python).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/setup.sh
PY=$VENV_PY
BUILD=${BUILD_DIR:-build/test}
JOBS=${JOBS:-$(nproc)}

# The pinned cmake (first on PATH now) is told the pinned ninja too: a build
# tree made before keeps the ninja it found then otherwise.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_MAKE_PROGRAM="$VENV/bin/ninja" \
  -DVANTREL_BUILD_TESTS=ON -DVANTREL_BUILD_PYTHON=ON -DVANTREL_TEST_HOOKS=ON \
  -DPython_EXECUTABLE="$PY"
cmake --build "$BUILD" -j "$JOBS"

status=0
echo "== C++ tests (ctest)"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" || status=1

echo "== Python tests (pytest)"
# Tests import the module built above, not an installed copy. Any failure
# fails the run, "no tests collected" (exit 5) included.
PYTHONPATH="$PWD/$BUILD/python${PYTHONPATH:+:$PYTHONPATH}" "$PY" -m pytest -q -rs tests/python || status=1
exit $status
