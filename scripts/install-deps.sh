#!/usr/bin/env bash
# Installs every Debian package Quillmere needs to build, run and test. Idempotent and quiet
# when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache clang-format lld
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libqt6svg6 qt6-svg-dev
  libqt6opengl6-dev
  libgl-dev libglx-mesa0 libgl1-mesa-dri
  libsqlite3-dev sqlite3
  libssl-dev openssl
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdg-utils
  fonts-dejavu-core
  fonts-liberation fonts-crosextra-carlito
  imagemagick libvips-tools
  cups printer-driver-cups-pdf poppler-utils fonts-liberation qpdf
  libsecret-1-dev gnome-keyring libsecret-tools dbus-daemon libglib2.0-bin
  libwebp-dev libmagick++-6.q16-dev libmagickcore-6.q16-6-extra libvips-dev libopenjp2-7-dev libdeflate-dev libpng-dev
  libzstd-dev libzip-dev zip unzip iproute2 zlib1g-dev
  python3 curl
  chromium chromium-driver python3-html5lib
  libcurl4-openssl-dev libgmime-3.0-dev dovecot-core dovecot-pop3d python3-aiosmtpd iproute2 util-linux
  libavformat-dev libavcodec-dev libavfilter-dev libavutil-dev libswscale-dev libswresample-dev
  libavdevice-dev libsdl2-dev libsdl2-mixer-dev fluid-soundfont-gm ffmpeg
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
