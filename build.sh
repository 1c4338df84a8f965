#!/usr/bin/env bash
# One entry point for people and CI: installs what is missing, builds, and then plays or tests.
#   ./build.sh play [GAME] [ARGS]   build and start GAME (rufo2, the default, or rufo1) in a
#                                   window; ARGS go to the program
#   ./build.sh test          build and run the whole test suite, the browser build's tests too
#   ./build.sh build         only build
#   ./build.sh bench         build, then run the benchmarks and the whole-program figures
#   ./build.sh web           build, then the browser build's site in build-web/site
#   ./build.sh webtest       the browser build, then only its tests in headless Chromium
set -euo pipefail
cd "$(dirname "$0")"
what=${1:-play}
[ $# -gt 0 ] && shift

packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev zlib1g-dev libgtest-dev googletest
          hershey-fonts-data console-data)
# The benchmarks need Google Benchmark, and the window figures a display (Xvfb when there is none).
[ "$what" = bench ] && packages+=(libbenchmark-dev xvfb time)
# The browser build needs emscripten, and its tests Chromium and npm (for playwright-core).
case "$what" in
  web) packages+=(emscripten) ;;
  test | webtest)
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

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

# The browser build in build-web/site, from the native build's data and fonts.
web_build() {
  # emcc's JavaScript tools need Debian's node modules where the node on PATH is another one.
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DRUFO_HOST_BUILD="$PWD/build" >/dev/null
  cmake --build build-web -j "$jobs"
}

# Its tests in Debian's Chromium, driven by playwright-core (which downloads no browser).
web_test() {
  [ -d build-web/node/node_modules/playwright-core ] ||
    npm install --prefix build-web/node --no-save --no-audit --no-fund playwright-core@1 >/dev/null
  NODE_PATH="$PWD/build-web/node/node_modules" node tests/web/browser_test.mjs build build-web/site
}

case "$what" in
  play)
    game=rufo2
    if [ $# -gt 0 ] && { [ "$1" = rufo2 ] || [ "$1" = rufo1 ]; }; then
      game=$1
      shift
    fi
    cd "build/data/$game"
    exec "../../bin/$game" "$@"
    ;;
  test)
    ctest --test-dir build --output-on-failure -j "$jobs"
    web_build
    web_test
    ;;
  build) ;;
  bench)
    build/bin/bench "$@"
    tools/benchfigures.sh build
    ;;
  web)
    web_build
    echo "The site is in build-web/site: serve it (python3 -m http.server -d build-web/site) and open index.html"
    ;;
  webtest)
    web_build
    web_test
    ;;
  *) echo "usage: $0 play [rufo2|rufo1] [ARGS] | test | build | bench | web | webtest" >&2; exit 2 ;;
esac
