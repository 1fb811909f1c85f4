#!/bin/sh
# Installs what is missing, builds an optimised tree into build/ and starts the
# editor. Arguments are passed to the editor.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

BUILD=build
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLUME_BUILD_TESTS=OFF -DVORLUME_BUILD_BENCH=OFF
cmake --build "$BUILD" -j2

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display to open the editor on (DISPLAY is not set)." >&2
    echo "  On a desktop, run this from a terminal inside the session." >&2
    echo "  Without one: xvfb-run -a -s '-screen 0 1280x1024x24' $BUILD/bin/vorlume" >&2
    echo "  The engine without a window: $BUILD/bin/vorlume-cli console" >&2
    exit 1
fi
exec "$BUILD/bin/vorlume" "$@"
