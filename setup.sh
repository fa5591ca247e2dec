#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; only those missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  # Qt's own dialogs (colour and file dialogs, the buttons of questions) in German.
  qt6-translations-l10n
  libpugixml-dev zlib1g-dev libcurl4-openssl-dev libpng-dev
  googletest libgtest-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation2
  # The fuzz targets: clang, the runtime libraries with libFuzzer, and llvm-symbolizer for
  # readable sanitizer reports.
  clang libclang-rt-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if (( ${#missing[@]} == 0 )); then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
