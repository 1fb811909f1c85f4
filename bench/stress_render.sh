#!/bin/sh
# Frames per second and peak resident memory of `vorlume-cli render` of the
# stress effect (data/effects/stress.fx) at 10 000, 100 000 and 1 000 000
# particles, 160x120, GLSL on, with particle_threads 1 (the baseline, in the
# same run) and 0 (one per core); prints each run's speed over the baseline.
#
#   [REPEAT=N] bench/stress_render.sh [CLI] [SECONDS] [BASELINE_CLI]
#
# CLI defaults to build-rel/bin/vorlume-cli; SECONDS (default 1) is the effect
# time rendered at 30 frames per second. BASELINE_CLI, when given, is another
# build of the program (an older one) run with no console lines; its runs are
# the baseline instead. Each render runs REPEAT times (default 3) and the
# fastest counts.
#
# Two figures a run. render_fps is the whole command's: frames over wall time,
# start-up (engine, shaders, filling the pools) included, as a user of the
# command sees it. frame_fps is the frame alone, update, rebuild and draw on
# llvmpipe with the read-back and PNG of 160x120: each case is rendered again
# for twice the time, and the extra frames over the extra time leave the
# start-up out. A frame benchmark of its own would time the same preview
# scene frame; this one does it on the real program.
set -eu
cd "$(dirname "$0")/.."

CLI=${1:-build-rel/bin/vorlume-cli}
SECONDS_RENDERED=${2:-1}
BASELINE_CLI=${3:-}
REPEAT=${REPEAT:-3}
FPS=30
FRAMES=$(awk "BEGIN { print int($SECONDS_RENDERED * $FPS + 0.999) }")
LONG_SECONDS=$(awk "BEGIN { print 2 * $SECONDS_RENDERED }")
LONG_FRAMES=$(awk "BEGIN { print int($LONG_SECONDS * $FPS + 0.999) }")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# render EFFECT SECONDS CLI [OPTION...]: runs one render; prints "<wall seconds> <peak RSS in MB>".
render() {
    effect=$1
    duration=$2
    cli=$3
    shift 3
    rm -rf "$WORK/out"
    start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$WORK/rss" "$cli" --data data render "$effect" --out "$WORK/out" --size 160x120 \
        --fps $FPS --duration "$duration" --seed 1 "$@" >/dev/null 2>"$WORK/err" || {
        cat "$WORK/err" >&2
        exit 1
    }
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v k="$(tail -n 1 "$WORK/rss")" 'BEGIN { printf "%.4f %.0f\n", e - s, k / 1024 }'
}

# fastest EFFECT SECONDS CLI [OPTION...]: REPEAT renders; prints the shortest
# wall time and the largest peak RSS. The shortest run is the one least
# disturbed by whatever else the machine did meanwhile.
fastest() {
    best=""
    for _ in $(seq "$REPEAT"); do
        best=$(printf '%s\n%s\n' "$best" "$(render "$@")" | awk 'NF == 2 {
            if (t == "" || $1 < t) t = $1
            if ($2 > m) m = $2
        } END { printf "%s %s\n", t, m }')
    done
    echo "$best"
}

# measure EFFECT CLI [OPTION...]: prints "<render fps> <frame fps> <peak RSS in MB>".
measure() {
    effect=$1
    cli=$2
    shift 2
    short=$(fastest "$effect" "$SECONDS_RENDERED" "$cli" "$@")
    long=$(fastest "$effect" "$LONG_SECONDS" "$cli" "$@")
    awk -v s="$short" -v l="$long" -v f="$FRAMES" -v lf="$LONG_FRAMES" 'BEGIN {
        split(s, a, " "); split(l, b, " ")
        printf "%.3f %.3f %.0f\n", f / a[1], (lf - f) / (b[1] - a[1]), (a[2] > b[2] ? a[2] : b[2])
    }'
}

printf '%-10s %-22s %10s %10s %10s %10s %10s\n' particles run render_fps x_baseline frame_fps x_baseline RSS_MB
for total in 10000 100000 1000000; do
    per=$((total / 10))
    sed "s/numparticles 100000/numparticles $per/" data/effects/stress.fx >"$WORK/stress.fx"
    if [ -n "$BASELINE_CLI" ]; then
        base=$(measure "$WORK/stress.fx" "$BASELINE_CLI")
        base_name="baseline build"
    else
        base=$(measure "$WORK/stress.fx" "$CLI" -e 'particle_threads 1')
        base_name="particle_threads 1"
    fi
    set -- $base
    base_fps=$1
    base_frame=$2
    printf '%-10s %-22s %10s %10s %10s %10s %10s\n' "$total" "$base_name" "$1" 1.00 "$2" 1.00 "$3"
    for threads in 1 0; do
        [ -z "$BASELINE_CLI" ] && [ "$threads" = 1 ] && continue
        set -- $(measure "$WORK/stress.fx" "$CLI" -e "particle_threads $threads")
        printf '%-10s %-22s %10s %10.2f %10s %10.2f %10s\n' "$total" "particle_threads $threads" "$1" \
            "$(awk -v a="$1" -v b="$base_fps" 'BEGIN { print a / b }')" "$2" \
            "$(awk -v a="$2" -v b="$base_frame" 'BEGIN { print a / b }')" "$3"
    done
done
