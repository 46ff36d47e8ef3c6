#!/usr/bin/env bash
# Configures a CMake build tree of vantrel for one Python interpreter:
#   bash scripts/configure.sh BUILD_DIR PYTHON [CMAKE_ARG...]
# A relative BUILD_DIR is taken from the top of the tree; cmake and ninja are
# the first on PATH (scripts/setup.sh puts the pinned ones there).
#
# CMake keeps what it found of Python (its headers, the extension suffix) in
# the tree's cache under the interpreter's path, and the scripts' environment
# keeps its path when it is made again from another interpreter: the tree
# would go on building a module that the new interpreter cannot import. So
# the tree notes the interpreter (and the cmake) it was configured with, and
# is configured afresh when either changed. Compiled objects stay where they
# are: only what depends on Python builds again.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: configure.sh BUILD_DIR PYTHON [CMAKE_ARG...]" >&2
  exit 2
fi
build=$1
python=$2
shift 2
cd "$(dirname "$0")/.."

# The real interpreter behind an environment, its version and the suffix its
# extension modules need; the cmake that writes the cache.
identity="$("$python" -c 'import os, sys, sysconfig
print(os.path.realpath(sys.executable), sys.base_prefix, sys.version.split()[0],
      sysconfig.get_config_var("EXT_SUFFIX"))')
$(cmake --version | head -n 1)"
stamp="$build/vantrel-configured-for.txt"

fresh=()
if [ -f "$build/CMakeCache.txt" ] && [ "$(cat "$stamp" 2>/dev/null)" != "$identity" ]; then
  fresh=(--fresh)
  echo "configure: $build was configured for another Python or cmake; configuring it afresh" >&2
fi
# A configure that fails leaves no note, so the next one starts afresh too.
rm -f "$stamp"
# The make program is named: a tree keeps the ninja it found first otherwise.
cmake "${fresh[@]}" -S . -B "$build" -G Ninja -DCMAKE_MAKE_PROGRAM="$(command -v ninja)" \
  -DPython_EXECUTABLE="$python" "$@"
printf '%s\n' "$identity" > "$stamp"
