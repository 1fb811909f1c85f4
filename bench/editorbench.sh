# Shared by the benchmarks that drive the real editor (sourced, with ROOT
# set to the source tree).

# editor_bench_find NAME: sets EXE to $VORLUME_EXE or the first editor built
# in build/, build-rel/ or build-asan/; ends the script when there is none.
editor_bench_find() {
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
        echo "$1: no editor executable found; build one (scripts/run.sh) or set VORLUME_EXE" >&2
        exit 1
    fi
}

# editor_bench_need NAME TOOL...: ends the script when a tool is missing.
editor_bench_need() {
    name=$1
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 1; }
    done
}
