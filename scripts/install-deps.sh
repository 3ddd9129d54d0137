#!/usr/bin/env bash
# Installs every Debian package the game and its tests need. Safe to run again:
# when everything is present it only checks and returns.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libopenal-dev libsndfile1-dev libvorbis-dev
  libcurl4-openssl-dev libzip-dev zipcmp zipmerge ziptool
  fonts-dejavu-core fonts-droid-fallback libgtest-dev libgmock-dev
  xvfb xauth sox libsox-fmt-all openssl libcpp-httplib-dev libssl-dev python3 curl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
