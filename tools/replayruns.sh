#!/usr/bin/env bash
# Runs a fixed set of scripted runs and writes their traces, sound logs and screenshots to OUTDIR,
# so that two builds can be compared byte for byte (a refactor or an optimisation must not change
# any of them):  tools/replayruns.sh BUILD_DIR OUTDIR ;  diff -r OUTDIR_BEFORE OUTDIR_AFTER
# SPDX-License-Identifier: GPL-2.0-or-later
set -euo pipefail
build=$(cd "${1:?usage: replayruns.sh BUILD_DIR OUTDIR}" && pwd)
mkdir -p "${2:?usage: replayruns.sh BUILD_DIR OUTDIR}"
out=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/data/rufo2/BLOCKS" "$build/data/rufo2/MAPS1" "$work/"
if [ -d "$build/data/rufo1" ]; then
  mkdir -p "$work/rufo1"
  cp "$build/data/rufo1/BLOCKS" "$build/data/rufo1/MAPS1" "$work/rufo1/"
fi
cd "$work"
shots() {  # screenshot options every STEP ms up to END
  local name=$1 step=$2 end=$3 t
  for ((t = step; t <= end; t += step)); do printf -- '--screenshot=%d:%s/%s-%06d.png ' "$t" "$out" "$name" "$t"; done
}
run() {  # NAME ARGS...: one headless run of rufo2 with its trace and sound log
  local name=$1; shift
  rm -f HISCORE.RK2
  "$build/bin/rufo2" --headless --trace="$out/$name.trace" --sound-log="$out/$name.sound" "$@" \
    >"$out/$name.stdout" 2>&1 || echo "exit $?" >>"$out/$name.stdout"
  [ -f HISCORE.RK2 ] && cp HISCORE.RK2 "$out/$name.hiscore" || true
}
# The bot's run of every level for one draw count: its plan, its script and the replay.
for level in 1 2 3 4 5; do
  rm -f HISCORE.RK2
  "$build/bin/playbot" rufo2 "$level" 3 "$out/bot$level.input" --no-replay >"$out/bot$level.stdout" 2>&1 ||
    echo "exit $?" >>"$out/bot$level.stdout"
  run "replay$level" --start-level="$level" --random-skip=3 --input="$out/bot$level.input" \
    --quit-at=1300000 $(shots "replay$level" 25000 1300000)
done
# A game left alone: Rufo stands until the energy is gone, every life, then the game-over screen.
run idle --start-level=1 --quit-at=900000 $(shots idle 20000 900000)
# A walk into a Kelthar, the quit prompt answered with N, then Esc and Y.
cat >walk.input <<'IN'
3000 down 45
9000 up 45
9100 down 44
15000 up 44
20000 down 1
20100 up 1
21000 type n
24000 down 1
24100 up 1
25000 type y
30000 down 28
30100 up 28
IN
run walk --start-level=2 --input=walk.input --quit-at=60000 $(shots walk 1500 60000)
# Sound off and the overview map, pause and teleport keys.
cat >keys.input <<'IN'
2000 down 59
2100 up 59
4000 down 28
4100 up 28
6000 type p
9000 type p
10000 down 60
10100 up 60
11000 down 61
11100 up 61
IN
run keys --start-level=3 --input=keys.input --quit-at=20000 $(shots keys 500 20000)
run nosound -s --start-level=4 --quit-at=10000 $(shots nosound 1000 10000)
# rufo1, where it is built: a level left alone, a walk with jumps, the bot's runs, and the front
# end's way in.
if [ -x "$build/bin/rufo1" ] && [ -d rufo1 ]; then
  cd rufo1
  run1() {  # NAME ARGS...: one headless run of rufo1 with its trace and sound log
    local name=$1; shift
    rm -f HISCORE.RF1
    "$build/bin/rufo1" --headless --trace="$out/$name.trace" --sound-log="$out/$name.sound" "$@" \
      >"$out/$name.stdout" 2>&1 || echo "exit $?" >>"$out/$name.stdout"
    [ -f HISCORE.RF1 ] && cp HISCORE.RF1 "$out/$name.hiscore" || true
  }
  run1 r1idle --start-level=3 --quit-at=400000 $(shots r1idle 10000 400000)
  cat >walk1.input <<'IN'
3000 down 45
6000 down 57
6200 up 57
9000 up 45
9500 down 44
14000 up 44
15000 down 40
19000 up 40
21000 down 1
21100 up 1
22000 type y
IN
  for level in 1 7 14 20; do
    run1 "r1walk$level" --start-level="$level" --input=walk1.input --quit-at=40000 $(shots "r1walk$level" 1000 40000)
  done
  # The bot's run of four screens for one draw count, and its replay.
  for level in 1 8 14 20; do
    rm -f HISCORE.RF1
    "$build/bin/playbot" rufo1 "$level" 3 "$out/r1bot$level.input" --no-replay >"$out/r1bot$level.stdout" 2>&1 ||
      echo "exit $?" >>"$out/r1bot$level.stdout"
    run1 "r1replay$level" --start-level="$level" --random-skip=3 --input="$out/r1bot$level.input" \
      --quit-at=90000 $(shots "r1replay$level" 5000 90000)
  done
  printf '1000 type x\n4000 type 1\n12000 down 1\n12100 up 1\n13000 type y\n' >menu1.input
  run1 r1menu --input=menu1.input --quit-at=30000 $(shots r1menu 1000 30000)
  cd ..
fi
