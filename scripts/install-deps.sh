#!/bin/sh
# Installs every Debian package Vorlume needs to build, run and test.
# Idempotent: when all packages are present it does nothing.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config \
libwxgtk3.2-dev libglew-dev libsdl1.2-compat-dev liblua5.1-0-dev \
zlib1g-dev libpng-dev libjpeg-dev lib3ds-dev libvorbis-dev libopenal-dev \
libegl-dev libgl1-mesa-dri xvfb xauth mesa-utils imagemagick xdotool zip \
libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core python3"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

echo "install-deps: installing$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
