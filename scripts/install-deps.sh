#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Moravik need, when missing.
# Usage: scripts/install-deps.sh [run|test|package]
set -euo pipefail

purpose=${1:-test}

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-declarative-dev qt6-tools-dev-tools
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
    qml6-module-qt5compat-graphicaleffects qml6-module-qtqml libqt6svg6 qt6-wayland
    libglib2.0-dev libwayland-dev rapidjson-dev libzstd-dev fonts-dejavu-core bootstrap-icons
    qt6-translations-l10n
)
if [ "$purpose" = test ]; then
    # Tests: GoogleTest, a virtual display, a private session bus, GIO's trash tools, a FUSE
    # file system that stops answering, the accessibility bus a screen reader reads.
    packages+=(libgtest-dev libgmock-dev qml6-module-qttest xvfb xauth dbus libglib2.0-bin gvfs
               fuse3 python3-fusepy at-spi2-core)
    # The export format's round trips.
    packages+=(ncdu)
    # The catalogue checks, and headless Wayland compositors (with and without a seat).
    packages+=(appstream desktop-file-utils sway grim weston)
fi
if [ "$purpose" = package ]; then
    # The Debian package, the distribution's checks and a throw-away Debian for the install round.
    packages+=(dpkg-dev file appstream desktop-file-utils lintian debootstrap xvfb x11-utils sway)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "These packages are missing and sudo is not available: ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
