#!/usr/bin/env bash
# Installs the Debian packages this project needs, and only those missing.
# With everything present it touches no network.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libwxgtk3.2-dev libwxgtk-media3.2-dev libwxsqlite3-3.2-dev libsqlite3-dev sqlite3
  libftgl-dev libfreetype-dev libkissfft-dev libftdi1-dev libglu1-mesa-dev libgl1-mesa-dri
  xvfb xauth openbox libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-base-apps
  gstreamer1.0-tools gstreamer1.0-x libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
  python3-mne python3-numpy libedf-dev libxml2-utils libgtk-3-dev libcairo2-dev libxtst-dev clang locales-all
)

# One query for all: dpkg-query lists the packages it knows (one line per
# installed architecture) and fails for the others, which count as missing.
declare -A installed=()
while read -r name status; do
  if [ "$status" = "installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)

missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
