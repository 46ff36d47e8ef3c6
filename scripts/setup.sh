#!/usr/bin/env bash
# Installs what building and testing vantrel needs on a fresh Debian 12 machine (run as root).
# Safe to run again: packages already present are skipped.
set -euo pipefail

DEB_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libssl-dev libicu-dev libboost-dev libre2-dev libsimdjson-dev
  libfmt-dev libxxhash-dev libgtest-dev libbenchmark-dev
  poppler-utils
)

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

PY=${PYTHON:-python3}
"$PY" -m pip install --quiet --disable-pip-version-check \
  "scikit-build-core>=0.10" "cmake>=3.25" ninja \
  "pdfminer.six>=20251230" pytest pytest-asyncio pdfplumber
