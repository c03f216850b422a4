#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
set -euo pipefail

packages=(
  build-essential g++ cmake make pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libglew-dev libglfw3-dev libx11-dev liblodepng-dev libgl1-mesa-dri xvfb xauth xdotool
  libplist-dev libcurl4-openssl-dev locales
  e2fsprogs mount
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# The comma-decimal locale the number formatting tests run under, built once.
need_locale() { ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# An ordinary user without sudo is told what is missing, rather than "sudo: command not found".
if [ -n "$sudo" ] && ! command -v sudo >/dev/null 2>&1 && { [ ${#missing[@]} -gt 0 ] || need_locale; }; then
  {
    echo "setup.sh: installing needs root, and sudo is not installed."
    [ ${#missing[@]} -eq 0 ] || echo "Missing Debian packages: ${missing[*]}"
    if need_locale; then echo "Missing locale: de_DE.UTF-8"; fi
    echo "Run ./scripts/setup.sh as root, or install sudo first."
  } >&2
  exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if need_locale; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
