#!/usr/bin/env bash
# One entry point for people and CI: installs what is missing, builds, and then plays or tests.
#   ./build.sh play [GAME] [ARGS]   build and start GAME (rufo2, the default, or rufo1) in a
#                                   window; ARGS go to the program
#   ./build.sh test          build and run the whole test suite
#   ./build.sh build         only build
#   ./build.sh sanitize      build with AddressSanitizer and UndefinedBehaviorSanitizer (clang,
#                            in build-san/) and run the whole suite there, bot proofs included
#   ./build.sh fuzz SECONDS  build the fuzz targets (in build-san/) and run them for SECONDS, side
#                            by side on the cores (RUFO_JOBS=N: on N of them)
#   ./build.sh soak MINUTES  play random input through every program of the sanitizer build
#                            for MINUTES of program time each
# The test command runs the suite, then the sanitizer build's suite with one bot proof a level
# (all of them: ./build.sh sanitize), a fuzz run of 10 seconds a target and a soak of 2 minutes,
# and the browser build and its checks: beside the rest on four cores or more (their log shown
# at the end); on fewer, the checks come after the three builds, with both suites beside them in
# the idle scheduling class, and the fuzz run and the soak after them.
#   ./build.sh bench         build, then run the benchmarks and the whole-program figures
#   ./build.sh web           build, then the browser build's site in build-web/site
#   ./build.sh webtest       the browser build, then its tests in headless Chromium (the test
#                            command runs them last)
#   ./build.sh deb           the Debian package (dpkg-buildpackage, in build-deb/), checked by
#                            lintian; prints the package's path
# SPDX-License-Identifier: GPL-2.0-or-later
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-play}
[ $# -gt 0 ] && shift

packages=(build-essential cmake pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev libgtest-dev googletest
          hershey-fonts-data console-data)
# The sanitizer build, the fuzz targets and the soak use Debian's clang, its runtimes and its linker.
case "$what" in
  test|sanitize|fuzz|soak) packages+=(clang libclang-rt-14-dev lld) ;;
esac
# The benchmarks need Google Benchmark, and the window figures a display (Xvfb when there is none).
[ "$what" = bench ] && packages+=(libbenchmark-dev xvfb time)
# The browser build needs emscripten, and its tests Chromium and npm (for playwright-core).
case "$what" in
  web) packages+=(emscripten) ;;
  # The package's own build needs (debian/control) and the tools that build and check it.
  deb) packages+=(debhelper dpkg-dev fakeroot lintian pkgconf) ;;
  test|webtest)
    packages+=(emscripten chromium)
    command -v npm >/dev/null || packages+=(npm)
    ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "${missing[@]}"
fi

jobs=${RUFO_JOBS:-$(nproc 2>/dev/null || echo 2)}  # RUFO_JOBS=N on a shared machine

# The ordinary build: optimised, with line tables only for the debug information (a stack trace
# or a profile still names lines; full debug information costs a sixth of the build's time).
build_main() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
  cmake --build build -j "$jobs"
}

# The sanitizer build: every library, program, test and fuzz target with AddressSanitizer and
# UndefinedBehaviorSanitizer, and all but the tests with libFuzzer's coverage, compiled by clang
# and linked by lld. Line tables are all the debug information a sanitizer's report reads to name
# the lines of its stack (full debug information made the build a third longer).
build_san() {
  local flags="-O2 -gline-tables-only -DNDEBUG"
  CC=clang CXX=clang++ cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUFO_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
    -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build build-san -j "$jobs" --target "$@"
  else
    cmake --build build-san -j "$jobs"
  fi
}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Leaks held by system libraries, not ours, are left out of the leak check (tests/lsan-suppressions.txt).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan-suppressions.txt:print_suppressions=0}

# The suite of the sanitizer build; ARGS go to ctest.
test_san() {
  ctest --test-dir build-san --output-on-failure -j "$jobs" "$@"
}

