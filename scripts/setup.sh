#!/usr/bin/env bash
# Installs what building and testing vantrel needs on a fresh Debian 12 machine
# (run as root), and makes the scripts' own Python environment.
# Safe to run again: packages already present are skipped.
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
  # the readers that tests compare damaged and encrypted files with
  poppler-utils poppler-data mupdf-tools qpdf
)

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  step "install Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  step "Debian packages: all present"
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
