#!/bin/sh
# Fuzzes the readers of outside data (the targets of tests/fuzz/).
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]
#
# Builds the fuzz_<target> programs with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/ (a build of its own: the
# test build replays the same targets with g++ and needs no clang), then runs
# one target, or every target one after another (all, the default), for
# SECONDS each (default 60; 0 only builds). Each run starts from the
# committed corpus tests/fuzz/corpus/<target>/ and grows a working corpus in
# build-fuzz/corpus/<target>/; FUZZ_MERGE=1 afterwards rebuilds the committed
# corpus minimal (see merge_corpus), and with SECONDS 0 only merges what
# earlier runs found. Crashes, hangs, leaks and
# out-of-memory inputs are written to tests/fuzz/crashes/<target>/, which the
# test build replays as well once it exists. A summary line per target gives
# runs, runs per second and coverage; full logs are in build-fuzz/logs/.
#
# The layout target starts the toolkit: without a DISPLAY it runs under
# xvfb-run.
#
# Needs Debian's clang and its runtime libraries (clang, libclang-rt-14-dev).
# Environment: FUZZ_JOBS (build jobs, default 2), FUZZ_MERGE (1: merge back).
set -eu
cd "$(dirname "$0")/.."

TARGETS="effect parserblock shader font exec completion zip imagetga imagepng imagejpg archiveimage lua lshader glsl
    wav ogg kbm kba 3ds bsp layout"
WHICH=${1:-all}
SECONDS_EACH=${2:-60}
BUILD=build-fuzz
JOBS=${FUZZ_JOBS:-2}

if [ "$WHICH" = all ]; then
    RUN="$TARGETS"
else
    case " $TARGETS " in
    *" $WHICH "*) RUN="$WHICH" ;;
    *) echo "fuzz.sh: unknown target '$WHICH'; targets: $TARGETS" >&2; exit 2 ;;
    esac
fi

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz.sh: clang++ not found; install clang and libclang-rt-14-dev" >&2
    exit 1
fi

if [ ! -f "$BUILD/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVORLUME_SANITIZE=ON -DVORLUME_BUILD_EDITOR=OFF -DVORLUME_BUILD_BENCH=OFF \
        -DVORLUME_FUZZ_ENGINE=libfuzzer \
        -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
fi
programs=""
for t in $RUN; do
    programs="$programs fuzz_$t"
done
# shellcheck disable=SC2086
cmake --build "$BUILD" -j"$JOBS" --target $programs

[ "$SECONDS_EACH" -gt 0 ] || [ "${FUZZ_MERGE:-0}" = 1 ] || exit 0

mkdir -p "$BUILD/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# with_display TARGET COMMAND...: runs the command, under a virtual X
# display when the target needs one and there is none, and with the leak
# suppressions of the toolkit's own caches.
with_display() {
    if [ "$1" != layout ]; then
        shift
        "$@"
        return
    fi
    shift
    export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/toolkit-leaks.supp"
    if [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
    else
        "$@"
    fi
}

# merge_corpus TARGET WORK: rebuilds the committed corpus of the target as
# its named files (seeds and kept regression cases, always kept) plus the
# fewest inputs, from its unnamed files and the working corpus, that reach
# edges the named ones do not. libFuzzer names what it adds by its SHA-1.
# Edges only (-use_counters=0): hit counts would keep hundreds of files per
# target, which the working corpus holds anyway.
merge_corpus() {
    committed="tests/fuzz/corpus/$1"
    fresh="$BUILD/merge/$1"
    rm -rf "$fresh" "$fresh.old"
    mkdir -p "$fresh" "$fresh.old"
    for f in "$committed"/*; do
        [ -f "$f" ] || continue
        if basename "$f" | grep -Eqx '[0-9a-f]{40}'; then
            cp "$f" "$fresh.old/"
        else
            cp "$f" "$fresh/" # named by hand: a seed or a regression case
        fi
    done
    with_display "$1" "$BUILD/bin/fuzz_$1" -merge=1 -use_counters=0 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
        -close_fd_mask=3 "$fresh" "$fresh.old" "$2" || return 1
    rm -f "$committed"/*
    cp "$fresh"/* "$committed/"
}

status=0
for t in $RUN; do
    work="$BUILD/corpus/$t"
    crashes="tests/fuzz/crashes/$t"
    log="$BUILD/logs/$t.log"
    mkdir -p "$work" "$crashes" "tests/fuzz/corpus/$t"
    # Limits: one allocation of 256 MB at most, as the replay tests allow (an
    # image of 64 MB fits); no input may take ten seconds. Console output is
    # dropped (-close_fd_mask).
    if [ "$SECONDS_EACH" -eq 0 ]; then
        # FUZZ_MERGE=1 with no time: merge what earlier runs found.
        merge_corpus "$t" "$work" >"$log" 2>&1 || status=1
        echo "fuzz_$t: corpus merged, $(ls "tests/fuzz/corpus/$t" | wc -l) files ($log)"
        continue
    fi
    if with_display "$t" "$BUILD/bin/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=256 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$crashes/" \
        "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
        result=ok
    else
        result=FINDING
        status=1
    fi
    rmdir "$crashes" 2>/dev/null || true
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    echo "fuzz_$t: $result, ${runs:-?} runs, ${speed:-?} runs/s, coverage ${cov:-?} edges, ${ft:-?} features ($log)"
    if [ "${FUZZ_MERGE:-0}" = 1 ]; then
        merge_corpus "$t" "$work" >>"$log" 2>&1 || status=1
    fi
done
exit $status
