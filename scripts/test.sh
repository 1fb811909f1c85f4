#!/bin/sh
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/, and runs every test: the unit
# tests directly, the gl and editor tests under a virtual X display.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

BUILD=build-asan
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLUME_SANITIZE=ON
cmake --build "$BUILD" -j2

cd "$BUILD"
export LIBGL_ALWAYS_SOFTWARE=1
ctest --output-on-failure -L unit -j2
if ctest -N -L 'gl|editor' | grep -q 'Total Tests: [1-9]'; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -L 'gl|editor'
fi
