#!/usr/bin/env bash
# Runs the benchmarks of a build configured with -DVELUNDRA_BENCH=ON and prints their table.
#   bench/run.sh BUILD_DIR
# Starts and stops its own Xvfb on a free display; needs no display of its own and works as root.
# Settings (environment): VELUNDRA_BENCH_PAIRS start-up pairs (15), VELUNDRA_BENCH_RUNS complete tests
# for the actions (200), VELUNDRA_BENCH_NICE priority to ask for (-15; 0 keeps the caller's),
# VELUNDRA_BENCH_STRICT=1 to exit with 3 when a target is missed.
set -euo pipefail

build=$(cd "${1:?usage: bench/run.sh BUILD_DIR}" && pwd)
pairs=${VELUNDRA_BENCH_PAIRS:-15}
runs=${VELUNDRA_BENCH_RUNS:-200}
niceness=${VELUNDRA_BENCH_NICE:--15}
for program in app/velundra bench/empty_window bench/label_window bench/startup_probe bench/actions_bench; do
    [ -x "$build/$program" ] || { echo "bench/run.sh: $build/$program is missing: build with -DVELUNDRA_BENCH=ON" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velundra-bench.XXXXXX")
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Nothing from the user's desktop session: own runtime and settings folders, no inherited display, and a
# session bus address that fails at once, so that no program tries to launch a bus of its own.
mkdir -m 700 "$work/runtime" "$work/config"
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config TMPDIR=$work
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_STYLE_OVERRIDE QT_SCALE_FACTOR

# Other work on the machine makes the tails noisy: ask for a higher priority where that is allowed.
prio=()
if [ "$niceness" != 0 ] && nice -n "$niceness" true 2>/dev/null; then
    prio=(nice -n "$niceness")
fi

# Xvfb picks a free display itself and writes its number to the descriptor given.
"${prio[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "bench/run.sh: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 2; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "bench/run.sh: Xvfb gave no display number" >&2; exit 2; }
display=":$(head -n1 "$work/display")"

missed=0
printf '%s, %s cores, load %s\n' "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Start-up on Xvfb $display: exec to MapNotify of the main window, median of $pairs alternating pairs"
printf '%-40s %9s %9s  %-11s %s\n' figure median "" target result
DISPLAY=$display "${prio[@]}" "$build/bench/startup_probe" --pairs "$pairs" --settle-ms 300 \
    --samples "$build/bench/startup_samples.txt" "$build/bench/empty_window" "$build/app/velundra" \
    "$build/bench/label_window" || { [ $? -eq 3 ] && missed=1 || exit 1; }
echo "(every sample: $build/bench/startup_samples.txt)"
echo
echo "User actions in the real window (offscreen), ms from press to handler's return, painting excluded"
echo "(saves: folder on disk in $build/bench, file system $(stat -f -c %T "$build/bench"); folder in memory in /dev/shm)"
printf '%-40s %9s %9s %9s %11s %6s  %-11s %s\n' action median p99 max "p99+paint" n target result
VELUNDRA_BENCH_DISK_DIR=$build/bench "${prio[@]}" "$build/bench/actions_bench" "$runs" \
    "$build/bench/action_samples.tsv" || { [ $? -eq 3 ] && missed=1 || exit 1; }
echo "(every sample: $build/bench/action_samples.tsv)"

if [ "$missed" = 1 ] && [ "${VELUNDRA_BENCH_STRICT:-0}" = 1 ]; then
    exit 3
fi
exit 0
