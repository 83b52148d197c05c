#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Vellumtone needs.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  portaudio19-dev libasound2-dev libjack-jackd2-dev libasound2-plugins alsa-utils pulseaudio pulseaudio-utils
  pipewire pipewire-pulse wireplumber dbus-daemon
  libcurl4-openssl-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-svg-dev qt6-l10n-tools
  libgl-dev
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  ffmpeg sox libsox-fmt-all
  fonts-noto-cjk
  xdg-utils
  python3 xvfb xauth xdotool time openssl
  python3-pyatspi at-spi2-core dbus
  librsvg2-bin desktop-file-utils appstream qt6-translations-l10n file man-db lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
