#!/bin/bash
# The idle editor's cost: starts the real editor on a sample effect under a
# virtual X display, and reports
#   - start-up: seconds from the start of the process to its main window
#     (seen by xdotool), and to the preview's first drawn frame: the editor
#     logs " - First frame drawn N ms after the start", N counted by the
#     process itself from its start (in steps of the kernel's clock tick);
#   - CPU time in percent of one core (user + system from /proc/PID/stat) over
#     a few seconds each: playing, paused (Space on the preview) and minimised.
# The pause step checks that the picture stands still afterwards; when it
# still moves, the editor has no pause yet and the step says so.
#
# Usage: bench/editor_idle.sh [EFFECT.fx] [SECONDS]
#   VORLUME_EXE   the editor to measure; default: the optimised tree of
#                 scripts/run.sh (build/), else build-rel/, else build-asan/
#                 (the sanitizers make every figure several times larger).
# Needs Xvfb (xvfb-run), xdotool, xwininfo and ImageMagick's import.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1600x1000x24' "$0" "$@"
fi

EFFECT=${1:-$ROOT/data/effects/fire.fx}
SECONDS_PER_STEP=${2:-5}
. "$ROOT/bench/editorbench.sh"
editor_bench_find editor_idle
editor_bench_need editor_idle xdotool xwininfo import

# A home and a working directory of its own: no remembered window place or
# layout file of the user's changes what is measured.
WORK=$(mktemp -d /tmp/editor_idle.XXXXXX)
PID=
cleanup() {
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
        # A terminate closes the window as File > Exit does; a second one
        # ends the editor at once if it has not gone by then.
        kill "$PID" 2>/dev/null
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 "$PID" 2>/dev/null || break
            sleep 0.2
        done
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

cd "$WORK"
START=$(now)
HOME=$WORK "$EXE" "$EFFECT" >"$WORK/editor.log" 2>&1 &
PID=$!

WINDOW=$(timeout 120 xdotool search --sync --all --onlyvisible --pid "$PID" --name '^Vorlume' 2>/dev/null | head -1)
WINDOW_AT=$(now)
if [ -z "$WINDOW" ]; then
    echo "editor_idle: the main window never showed" >&2
    cat "$WORK/editor.log" >&2
    exit 1
fi
# The editor's own line; reading its log costs it nothing.
FIRST_FRAME_MS=
for _ in $(seq 1 1200); do
    FIRST_FRAME_MS=$(sed -n 's/.*First frame drawn \([0-9]*\) ms after the start.*/\1/p' "$WORK/editor.log" | head -1)
    [ -n "$FIRST_FRAME_MS" ] && break
    sleep 0.1
done

echo "editor:   $EXE"
echo "effect:   $EFFECT"
echo "display:  $(xdpyinfo 2>/dev/null | awk '/dimensions:/ { print $2 }'), window $(xwininfo -id "$WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')"
awk -v s="$START" -v w="$WINDOW_AT" 'BEGIN { printf "start-up to main window:      %.2f s\n", w - s }'
if [ -n "$FIRST_FRAME_MS" ]; then
    awk -v f="$FIRST_FRAME_MS" 'BEGIN { printf "start-up to first drawn frame: %.2f s\n", f / 1000 }'
else
    echo "start-up to first drawn frame: never (no \"First frame drawn\" line in two minutes)"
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
