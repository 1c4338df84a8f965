#!/usr/bin/env bash
# The whole-program figures, each a ratio or a time measured in one run and printed in one table
# beside its goal, so that a change that slows one shows:  tools/benchfigures.sh BUILD_DIR
# The window figures need an X display; without one they run under Xvfb when it is installed.
# PLAY_SECONDS (default 20) is the length of the play measured in a window; BENCH_TEST_COMMAND=1
# also times the whole test command on a fresh clone of the tree.
# SPDX-License-Identifier: GPL-2.0-or-later
set -euo pipefail
build=$(cd "${1:?usage: benchfigures.sh BUILD_DIR}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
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
row() { rows+=("$(printf '%-66s %14s   %s' "$1" "$2" "$3")"); }

# The wall clock in nanoseconds, read by the shell itself: a `date` started for it would add
# its own start-up (a few milliseconds) to every time measured.
now_ns() { local t=${EPOCHREALTIME/[.,]/}; echo $((10#$t * 1000)); }
# Wall time of one command, in nanoseconds.
wall_ns() {
  local t0 t1
  t0=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null 2>&1 || true
  t1=${EPOCHREALTIME/[.,]/}
  echo $(((10#$t1 - 10#$t0) * 1000))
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
  # The whole game in one process, from the program's start: the bot's run of every screen in
  # turn, replayed without a start level. Its program time is that of the Q on the options page
  # that ends the program (the script's last key down before the Enter presses that pad it).
  rm -f rufo1/HISCORE.RF1
  if (cd rufo1 && "$build/bin/playbot" rufo1 game 0 game.input --no-replay >/dev/null 2>&1); then
    game_ms=$(grep ' down 16$' rufo1/game.input | tail -1 | cut -d. -f1)
    # Each replay in a directory of its own, so that every one meets the same empty high scores.
    for i in $(seq 11); do
      mkdir -p "game$i" && cp rufo1/BLOCKS rufo1/MAPS1 rufo1/game.input "game$i/"
    done
    game_ns=$(for i in $(seq 11); do
      (cd "game$i" && wall_ns "$build/bin/rufo1" --headless --input=game.input)
    done | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    row "headless: program time / wall time, rufo1's whole game in one run" \
      "$(ratio "$((game_ms * 1000000))" "$game_ns" "%.0f") x" "at least 40000 x"
  else
    row "headless: program time / wall time, rufo1's whole game in one run" "(bot failed)" "at least 40000 x"
  fi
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

  # ---- CPU of the whole process (every thread) over PLAY_SECONDS of a screen in a window ----
  hz=$(getconf CLK_TCK)
  ticks() { awk '{print $14 + $15}' "$1" 2>/dev/null || echo 0; }
  all_ticks() {
    local sum=0 t
    for t in /proc/"$1"/task/*/stat; do sum=$((sum + $(ticks "$t"))); done
    echo "$sum"
  }
  pct() { awk -v t="$1" -v hz="$hz" -v s="$play_seconds" 'BEGIN {printf "%.1f %%", 100 * t / (hz * s)}'; }
  # NAME GOAL SETTLE DIR PROGRAM ARGS...: the program started in DIR, SETTLE seconds to reach
  # its screen, then its CPU over the play.
  window_cpu() {
    local name=$1 goal=$2 settle=$3 dir=$4 pid a0 a1
    shift 4
    (cd "$dir" && exec "$@" --quit-at=$(((play_seconds + settle + 5) * 1000)) >/dev/null 2>&1) &
    pid=$!
    sleep "$settle"
    a0=$(all_ticks "$pid")
    sleep "$play_seconds"
    a1=$(all_ticks "$pid")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    row "window: CPU of a core, $name" "$(pct $((a1 - a0)))" "$goal"
  }
  # The title skipped with Space: the options page and its animation.
  printf '2500 down 57\n2550 up 57\n' > options.input
  window_cpu "rufo2's options page" "at most 2.0 %" 6 . "$rufo2" --input=options.input
  window_cpu "a rufo2 level, Rufo standing" "at most 1.5 %" 5 . "$rufo2" --start-level=1
  if [ -x "$build/bin/rufo1" ]; then
    window_cpu "a rufo1 level, Rufo standing" "at most 1.5 %" 5 rufo1 "$build/bin/rufo1" --start-level=1
  fi
  if [ -x "$build/bin/mapedit" ]; then
    window_cpu "mapedit's main menu, idle" "at most 1.0 %" 4 . "$build/bin/mapedit"
  fi
fi

# ---- The test suite ----
suite_ns=$(wall_ns ctest --test-dir "$build" -j8)
row "the whole test suite at -j8" "$(ms "$suite_ns")" "at most 10000 ms"
# The whole test command (builds, both suites, fuzzing, soak, the browser's checks) takes minutes
# and installs what is missing: measured only when asked, on a fresh clone of this tree.
if [ -n "${BENCH_TEST_COMMAND:-}" ]; then
  clone=$work/clone
  git clone -q "$src" "$clone"
  t0=$(now_ns)
  if "$clone/build.sh" test >"$work/test-command.log" 2>&1; then
    row "./build.sh test from a fresh clone, $(nproc) cores" "$(ms "$(($(now_ns) - t0))")" "at most 150 s (15 cores), 480 s (2)"
  else
    # The work folder goes at the end: what failed is shown before it does.
    echo "The test command failed; the end of its log:" >&2
    tail -40 "$work/test-command.log" >&2
    row "./build.sh test from a fresh clone" "(failed)" "at most 150 s (15 cores), 480 s (2)"
  fi
else
  row "./build.sh test from a fresh clone" "(BENCH_TEST_COMMAND=1)" "at most 150 s (15 cores), 480 s (2)"
fi

printf '%-66s %14s   %s\n' "figure" "measured" "goal"
printf '%s\n' "${rows[@]}"
