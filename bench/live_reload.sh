#!/bin/bash
# Live reload's delay: the time from another program writing a texture or a
# shader script to the editor's preview showing it.
#
# Starts the real editor under a virtual X display on an effect of big
# sprites drawn with the shader live/sprite, which maps a solid texture. The
# editor runs from a scratch copy of its folder, with a copy of the data
# folder beside it, so nothing of the tree's data is touched. Then, a few
# rounds each:
#   - texture:  the texture is written over in place with another colour;
#   - script:   the shader script is written over to map another texture;
# and the preview window is captured again and again (ImageMagick's import)
# until enough of its pixels have the new colour. The figure is the time from
# just before the write to the first capture that shows it, so it includes
# the editor's quiet time (LIVERELOAD_QUIET_MS) and one capture's length
# (also reported).
#
# Usage: bench/live_reload.sh [ROUNDS]
#   VORLUME_EXE   the editor to measure; default: build/, else build-rel/,
#                 else build-asan/ (the sanitizers make every figure larger).
# Needs Xvfb (xvfb-run), xdotool and ImageMagick (import, convert).
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$@"
fi

ROUNDS=${1:-3}
. "$ROOT/bench/editorbench.sh"
editor_bench_find live_reload
editor_bench_need live_reload xdotool import convert

WORK=$(mktemp -d /tmp/live_reload.XXXXXX)
PID=
cleanup() {
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
        kill -9 "$PID" 2>/dev/null
        wait "$PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

# The editor reads its data from the folder beside its executable.
mkdir -p "$WORK/bin" "$WORK/home"
cp "$EXE" "$WORK/bin/vorlume"
cp -rL "$(dirname "$(readlink -f "$EXE")")/data" "$WORK/bin/data"
DATA=$WORK/bin/data

# A solid 16 x 16 uncompressed 24-bit TGA (pixels blue, green, red).
solid_tga() { # path r g b
    local pixel i
    pixel=$(printf '\\x%02x\\x%02x\\x%02x' "$4" "$3" "$2")
    {
        printf '\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10\x00\x10\x00\x18\x00'
        for ((i = 0; i < 256; i++)); do printf "$pixel"; done
    } >"$1"
}
script_for() { # texture
    printf 'live/sprite\n{\n\tcull none\n\tsurfaceparm nolight\n\t{\n\t\tmap %s\n\t}\n}\n' "$1"
}
mkdir -p "$DATA/live"
solid_tga "$DATA/live/a.tga" 0 255 0
solid_tga "$DATA/live/b.tga" 0 0 255
script_for live/a.tga >"$DATA/shaders/live.shader"
# The effect the live-reload tests open: big white sprites of live/sprite.
cp "$ROOT/tests/fixtures/effects/live_sprite.fx" "$WORK/sprite.fx"

now() { date +%s.%N; }
# Pixels of the window's capture within a small distance of the colour.
count() { # r g b
    import -window "$WINDOW" -depth 8 "ppm:$WORK/shot.ppm" 2>/dev/null || { echo 0; return; }
    convert "$WORK/shot.ppm" -fuzz 12% -fill white -opaque "rgb($1,$2,$3)" -fill black +opaque white \
        -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null || echo 0
}
MINIMUM=200
# Seconds from start until the capture shows the colour; "never" after 20 s.
wait_for() { # start r g b
    local seen
    while :; do
        seen=$(count "$2" "$3" "$4")
        if [ "${seen:-0}" -ge "$MINIMUM" ]; then
            awk -v s="$1" -v e="$(now)" 'BEGIN { printf "%.2f", e - s }'
            return 0
        fi
        if awk -v s="$1" -v e="$(now)" 'BEGIN { exit !(e - s > 20) }'; then
            echo never
            return 1
        fi
    done
}

cd "$WORK"
HOME=$WORK/home "$WORK/bin/vorlume" "$WORK/sprite.fx" >"$WORK/editor.log" 2>&1 &
PID=$!
WINDOW=$(timeout 120 xdotool search --sync --all --onlyvisible --pid "$PID" --name 'sprite[.]fx' 2>/dev/null | head -1)
if [ -z "$WINDOW" ]; then
    echo "live_reload: the main window never showed" >&2
    cat "$WORK/editor.log" >&2
    exit 1
fi
if [ "$(wait_for "$(now)" 0 255 0)" = never ]; then
    echo "live_reload: the sprites never showed" >&2
    exit 1
fi
sleep 2 # past the start-up's own work

START=$(now); count 0 0 0 >/dev/null; CAPTURE=$(awk -v s="$START" -v e="$(now)" 'BEGIN { printf "%.2f", e - s }')
echo "editor:   $EXE"
echo "capture:  $CAPTURE s per capture and count"

# Texture rounds: a.tga alternates magenta and green; the script maps a.tga.
TEXTURE=()
for ((round = 0; round < ROUNDS; round++)); do
    if ((round % 2 == 0)); then colour=(255 0 255); else colour=(0 255 0); fi
    START=$(now)
    solid_tga "$DATA/live/a.tga" "${colour[@]}"
    TEXTURE+=("$(wait_for "$START" "${colour[@]}")")
    sleep 1
done
echo "texture:  ${TEXTURE[*]} s"

# Script rounds: the script maps b.tga (blue), then a.tga again, and so on.
solid_tga "$DATA/live/a.tga" 0 255 0
wait_for "$(now)" 0 255 0 >/dev/null
sleep 1
SCRIPT=()
for ((round = 0; round < ROUNDS; round++)); do
    if ((round % 2 == 0)); then texture=live/b.tga; colour=(0 0 255); else texture=live/a.tga; colour=(0 255 0); fi
    START=$(now)
    script_for "$texture" >"$DATA/shaders/live.shader"
    SCRIPT+=("$(wait_for "$START" "${colour[@]}")")
    sleep 1
done
echo "script:   ${SCRIPT[*]} s"
