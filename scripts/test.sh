#!/usr/bin/env bash
# Installs what is needed, builds the core, its tests and the extension module
# in one build tree, then runs every test: CTest (C++) and pytest (Python).
# The first run builds everything (minutes: see README.md); later runs
# reuse the build tree and rebuild only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/setup.sh
PY=$VENV_PY
BUILD=${BUILD_DIR:-build/test}
JOBS=${JOBS:-$(nproc)}

step "configure $BUILD for $("$PY" -c 'import platform; print(platform.python_version())')"
bash scripts/configure.sh "$BUILD" "$PY" -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_BUILD_TESTS=ON -DVANTREL_BUILD_PYTHON=ON -DVANTREL_TEST_HOOKS=ON
if [ -f "$BUILD/.ninja_log" ]; then
  step "build $BUILD with $JOBS jobs: what changed since the last run"
else
  step "build $BUILD with $JOBS jobs: everything, the first time (some minutes)"
fi
cmake --build "$BUILD" -j "$JOBS"

status=0
# CTest rewrites its list of failed tests only when some fail: one left by an
# earlier run must not be taken for this run's.
ctest_failed="$BUILD/Testing/Temporary/LastTestsFailed.log"
rm -f "$ctest_failed"
step "C++ tests (ctest)"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" || status=1

step "Python tests (pytest)"
# Tests import the module built above, not an installed copy. Any failure
# fails the run, "no tests collected" (exit 5) included. A tree without the
# module for this interpreter says so once, not once per test file.
suffix=$("$PY" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
if [ ! -f "$BUILD/python/_vantrel$suffix" ]; then
  echo "test: $BUILD/python holds no _vantrel$suffix, the module $PY can import" >&2
  exit 1
fi
# A red run names what failed in its last lines: pytest's summary lists skips,
# then failures and errors (-rsfE), just above its count; C++ tests that
# failed, listed by CTest far above, are named once more after it.
PYTHONPATH="$PWD/$BUILD/python${PYTHONPATH:+:$PYTHONPATH}" "$PY" -m pytest -q -rsfE tests/python || status=1
if [ -s "$ctest_failed" ]; then
  step "C++ tests that failed (output above, under ctest): $(cut -d: -f2- "$ctest_failed" | paste -sd' ')"
fi
exit $status
