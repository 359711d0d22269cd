#!/usr/bin/env bash
# The one entry point: installs missing Debian packages, configures, builds, runs, tests.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libbullet-dev libbox2d-dev librecast-dev libimgui-dev libglm-dev nlohmann-json3-dev libstb-dev
  libcli11-dev libfmt-dev
  libgl1-mesa-dri libegl-mesa0 fonts-dejavu-core
)

usage() {
  cat <<'USAGE'
usage: ./build.sh <command> [args...]

  run [args...]     build the release preset and run build/release/bin/jetstack with the arguments
  test              build and run the tests under the release preset, then under the asan preset
  build [preset]    configure and build one preset: debug, release (default) or asan
  bench             build the release preset and run every benchmark in build/release/bin/*Bench
  help              print this text

Missing Debian packages are installed with apt-get (as root, or through sudo -n).
USAGE
}

ensure_packages() {
  local missing=() pkg
  for pkg in "${PACKAGES[@]}"; do
    if [[ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)" != "install ok installed" ]]; then
      missing+=("$pkg")
    fi
  done
  if ((${#missing[@]} == 0)); then
    echo "build.sh: all ${#PACKAGES[@]} packages present"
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

build_preset() {
  local preset="$1"
  # Explicit returns: callers may run this inside a condition, where set -e does not apply.
  cmake --preset "$preset" || return 1
  cmake --build --preset "$preset" -j "$(nproc)"
}

test_preset() {
  local preset="$1"
  build_preset "$preset" && ctest --preset "$preset" -j "$(nproc)" --output-on-failure
}

command="${1:-help}"
(($# > 0)) && shift

case "$command" in
  run)
    ensure_packages
    build_preset release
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
    ensure_packages
    build_preset "${1:-release}"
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
  help | -h | --help)
    usage
    ;;
  *)
    echo "build.sh: unknown command '$command'" >&2
    usage >&2
    exit 2
    ;;
esac
