#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when any are missing.
#   bash tools/deps.sh         what building, playing and testing need
#   bash tools/deps.sh --art   also what rebuilding the assets needs (pictures, sounds)
# Safe to run again: it only calls apt-get when something is absent.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  rapidjson-dev libpugixml-dev libsqlite3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcpp-httplib-dev libpqxx-dev libssl-dev postgresql
  fonts-vlgothic xvfb xauth
  desktop-file-utils appstream
  clang libclang-rt-14-dev llvm clang-format
)
# Only the asset tools use these: Resources/ is committed, so the game never needs them.
art_packages=(
  librsvg2-bin
  sox libsox-fmt-mp3
  pngquant optipng netpbm libjpeg-turbo-progs imagemagick
  fonts-dejavu-core fonts-dejavu-extra
)
case "${1:-}" in
  "") ;;
  --art) packages+=("${art_packages[@]}") ;;
  *) echo "usage: bash tools/deps.sh [--art]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "These Debian packages are missing: ${missing[*]}"
  echo "Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
