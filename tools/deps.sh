#!/usr/bin/env bash
# Installs the Debian packages that building (and, with "test", testing)
# needs, when any is missing. Quick when everything is there.
set -euo pipefail

packages=(g++ cmake ninja-build qt6-base-dev libgl-dev dpkg-dev file)
if [ "${1:-}" = "test" ]; then
  packages+=(libgtest-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick man-db groff-base btrfs-progs
             clang libclang-rt-14-dev openbox desktop-file-utils
             clang-format clang-tidy git
             lintian appstream pcmanfm libfm-modules dbus-daemon strace e2fsprogs
             python3-pyatspi python3-gi at-spi2-core sway wtype grim qt6-wayland shellcheck
             fuse3 bindfs xfsprogs util-linux python3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
