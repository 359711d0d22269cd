#!/usr/bin/env bash
# The one entry point: installs missing Debian packages, configures, builds, runs, tests.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libbullet-dev libbox2d-dev librecast-dev libimgui-dev libglm-dev nlohmann-json3-dev libstb-dev
  libcli11-dev libfmt-dev libsdl2-mixer-dev libsndfile1-dev
  libgl1-mesa-dri libegl-mesa0 libgl-dev libegl-dev libopengl-dev fonts-dejavu-core
  locales
)
# Only `fuzz` needs these: clang and its runtimes, libFuzzer's among them.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# Only `web` and `test-web` need these: the compiler, its JavaScript parser, unpacking Debian's source packages,
# the browser and its driver's WebSocket client.
WEB_PACKAGES=(emscripten node-acorn dpkg-dev xz-utils chromium python3 python3-websocket)

# The fuzz targets (fuzz/CMakeLists.txt), each with the largest input it is given, in bytes.
FUZZ_TARGETS=(preference-file:16384 designer-data:65536 culture-number:512)

usage() {
  cat <<'USAGE'
usage: ./build.sh <command> [args...]

  run [args...]     build the game (the jetstack target of the release preset) and run it with the arguments
  test              build everything and run the tests under the release preset, then under the asan preset
  build [preset]    configure and build one preset: debug, release (default), asan or fuzz
  bench             build the release preset and run every benchmark in build/release/bin/*Bench
  fuzz [SECONDS]    build the fuzz preset (clang) and run each fuzz target for SECONDS (default 60) at once,
                    seeded from fuzz/regressions/ and assets/; findings land in build/fuzz/findings/<target>/
  web               build the browser page into build/web/ (emscripten; the libraries are built once into
                    ${XDG_CACHE_HOME:-~/.cache}/jetstack-web/; Recast/Detour's tarball is read from
                    $JETSTACK_THIRD_PARTY, default ../shared/third_party)
  test-web          build the page and play it by touch in headless Chromium (web/test/test_web.py); figures and
                    screenshots land in build/web-test/
  help              print this text

Missing Debian packages are installed with apt-get (as root, or through sudo -n). JOBS=N limits the parallel
compile jobs (default: every core).
USAGE
}

# ensure_packages [package...]: PACKAGES and the ones named.
ensure_packages() {
  local missing=() pkg wanted=("${PACKAGES[@]}" "$@")
  for pkg in "${wanted[@]}"; do
    if [[ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)" != "install ok installed" ]]; then
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]} == 0)); then
    echo "build.sh: all ${#wanted[@]} packages present"
    return 0
  fi

  local sudo=()
  if ((EUID != 0)); then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo=(sudo -n)
    else
      echo "build.sh: missing packages; install them with:" >&2
      echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
  fi
  echo "build.sh: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# build_preset <preset> [target...]
build_preset() {
  local preset="$1" targets=()
  shift
  (($# > 0)) && targets=(--target "$@")
  # Explicit returns: callers may run this inside a condition, where set -e does not apply.
  cmake --preset "$preset" || return 1
  cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}" "${targets[@]}"
}

test_preset() {
  local preset="$1"
  build_preset "$preset" && ctest --preset "$preset" -j "$(nproc)" --output-on-failure
}

# The shipped assets as designer-data fuzz inputs: the whole folder as one, and each file alone. An input holds
# files each introduced by a line "### <path in the folder>" (fuzz/DesignerDataFuzz.cpp).
pack_assets() {
  local into="$1" file
  rm -rf "$into" && mkdir -p "$into"
  while IFS= read -r file; do
    printf '### %s\n' "$file" >>"$into/assets.txt"
    cat "assets/$file" >>"$into/assets.txt"
    printf '\n' >>"$into/assets.txt"
    cp "assets/$file" "$into/${file//\//-}"
  done < <(cd assets && find . -type f -name '*.json' | sed 's|^\./||' | sort)
}

# Runs every fuzz target for $1 seconds, all at once, then says what each found.
run_fuzzers() {
  local seconds="$1" scratch="${TMPDIR:-/tmp}" entry name limit pids=() failed=()
  # Each input is written to files: on a memory file system that costs no disk syncs.
  [[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm
  mkdir -p build/fuzz/logs
  pack_assets build/fuzz/seeds/designer-data
  for entry in "${FUZZ_TARGETS[@]}"; do
    name="${entry%%:*}" limit="${entry##*:}"
    local seeds=("fuzz/regressions/$name")
    [[ -d "build/fuzz/seeds/$name" ]] && seeds+=("build/fuzz/seeds/$name")
    mkdir -p "build/fuzz/corpus/$name" "build/fuzz/findings/$name"
    # The first folder is the growing corpus, kept between runs; the seed folders are only read.
    TMPDIR="$scratch" "build/fuzz/bin/${name//-/_}_fuzz" "build/fuzz/corpus/$name" "${seeds[@]}" \
      -max_total_time="$seconds" -max_len="$limit" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/findings/$name/" >"build/fuzz/logs/$name.log" 2>&1 &
    pids+=($!)
  done
  local i=0
  for entry in "${FUZZ_TARGETS[@]}"; do
    name="${entry%%:*}"
    local runs
    if wait "${pids[$i]}"; then
      runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/logs/$name.log")"
      echo "build.sh: fuzz $name: ${runs:-?} inputs in ${seconds} s, no finding"
    else
      failed+=("$name")
      echo "build.sh: fuzz $name: FOUND a fault; the input is in build/fuzz/findings/$name/, the report in" \
        "build/fuzz/logs/$name.log. Once it is fixed, add the input to fuzz/regressions/$name/." >&2
      grep -m 3 -E 'ERROR|does not hold|SUMMARY' "build/fuzz/logs/$name.log" >&2 || true
    fi
    i=$((i + 1))
  done
  ((${#failed[@]} == 0))
}

# Builds the libraries for WebAssembly (once: they are cached) and the game's page into build/web/.
build_web() {
  export NODE_PATH=/usr/share/nodejs  # emscripten's optimiser finds acorn there
  local libs
  libs="$(JOBS="${JOBS:-$(nproc)}" web/build-libs.sh)" || {
    echo "build.sh: the libraries for the web did not build (see above)" >&2
    return 1
  }
  export JETSTACK_WEB_LIBS="$libs"
  cmake --preset web || return 1
  cmake --build --preset web -j "${JOBS:-$(nproc)}" || return 1
  echo "build.sh: the page is in build/web/ (serve the folder over HTTP and open index.html)"
}

command="${1:-help}"
(($# > 0)) && shift

case "$command" in
  run)
    ensure_packages
    build_preset release jetstack
    exec build/release/bin/jetstack "$@"
    ;;
  test)
    ensure_packages
    failed=()
    for preset in release asan; do
      if ! test_preset "$preset"; then
        failed+=("$preset")
      fi
    done
    if ((${#failed[@]} > 0)); then
      echo "build.sh: tests failed under: ${failed[*]}" >&2
      exit 1
    fi
    echo "build.sh: all tests passed under release and asan"
    ;;
  build)
    if [[ "${1:-release}" == fuzz ]]; then
      ensure_packages "${FUZZ_PACKAGES[@]}"
    else
      ensure_packages
    fi
    build_preset "${1:-release}"
    ;;
  fuzz)
    seconds="${1:-60}"
    if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds == 0)); then
      echo "build.sh: fuzz takes a whole number of seconds, not '$seconds'" >&2
      exit 2
    fi
    ensure_packages "${FUZZ_PACKAGES[@]}"
    build_preset fuzz
    run_fuzzers "$seconds"
    ;;
  bench)
    ensure_packages
    build_preset release
    shopt -s nullglob
    benches=(build/release/bin/*Bench)
    if ((${#benches[@]} == 0)); then
      echo "build.sh: no benchmarks in build/release/bin"
      exit 0
    fi
    for bench in "${benches[@]}"; do
      "$bench" --benchmark_min_time=0.05
    done
    ;;
  web)
    ensure_packages "${WEB_PACKAGES[@]}"
    build_web
    ;;
  test-web)
    ensure_packages "${WEB_PACKAGES[@]}"
    build_web
    /usr/bin/python3 web/test/test_web.py --site build/web --out build/web-test
    ;;
  help | -h | --help)
    usage
    ;;
  *)
    echo "build.sh: unknown command '$command'" >&2
    usage >&2
    exit 2
    ;;
esac