# Runs every fuzz target for $1 seconds of wall-clock time on $2 cores (default: all of them, or
# RUFO_JOBS) from the seeds in fuzz/corpus and the game data; the corpus grows in
# build-san/corpus, and a crash lands in build-san/crashes. The targets run side by side in
# lanes, one core each. In a lane of several targets they run one after another: each but the
# last stops at its part of the time or as soon as it has made its share of executions (6,111 a
# second of the run: eleven million in 30 minutes), and the last runs for whatever time the lane
# has left, so that time a fast target does not need goes to a slower one. The three slowest
# targets have lanes of their own and take the cores beyond the lanes as libFuzzer's jobs and
# workers. With fewer cores than lanes the lanes share them. The lanes, parts and spare cores
# follow the executions a second that each target makes on one core of this build (measured
# over a 30-minute run; in brackets below), so that on 15 cores a run of 30 minutes gives every
# target more than ten million.
run_fuzz() {
  local seconds=$1 cores=${2:-$jobs} targets=0 execs=0 crashes=0 t
  # Absolute paths: the targets work in a directory of their own.
  local top=$PWD/build-san
  local data=$top/data seeds=$top/seeds
  mkdir -p "$top/crashes" "$seeds"
  for t in fuzz/corpus/*/; do
    t=$(basename "$t")
    mkdir -p "$top/corpus/$t" "$seeds/$t"
    cp fuzz/corpus/"$t"/* "$seeds/$t/"
  done
  # The shipped data as seeds: BLOCKS, each rufo2 level, a rufo1 screen as a "MAP." file, the
  # sources of every kind.
  cp "$data/rufo2/BLOCKS" "$seeds/fuzz_blocks/shipped"
  for r in 0 1 2 3 4; do
    dd if="$data/rufo2/MAPS1" of="$seeds/fuzz_rufo2_level/level$r" bs=7920 skip=$r count=1 status=none
  done
  dd if="$data/rufo1/MAPS1" of="$seeds/fuzz_mapfile/screen1" bs=220 skip=2 count=1 status=none
  for r in 2 7 12 21; do
    dd if="$data/rufo1/MAPS1" of="$seeds/fuzz_rufo1_level/level$r" bs=220 skip=$r count=1 status=none
  done
  cp data/blocks.txt "$seeds/fuzz_mkdata_blocks/shipped.txt"
  cp data/portraits.txt "$seeds/fuzz_mkdata_portraits/shipped.txt"
  { printf 'size 20 11\nrecord 1.txt\n%%%%\n'; cat data/rufo1/level01.txt; } > "$seeds/fuzz_mkdata_manifest/shipped.txt"
  { printf '\x13\x0a'; cat data/rufo1/level02.txt; printf '%%%%\n'; cat data/legend.txt; } > "$seeds/fuzz_mkdata_map/shipped"

  local logs=$top/fuzzlogs
  rm -rf "$logs"
  mkdir -p "$logs"
  # Each lane: its targets with the most per cent of the time each may take (the last takes what
  # is left).
  local lanes=(
    "fuzz_mkdata_map:90 fuzz_rufo1_level:100"                             # (7400)
    "fuzz_mkdata_blocks:70 fuzz_mapfile:100"                              # (9700)
    "fuzz_blocks:45 fuzz_mkdata_manifest:50 fuzz_mapfile:100"             # (15700, 14600)
    "fuzz_input_script:10 fuzz_highscores:25 fuzz_mkdata_portraits:100"   # (77700, 29000)
    "fuzz_mkdata_portraits:100"                                           # (5500)
    "fuzz_mapfile:100"                                                    # (2670)
    "fuzz_rufo1_level:100"                                                # (1970)
    "fuzz_rufo2_level:100"                                                # (1290)
  )
  for t in fuzz/corpus/*/; do
    t=$(basename "$t")
    case " ${lanes[*]} " in *" $t:"*) ;; *) echo "fuzz: $t is in no lane of run_fuzz" >&2; return 1 ;; esac
  done
  # The order in which the lanes of one target each take the spare cores: of seven, four go to
  # rufo2's levels, two to rufo1's and one to the map files.
  local spares=(fuzz_rufo2_level fuzz_rufo1_level fuzz_rufo2_level fuzz_rufo1_level fuzz_rufo2_level
                fuzz_mapfile fuzz_rufo2_level fuzz_rufo1_level fuzz_rufo2_level fuzz_mapfile)
  declare -A workers
  local spare=$((cores - ${#lanes[@]})) k=0
  while [ "$spare" -gt 0 ]; do
    t=${spares[$((k % ${#spares[@]}))]}
    workers[$t]=$((${workers[$t]:-1} + 1))
    spare=$((spare - 1)); k=$((k + 1))
  done
  # A target's share of executions, after which a lane moves on to its next target.
  local share=$((seconds * 6111))

  # Runs target $1 for $2 seconds on $3 cores, in lane $4, stopping after $5 executions a core
  # when $5 is given; each job writes its log, fuzz-N.log, in the lane's directory of the target.
  fuzz_one() {
    local t=$1 secs=$2 n=$3 lane=$4 runs=${5:-}
    local opts=(-max_total_time="$secs" -artifact_prefix="$top/crashes/$t-" -print_final_stats=1
                -jobs="$n" -workers="$n")
    [ -n "$runs" ] && opts+=(-runs="$runs")
    case "$t" in
      fuzz_input_script) opts+=(-dict="$PWD/fuzz/input_script.dict") ;;
      fuzz_mkdata_*) opts+=(-dict="$PWD/fuzz/mkdata.dict") ;;
      # A level and at most 40 passes of keys: a longer input plays no further.
      fuzz_rufo2_level) opts+=(-max_len=7960) ;;
      fuzz_rufo1_level) opts+=(-max_len=260) ;;
    esac
    # Short block sources (the shipped seed cut to its first blocks): the compiler reads a long
    # one with the same loop, at a small part of the cost; manifests no longer than the shipped
    # seed and a screen it includes.
    [ "$t" = fuzz_mkdata_blocks ] && opts+=(-max_len=4096)
    [ "$t" = fuzz_mkdata_manifest ] && opts+=(-max_len=1024)
    mkdir -p "$logs/$t/lane$lane"
    (cd "$logs/$t/lane$lane" && "$top/fuzz/$t" "${opts[@]}" "$top/corpus/$t" "$seeds/$t" > driver.log 2>&1)
  }
  local pids=() lane e all=() l=0
  for lane in "${lanes[@]}"; do
    l=$((l + 1))
    for e in $lane; do
      case " ${all[*]} " in *" ${e%%:*} "*) ;; *) all+=("${e%%:*}") ;; esac
    done
    (
      status=0 start=$SECONDS last=${lane##* } n=1
      # Only a lane of one target takes spare cores.
      [ "$lane" = "$last" ] && n=${workers[${last%%:*}]:-1}
      for e in $lane; do
        t=${e%%:*}
        if [ "$e" = "$last" ]; then
          secs=$((seconds - (SECONDS - start)))
          runs=""
        else
          secs=$((seconds * ${e##*:} / 100))
          runs=$share
        fi
        [ "$secs" -ge 1 ] || secs=1
        fuzz_one "$t" "$secs" "$n" "$l" $runs || { echo "$t" >> "$logs/crashed"; status=1; }
      done
      exit $status
    ) &
    pids+=($!)
  done
  for k in "${!pids[@]}"; do wait "${pids[$k]}" || true; done
  for t in "${all[@]}"; do
    targets=$((targets + 1))
    local n
    n=$(find "$logs/$t" -name 'fuzz-*.log' -exec cat {} + 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' |
        awk '{ s += $1 } END { print s + 0 }')
    if grep -qx "$t" "$logs/crashed" 2>/dev/null; then
      crashes=$((crashes + 1))
      echo "fuzz: $t found a crash (build-san/crashes/, logs in $logs/$t/)" >&2
      find "$logs/$t" -name 'fuzz-*.log' -exec tail -n 30 {} + >&2
    fi
    echo "fuzz: $t: $n executions"
    execs=$((execs + n))
  done
  echo "fuzz: $targets targets, $execs executions, $crashes crashes"
  [ "$crashes" -eq 0 ]
}

# The browser build in build-web/site, from the native build's data and fonts.
web_build() {
  # emcc's JavaScript tools need Debian's node modules where the node on PATH is another one.
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DRUFO_HOST_BUILD="$PWD/build" >/dev/null
  cmake --build build-web -j "$jobs"
}

# Its tests in Debian's Chromium, driven by playwright-core (which downloads no browser), at the
# exact version of tests/web/package-lock.json: one that runs on Debian 12's own Node (18).
web_test() {
  local need
  need=$(sed -n 's/.*"node": *">=\([0-9]*\)".*/\1/p' tests/web/package.json | head -n 1)
  if ! node -e "process.exit(+process.versions.node.split('.')[0] >= $need ? 0 : 1)"; then
    echo "The browser checks need Node.js $need or newer; this machine has $(node --version)." >&2
    exit 1
  fi
  local dir=build-web/node
  mkdir -p "$dir"
  # Installed again only when the lock file changed.
  if ! cmp -s tests/web/package-lock.json "$dir/package-lock.json" ||
     [ ! -d "$dir/node_modules/playwright-core" ]; then
    cp tests/web/package.json tests/web/package-lock.json "$dir/"
    npm ci --prefix "$dir" --no-audit --no-fund >/dev/null
  fi
  NODE_PATH="$PWD/$dir/node_modules" node tests/web/browser_test.mjs build build-web/site
}

# The Debian package, built from a copy of the source tree in build-deb/ (dpkg-buildpackage
# writes the package beside the tree it builds). Its build runs the suite without the bot's
# proofs, and no browser build.
deb_build() {
  local top=$PWD/build-deb
  local src=$top/rufo
  rm -rf "$src"
  mkdir -p "$src"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | tar --null -cf - -T - | tar -xf - -C "$src"
  else
    tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$src"
  fi
  (cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b)
  local version arch deb
  version=$(dpkg-parsechangelog -l debian/changelog -S Version)
  arch=$(dpkg-architecture -q DEB_HOST_ARCH)
  deb=$top/rufo_${version}_${arch}.deb
  lintian --fail-on error "$deb"
  echo "The package: $deb"
}

case "$what" in
  play)
    build_main
    game=rufo2
    if [ $# -gt 0 ] && { [ "$1" = rufo2 ] || [ "$1" = rufo1 ]; }; then
      game=$1
      shift
    fi
    cd "build/data/$game"
    exec "../../bin/$game" "$@"
    ;;
  test)
    build_main
    # Under the sanitizers every test runs, and one bot proof a level of either game (the others
    # repeat them with other random sequences and would take most of CI's time).
    san_tests=(-E 'Proof/Shipped(Level|Screen)\..*_K(1|7|42|1000)([^0-9]|$)')
    # The rest of the test command: both suites, the fuzz run and the soak.
    test_rest() {
      ctest --test-dir build --output-on-failure -j "$jobs"
      build_san
      test_san "${san_tests[@]}"
      run_fuzz 10
      build-san/bin/soak 2 build-san/bin build-san/data
    }
    if [ "$jobs" -lt 4 ]; then
      # On a few cores the browser's real-time checks of its pace and cost need the cores whenever
      # they ask. Both builds and the browser build come first; then both suites run beside the
      # browser's checks, in the idle scheduling class, where they take only the time the page
      # leaves (the checks mostly wait on the page's own clock and leave about three quarters of
      # two cores). The suites' log is shown after the checks; the fuzz run, whose length is
      # wall-clock time, and the soak come last.
      build_san
      web_build
      suites_log=build-san/suites.log
      (
        chrt --idle -p 0 "$BASHPID" >/dev/null
        ctest --test-dir build --output-on-failure -j "$jobs"
        test_san "${san_tests[@]}"
      ) > "$suites_log" 2>&1 &
      suites_pid=$!
      # Waited for, not tested in place: a failing step must stop the checks as it would alone.
      web_test &
      web_pid=$!
      web=0 suites=0
      wait "$web_pid" || web=$?
      wait "$suites_pid" || suites=$?
      echo "Both suites (the sanitizer build's after the ordinary one's):"
      cat "$suites_log"
      [ "$web" -eq 0 ] || { echo "The browser's checks failed (status $web)." >&2; exit "$web"; }
      [ "$suites" -eq 0 ] || { echo "A suite failed (status $suites)." >&2; exit "$suites"; }
      run_fuzz 10
      build-san/bin/soak 2 build-san/bin build-san/data
      exit 0
    fi
    # On more cores the browser build and its checks run beside the rest. The checks mostly wait
    # on the page's own clock (seconds of play in real time), so the rest runs at a lower priority
    # meanwhile: the page gets the cores whenever it asks, and its pace and cost are measured as
    # on a quiet machine.
    mkdir -p build-web
    web_log=build-web/browser-checks.log
    ( web_build; web_test ) > "$web_log" 2>&1 &
    web_pid=$!
    (
      renice -n 10 -p "$BASHPID" >/dev/null
      test_rest
    ) &
    # Waited for, not tested in place: a failing step must stop the rest as it would alone.
    rest_pid=$!
    rest=0 web=0
    wait "$rest_pid" || rest=$?
    wait "$web_pid" || web=$?
    echo "The browser build and its checks in headless Chromium:"
    cat "$web_log"
    [ "$web" -eq 0 ] || { echo "The browser build or its checks failed (status $web)." >&2; exit "$web"; }
    exit "$rest"
    ;;
  build) build_main ;;
  sanitize)
    build_san
    test_san
    ;;
  fuzz)
    seconds=${1:-60}
    case "$seconds" in ''|*[!0-9]*) echo "usage: $0 fuzz SECONDS" >&2; exit 2 ;; esac
    build_san fuzz_all gamedata
    run_fuzz "$seconds"
    ;;
  soak)
    minutes=${1:-10}
    case "$minutes" in ''|*[!0-9]*) echo "usage: $0 soak MINUTES" >&2; exit 2 ;; esac
    build_san soak rufo2 rufo1 mapedit keytest gamedata
    build-san/bin/soak "$minutes" build-san/bin build-san/data
    ;;
  bench)
    build_main
    build/bin/bench "$@"
    tools/benchfigures.sh build
    ;;
  web)
    build_main
    web_build
    echo "The site is in build-web/site: serve it (python3 -m http.server -d build-web/site) and open index.html"
    ;;
  webtest)
    build_main
    web_build
    web_test
    ;;
  deb) deb_build ;;
  *) echo "usage: $0 play [rufo2|rufo1] [ARGS] | test | build | bench | sanitize | fuzz SECONDS | soak MINUTES | web | webtest | deb" >&2
     exit 2 ;;
esac
