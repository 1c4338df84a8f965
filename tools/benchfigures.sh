#!/usr/bin/env bash
# The whole-program figures, each a ratio or a time measured in one run and printed in one table
# beside its goal, so that a change that slows one shows:  tools/benchfigures.sh BUILD_DIR
# The window figures need an X display; without one they run under Xvfb when it is installed.
# PLAY_SECONDS (default 20) is the length of the play measured in a window.
# SPDX-License-Identifier: GPL-2.0-or-later
set -euo pipefail
build=$(cd "${1:?usage: benchfigures.sh BUILD_DIR}" && pwd)
play_seconds=${PLAY_SECONDS:-20}
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$build/data/rufo2/BLOCKS" "$build/data/rufo2/MAPS1" "$work/"
cd "$work"
rufo2=$build/bin/rufo2

rows=()
row() { rows+=("$(printf '%-58s %14s   %s' "$1" "$2" "$3")"); }

now_ns() { date +%s%N; }
# Wall time of one command, in nanoseconds.
wall_ns() {
  local t0 t1
  t0=$(now_ns)
  "$@" >/dev/null 2>&1 || true
  t1=$(now_ns)
  echo $((t1 - t0))
}
# Median wall time of N runs of a command, in nanoseconds.
median_ns() {
  local n=$1 i
  shift
  for ((i = 0; i < n; i++)); do wall_ns "$@"; done | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
ratio() { awk -v a="$1" -v b="$2" -v f="${3:-%.2f}" 'BEGIN {printf f, a / b}'; }
ms() { awk -v ns="$1" 'BEGIN {printf "%.1f ms", ns / 1e6}'; }

# ---- The bot's run of every level, headless: its plan, the replay, traced and untraced ----
program_ms_total=0
wall_ns_total=0
traced_ns_total=0
bot_worst_ns=0
slowest_ratio=""
for level in 1 2 3 4 5; do
  rm -f HISCORE.RK2
  bot_ns=$(wall_ns "$build/bin/playbot" rufo2 "$level" 3 "bot$level.input" --no-replay)
  [ "$bot_ns" -gt "$bot_worst_ns" ] && bot_worst_ns=$bot_ns
  row "bot: plan and recording of rufo2 level $level" "$(ms "$bot_ns")" "at most 1000 ms"
  replay=("$rufo2" --headless --start-level="$level" --random-skip=3 --input="bot$level.input" --quit-at=1300000)
  "${replay[@]}" --trace="replay$level.trace" >/dev/null 2>&1 || true
  program_ms=$(grep -o '"ms":[0-9]*' "replay$level.trace" | tail -1 | cut -d: -f2)
  untraced=$(median_ns 5 "${replay[@]}")
  traced=$(median_ns 5 "${replay[@]}" --trace="replay$level.trace")
  level_ratio=$(ratio "$((program_ms * 1000000))" "$untraced" "%.0f")
  row "headless: program time / wall time, rufo2 level $level" "$level_ratio x" "at least 40000 x"
  if [ -z "$slowest_ratio" ] || [ "$level_ratio" -lt "$slowest_ratio" ]; then slowest_ratio=$level_ratio; fi
  program_ms_total=$((program_ms_total + program_ms))
  wall_ns_total=$((wall_ns_total + untraced))
  traced_ns_total=$((traced_ns_total + traced))
done
row "headless: program time / wall time, all rufo2 levels" \
  "$(ratio "$((program_ms_total * 1000000))" "$wall_ns_total" "%.0f") x" "at least 40000 x"
row "traced / untraced wall time, all rufo2 levels" "$(ratio "$traced_ns_total" "$wall_ns_total") x" "at most 1.20 x"
row "bot: slowest rufo2 level" "$(ms "$bot_worst_ns")" "at most 1000 ms"

# ---- The bot's run of every rufo1 screen, headless ----
if [ -x "$build/bin/rufo1" ]; then
  mkdir -p rufo1 && cp "$build/data/rufo1/BLOCKS" "$build/data/rufo1/MAPS1" rufo1/
  screen_worst_ns=0
  screen_worst=0
  program_ms_total=0
  wall_ns_total=0
  for level in $(seq 1 20); do
    rm -f rufo1/HISCORE.RF1
    bot_ns=$(cd rufo1 && wall_ns "$build/bin/playbot" rufo1 "$level" 3 "bot$level.input" --no-replay)
    if [ "$bot_ns" -gt "$screen_worst_ns" ]; then
      screen_worst_ns=$bot_ns
      screen_worst=$level
    fi
    replay=("$build/bin/rufo1" --headless --start-level="$level" --random-skip=3 --input="bot$level.input" --quit-at=90000)
    (cd rufo1 && "${replay[@]}" --trace="replay$level.trace" >/dev/null 2>&1) || true
    program_ms=$(grep -o '"ms":[0-9]*' "rufo1/replay$level.trace" | tail -1 | cut -d: -f2)
    untraced=$(cd rufo1 && median_ns 3 "${replay[@]}")
    program_ms_total=$((program_ms_total + program_ms))
    wall_ns_total=$((wall_ns_total + untraced))
  done
  row "headless: program time / wall time, all rufo1 screens" \
    "$(ratio "$((program_ms_total * 1000000))" "$wall_ns_total" "%.0f") x" "at least 40000 x"
  row "bot: slowest rufo1 screen (screen $screen_worst)" "$(ms "$screen_worst_ns")" "at most 100 ms"
fi

# ---- Peak memory ----
/usr/bin/time -o peak.txt -f '%M' "$rufo2" --headless --start-level=3 --random-skip=3 --input=bot3.input \
  --quit-at=1300000 >/dev/null 2>&1 || true
peak_kb=$(tail -1 peak.txt)
row "peak memory, headless replay of rufo2 level 3" "$peak_kb KB" ""

# ---- Start-up to the first picture: a run that ends at 1 ms of program time ----
row "start-up to the first picture, headless" "$(ms "$(median_ns 11 "$rufo2" --headless --quit-at=1)")" "at most 5 ms"
if [ -x "$build/bin/rufo1" ]; then
  mkdir -p rufo1 && cp "$build/data/rufo1/"* rufo1/
  rufo1_start=$(cd rufo1 && median_ns 11 "$build/bin/rufo1" --headless --quit-at=1)
  row "start-up to the first picture, headless, rufo1" "$(ms "$rufo1_start")" "at most 5 ms"
fi

if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  done
fi
if [ -z "${DISPLAY:-}" ]; then
  row "window figures" "(no display)" "install xvfb"
else
  row "start-up to the first picture, in a window" "$(ms "$(median_ns 5 "$rufo2" --quit-at=1)")" "at most 80 ms"

  # ---- CPU per second of play in a window: rufo2 level 1, Rufo standing ----
  hz=$(getconf CLK_TCK)
  ticks() { awk '{print $14 + $15}' "$1" 2>/dev/null || echo 0; }
  all_ticks() {
    local sum=0 t
    for t in /proc/"$1"/task/*/stat; do sum=$((sum + $(ticks "$t"))); done
    echo "$sum"
  }
  "$rufo2" --start-level=1 --quit-at=$(((play_seconds + 8) * 1000)) >/dev/null 2>&1 &
  pid=$!
  sleep 3  # past the start-up and the level's start screen
  main0=$(ticks "/proc/$pid/task/$pid/stat")
  all0=$(all_ticks "$pid")
  x0=0
  [ -n "$xvfb_pid" ] && x0=$(ticks "/proc/$xvfb_pid/stat")
  sleep "$play_seconds"
  main1=$(ticks "/proc/$pid/task/$pid/stat")
  all1=$(all_ticks "$pid")
  x1=0
  [ -n "$xvfb_pid" ] && x1=$(ticks "/proc/$xvfb_pid/stat")
  wait "$pid" || true
  pct() { awk -v t="$1" -v hz="$hz" -v s="$play_seconds" 'BEGIN {printf "%.1f %%", 100 * t / (hz * s)}'; }
  row "window: CPU of the program's own thread, of a core" "$(pct $((main1 - main0)))" "at most 1 %"
  row "window: CPU of all the program's threads, of a core" "$(pct $((all1 - all0)))" "at most 5 %"
  [ -n "$xvfb_pid" ] && row "window: CPU of the X server (Xvfb), of a core" "$(pct $((x1 - x0)))" ""
fi

# ---- The test suite ----
suite_ns=$(wall_ns ctest --test-dir "$build" -j8)
row "the whole test suite at -j8" "$(ms "$suite_ns")" "at most 10000 ms"

printf '%-58s %14s   %s\n' "figure" "measured" "goal"
printf '%s\n' "${rows[@]}"
