#!/bin/sh
# Installs what is missing, builds an optimised tree into build/ and starts
# the program. Until the editor exists this is the engine console.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

BUILD=build
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLUME_BUILD_TESTS=OFF -DVORLUME_BUILD_BENCH=OFF
cmake --build "$BUILD" -j2

exec "$BUILD/bin/vorlume-cli" console "$@"
