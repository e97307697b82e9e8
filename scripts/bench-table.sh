#!/usr/bin/env bash
# One run of every start-up and batch figure set against its goal in
# docs/performance.md ("The whole table, before and after"), on a build of
# the bench preset, everything pinned to the same cores. Each part's output
# goes to OUT/<part>.txt.
# Usage: scripts/bench-table.sh BUILD_DIR OUT [PARTS...]
#   PARTS  any of: callgrind startup external ext4 tmpfs python (default all)
# CPUS (default 8-11) the cores; ROUNDS (default 30) start-up rounds;
# REPS (default 8) benchmark repetitions.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath "$1")
out=$(realpath -m "$2")
shift 2
parts=${*:-callgrind startup external ext4 tmpfs python}
cpus=${CPUS:-8-11}
rounds=${ROUNDS:-30}
reps=${REPS:-8}
mkdir -p "$out"
pin() { taskset -c "$cpus" "$@"; }
bench() {
    pin "$build/bench/korvane_bench" --benchmark_repetitions="$reps" --benchmark_min_time=0.01 \
        --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
        --benchmark_color=false "$@"
}
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
xvfb() {
    pin env -u QT_QPA_PLATFORM -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$runtime" \
        xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$@"
}
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
stamp() {
    echo "# $1: $(date -u +%H:%M:%S), load $(cut -d' ' -f1-3 /proc/loadavg)," \
        "sources $source at $(git -C "$source" rev-parse --short HEAD) (as checked out now)"
}

for part in $parts; do
    case $part in
    callgrind)
        { stamp "$part"; pin "$here/startup-callgrind.sh" "$build"; } > "$out/$part.txt" 2>&1 ;;
    startup)
        # The benchmark's own watcher, the build tree's program, without and
        # with a session D-Bus and the accessibility bus.
        {
            stamp "$part, accessibility bus off"
            xvfb "$build/bench/korvane_startup_bench" "$rounds" \
                "$build/app/korvane" "$build/bench/korvane_empty_window"
            stamp "$part, accessibility bus on"
            xvfb dbus-run-session -- bash -c '
                dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
                QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"' a11y \
                "$build/bench/korvane_startup_bench" "$rounds" "$build/app/korvane" "$build/bench/korvane_empty_window" \
                2> >(grep -v -e '^dbus-daemon' -e '^SpiRegistry' >&2)
        } > "$out/$part.txt" 2>&1 ;;
    external)
        { stamp "$part"; pin "$here/startup-external.sh" "$build" "$rounds"; } > "$out/$part.txt" 2>&1 ;;
    ext4)
        # The files (and the journal) in TMPDIR's folder on the ext4 disk.
        {
            stamp "$part (TMPDIR ${TMPDIR:-/tmp}: $(findmnt -no FSTYPE -T "${TMPDIR:-/tmp}"))"
            bench --benchmark_filter='BM_(ApplyCommandRun|RawApplyLoop|SetCommand)/10{3,4}x6KiB/'
            bench --benchmark_repetitions=5 \
                --benchmark_filter='BM_Reference(Command|RawLoop)/[a-z_]*_10000/|BM_ReferencePaired'
        } > "$out/$part.txt" 2>&1 ;;
    tmpfs)
        # The files and the journal on tmpfs.
        {
            stamp "$part"
            TMPDIR=/dev/shm bench --benchmark_filter='BM_(ApplyCommandRun|RawApplyLoop|SetCommand)/10{3,4}x6KiB_tmpfs|BM_Reference(Command|RawLoop)/.*_tmpfs|BM_FirstOutput|BM_ConfirmationBox/10000|BM_SummaryBox/10000|BM_ApplyCommandBoxes'
        } > "$out/$part.txt" 2>&1 ;;
    python)
        { stamp "$part"; pin /usr/bin/python3 "$here/set-vs-python.py" "$build" 7; } > "$out/$part.txt" 2>&1 ;;
    *) echo "unknown part $part" >&2; exit 2 ;;
    esac
    echo "$part done: $out/$part.txt"
done
