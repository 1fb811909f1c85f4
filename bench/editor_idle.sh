#!/bin/bash
# The idle editor's cost: starts the real editor on a sample effect under a
# virtual X display, and reports
#   - start-up: seconds from the start of the process to its main window, and
#     to the first drawn frame of the effect (flame-coloured pixels in a
#     screenshot of the window, polled every 0.1 s; the polling costs a little
#     of the editor's CPU and adds up to one poll to the figure);
#   - CPU time in percent of one core (user + system from /proc/PID/stat) over
#     a few seconds each: playing, paused (Space on the preview) and minimised.
# The pause step checks that the picture stands still afterwards; when it
# still moves, the editor has no pause yet and the step says so.
#
# Usage: bench/editor_idle.sh [EFFECT.fx] [SECONDS]
#   VORLUME_EXE   the editor to measure; default: the optimised tree of
#                 scripts/run.sh (build/), else build-rel/, else build-asan/
#                 (the sanitizers make every figure several times larger).
# Needs Xvfb (xvfb-run), xdotool, xwininfo, ImageMagick's import and python3.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1600x1000x24' "$0" "$@"
fi

EFFECT=${1:-$ROOT/data/effects/fire.fx}
SECONDS_PER_STEP=${2:-5}
EXE=${VORLUME_EXE:-}
if [ -z "$EXE" ]; then
    for candidate in "$ROOT/build/bin/vorlume" "$ROOT/build-rel/bin/vorlume" "$ROOT/build-asan/bin/vorlume"; do
        if [ -x "$candidate" ]; then
            EXE=$candidate
            break
        fi
    done
fi
if [ -z "$EXE" ] || [ ! -x "$EXE" ]; then
    echo "editor_idle: no editor executable found; build one (scripts/run.sh) or set VORLUME_EXE" >&2
    exit 1
fi
for tool in xdotool xwininfo import python3; do
    command -v "$tool" >/dev/null || { echo "editor_idle: $tool is missing" >&2; exit 1; }
done

# A home and a working directory of its own: no remembered window place or
# layout file of the user's changes what is measured.
WORK=$(mktemp -d /tmp/editor_idle.XXXXXX)
PID=
cleanup() {
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
        kill "$PID" 2>/dev/null
        wait "$PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

TICKS=$(getconf CLK_TCK)
now() { date +%s.%N; }
# CPU ticks (user + system) the process has used; the command name may hold blanks.
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
# Percent of one core over the given seconds.
measure() {
    local before after start end
    before=$(cpu_ticks "$PID"); start=$(now)
    sleep "$1"
    after=$(cpu_ticks "$PID"); end=$(now)
    awk -v t="$((after - before))" -v hz="$TICKS" -v s="$start" -v e="$end" \
        'BEGIN { printf "%.1f", 100 * t / hz / (e - s) }'
}
shot() { import -window "$WINDOW" -depth 8 "ppm:$1" 2>/dev/null; }
# Flame-coloured pixels (orange and yellow against the grey background) among
# every fourth pixel: enough to see the effect, quick enough to poll.
flame_pixels() {
    python3 - "$1" <<'EOF'
import re, sys
data = open(sys.argv[1], 'rb').read()
header = re.match(rb'P6\s+\d+\s+\d+\s+255\s', data)
pixels = data[header.end():] if header else b''
print(sum(1 for r, g, b in zip(pixels[0::12], pixels[1::12], pixels[2::12]) if r > 170 and r > b + 70 and g > 50))
EOF
}

cd "$WORK"
START=$(now)
HOME=$WORK "$EXE" "$EFFECT" >"$WORK/editor.log" 2>&1 &
PID=$!

WINDOW=$(timeout 120 xdotool search --sync --onlyvisible --pid "$PID" --name '^Vorlume' 2>/dev/null | head -1)
WINDOW_AT=$(now)
if [ -z "$WINDOW" ]; then
    echo "editor_idle: the main window never showed" >&2
    cat "$WORK/editor.log" >&2
    exit 1
fi
FIRST_FRAME_AT=
for _ in $(seq 1 1200); do
    shot "$WORK/frame.ppm"
    if [ "$(flame_pixels "$WORK/frame.ppm")" -ge 5 ]; then
        FIRST_FRAME_AT=$(now)
        break
    fi
    sleep 0.1
done

echo "editor:   $EXE"
echo "effect:   $EFFECT"
echo "display:  $(xdpyinfo 2>/dev/null | awk '/dimensions:/ { print $2 }'), window $(xwininfo -id "$WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')"
awk -v s="$START" -v w="$WINDOW_AT" 'BEGIN { printf "start-up to main window:      %.2f s\n", w - s }'
if [ -n "$FIRST_FRAME_AT" ]; then
    awk -v s="$START" -v f="$FIRST_FRAME_AT" 'BEGIN { printf "start-up to first drawn frame: %.2f s\n", f - s }'
else
    echo "start-up to first drawn frame: never (no flames in two minutes)"
fi

sleep 2 # the first seconds load and warm caches
echo "playing:   $(measure "$SECONDS_PER_STEP") % of one core"

# Pause: Space while the preview has the focus. A click in the window's middle
# lands on the preview in every layout and gives it the focus.
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
xdotool mousemove --window "$WINDOW" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
xdotool windowfocus --sync "$WINDOW" key space
sleep 1
shot "$WORK/paused1.ppm"; sleep 0.5; shot "$WORK/paused2.ppm"
if cmp -s "$WORK/paused1.ppm" "$WORK/paused2.ppm"; then
    echo "paused:    $(measure "$SECONDS_PER_STEP") % of one core"
    xdotool windowfocus --sync "$WINDOW" key space
else
    echo "paused:    waiting for the transport (the picture still moves after Space)"
fi

# Minimise through the window manager; without one (a bare virtual display)
# unmap the window, which is what a window manager does to minimise it.
xdotool windowminimize --sync "$WINDOW" 2>/dev/null &
MINIMISER=$!
sleep 1
kill "$MINIMISER" 2>/dev/null
wait "$MINIMISER" 2>/dev/null
if xwininfo -id "$WINDOW" | grep -q 'IsViewable'; then
    xdotool windowunmap --sync "$WINDOW"
fi
sleep 1
echo "minimised: $(measure "$SECONDS_PER_STEP") % of one core"
xdotool windowmap --sync "$WINDOW"
