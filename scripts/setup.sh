#!/usr/bin/env bash
# Installs what building and testing vantrel needs on a fresh Debian 12 machine
# (run as root), and makes the scripts' own Python environment. What the
# build needs must install, or setup stops; the readers that some tests
# compare with are installed where they can be, and otherwise named in one
# line. Safe to run again: packages already present are skipped.
#
# Source this file to get VENV_PY, the Python of that environment, and the
# environment's bin first on PATH, so that cmake, ctest and ninja are the
# versions pinned in scripts/requirements.txt on every machine:
#   PYTHON=/path/to/python  the interpreter the environment is made from
#                           (default: Debian's /usr/bin/python3)
#   VANTREL_VENV=DIR        where it lives (default: .venv at the repo root)
set -euo pipefail

# One line per step on stderr, so a long silent one is not taken for a hang.
step() { printf '== %s\n' "$*" >&2; }

DEB_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  python3 python3-dev python3-venv
  zlib1g-dev libssl-dev libicu-dev libboost-dev libsimdjson-dev
  libfmt-dev libxxhash-dev libgtest-dev libbenchmark-dev
)
# The readers that tests compare damaged and encrypted files with. The build
# never needs them: a test that finds its reader missing skips the
# comparison, so setup goes on without them.
OPTIONAL_PACKAGES=(poppler-utils poppler-data mupdf-tools qpdf)

# The tools a reader's package gives the tests.
_tools_of() {
  case $1 in
    poppler-utils) echo "pdftotext, pdfimages" ;;
    poppler-data) echo "pdftotext's CJK CMaps" ;;
    mupdf-tools) echo "mutool" ;;
  esac
}

# The packages named that are not installed, one a line.
_not_installed() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# apt-get with its output shown only when it succeeds: a reader that cannot
# be installed is reported in one line of our own, not in apt's.
_apt_quiet() {
  local out
  out=$(apt-get "$@" 2>&1) || return 1
  printf '%s\n' "$out"
}

mapfile -t missing < <(_not_installed "${DEB_PACKAGES[@]}")
mapfile -t missing_optional < <(_not_installed "${OPTIONAL_PACKAGES[@]}")
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  step "install Debian packages: ${missing[*]}"
  if ! { apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; }; then
    mapfile -t _still < <(_not_installed "${missing[@]}")
    echo "setup: could not install what the build needs: ${_still[*]:-${missing[*]}}" >&2
    exit 1
  fi
else
  step "Debian packages: all present"
fi

if [ ${#missing_optional[@]} -gt 0 ]; then
  step "install the readers the tests compare with: ${missing_optional[*]}"
  # The package lists were brought up to date above when anything else was
  # missing; without them the install below may still work from those at hand.
  [ ${#missing[@]} -gt 0 ] || _apt_quiet update || true
  # All at once; when that fails (one of them unknown to this machine's
  # sources, say), each on its own, so that those that can be still are.
  if ! _apt_quiet install -y --no-install-recommends "${missing_optional[@]}"; then
    for p in "${missing_optional[@]}"; do
      _apt_quiet install -y --no-install-recommends "$p" || true
    done
  fi
  mapfile -t missing_optional < <(_not_installed "${missing_optional[@]}")
  if [ ${#missing_optional[@]} -gt 0 ]; then
    _what=""
    for p in "${missing_optional[@]}"; do
      _tools=$(_tools_of "$p")
      _what+="${_what:+, }$p${_tools:+ ($_tools)}"
    done
    echo "setup: could not install $_what: the tests that compare with them skip those comparisons" >&2
  fi
fi

_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
_base=${PYTHON:-/usr/bin/python3}
_base=$(command -v "$_base") || { echo "setup: no Python at '${PYTHON:-/usr/bin/python3}'" >&2; exit 1; }
VENV=${VANTREL_VENV:-$_root/.venv}
REQUIREMENTS="$_root/scripts/requirements.txt"

# The environment is made again when the interpreter it came from or the
# pinned set changed, so a stale one never decides what the tests see.
_stamp="$(readlink -f "$_base") $(sha256sum "$REQUIREMENTS" | cut -d' ' -f1)"
if [ ! -x "$VENV/bin/python" ] || [ "$(cat "$VENV/.vantrel-stamp" 2>/dev/null)" != "$_stamp" ]; then
  step "make the Python environment $VENV from $_base, with the packages of scripts/requirements.txt"
  rm -rf "$VENV"
  "$_base" -m venv "$VENV"
  "$VENV/bin/python" -m pip install --quiet --disable-pip-version-check -r "$REQUIREMENTS"
  echo "$_stamp" > "$VENV/.vantrel-stamp"
else
  step "Python environment $VENV: as made before from $_base"
fi
VENV_PY="$VENV/bin/python"
export PATH="$VENV/bin:$PATH"
