#!/usr/bin/env bash
# Takes a fresh Debian 12 machine to a built Knobwerk in build/.
# Installs the Debian packages it needs (only those missing), configures and builds.
# Safe to run again: nothing is installed twice, the build is incremental.
#
#   scripts/setup.sh            install packages, configure and build build/
#   scripts/setup.sh --deps     install packages only
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev
  librtmidi-dev librtaudio-dev libasound2-dev libjack-jackd2-dev jackd2
  libsqlite3-dev libfontconfig-dev
  python3 python3-fonttools clang-format
  clang libclang-rt-14-dev lld strace
  fonts-dejavu-core
  desktop-file-utils appstream libxml2-utils shared-mime-info man-db dpkg-dev lintian
  xvfb x11-utils xdotool
  python3-pyatspi at-spi2-core dbus
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks whether to enable realtime scheduling; answer once, quietly.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $sudo debconf-set-selections
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" = "--deps" ] && exit 0

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KNOBWERK_WERROR:+-DKNOBWERK_WERROR=ON}
cmake --build build --parallel
