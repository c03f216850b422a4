#!/usr/bin/env bash
# Regenerates the built-in bitmap fonts from Debian's font packages and checks them.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(cmake g++ libfreetype-dev fonts-liberation2 fonts-dejavu-core fonts-noto-cjk)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

out=k_Shared_Class/system/WndGx/Draw/Fonts
cmake -S tools/fontgen -B build-fontgen -DCMAKE_BUILD_TYPE=Release
cmake --build build-fontgen
./build-fontgen/vorna_fontgen "$out"
./build-fontgen/vorna_fontgen --verify "$out/FontGxArial10.cpp" "$out/FontGxArial12b.cpp"
