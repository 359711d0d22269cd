#!/usr/bin/env bash
# Builds the game's libraries for WebAssembly with Debian's emscripten, once, into a cache outside the checkout:
#   ${JETSTACK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/jetstack-web}/<library>-<version>-<key>/{include,lib}
# where <key> hashes the compiler's version, the flags and the library's recipe below, so a change to any of them
# builds that library anew and a fresh clone (or CI) on the same machine reuses what is there.
# Sources come from Debian's source packages through a private source list inside the cache (the system's apt
# sources are never touched); Recast/Detour from its tarball in JETSTACK_THIRD_PARTY (default: ../shared/third_party
# beside the checkout).
# Prints, as its last line, the folder that holds one link per library (sdl2, bullet, ...): the JETSTACK_WEB_LIBS
# of the web preset.
set -euo pipefail
# Command substitutions fail the script as well (each library is built inside one).
shopt -s inherit_errexit

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${JETSTACK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/jetstack-web}"
jobs="${JOBS:-$(nproc)}"
export NODE_PATH=/usr/share/nodejs

# Every file, libraries included, with wasm exceptions (an uncaught throw otherwise ends the program); no threads.
FLAGS=(-O2 -fwasm-exceptions)

# The Debian source packages (bookworm) and their exact versions: the cache key names them.
declare -A VERSION=(
  [libsdl2]=2.26.5+dfsg-1
  [libsdl2-mixer]=2.6.2+dfsg-2
  [bullet]=3.24+dfsg-2
  [box2d]=2.4.1-3
  [imgui]=1.86+ds-1
  [fmtlib]=9.1.0+ds1-2
  [libstb]=0.0~git20220908.8b5f1f3+ds-1
)
RECAST_NAME=recastnavigation-e75adf8

say() { echo "web libs: $*" >&2; }
fail() {
  echo "web libs: $*" >&2
  exit 1
}

src="$cache/sources"
apt_private=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$src/apt/sources.list.d"
  -o Dir::State::Lists="$src/apt/lists" -o Dir::Cache="$src/apt/cache" -o Debug::NoDropPrivs=true)

# fetch <package>: unpacks the package's source (Debian's patches applied) and prints its folder.
fetch() {
  local pkg="$1" version="${VERSION[$1]}" dir="$src/$1-${VERSION[$1]}"
  if [[ ! -f "$dir/.unpacked" ]]; then
    mkdir -p "$src/apt/sources.list.d" "$src/apt/lists/partial" "$src/apt/cache/archives/partial" "$src/dl"
    if [[ ! -f "$src/apt/sources.list.d/bookworm-src.sources" ]]; then
      printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n' \
        >"$src/apt/sources.list.d/bookworm-src.sources"
    fi
    if [[ ! -f "$src/apt/.updated" ]]; then
      apt-get "${apt_private[@]}" update >&2 || fail "apt-get update: the private source list in $src/apt failed"
      touch "$src/apt/.updated"
    fi
    (cd "$src/dl" && apt-get "${apt_private[@]}" source --download-only "$pkg=$version" >&2) ||
      fail "apt-get source: $pkg=$version: not in Debian's archive (a newer version may have replaced it: change" \
        "VERSION in web/build-libs.sh)"
    rm -rf "$dir"
    dpkg-source --no-check -x "$src/dl/${pkg}_${version#*:}.dsc" "$dir" >&2 ||
      fail "dpkg-source: $pkg=$version: could not unpack"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# compile <out.a> <extra flags...> -- <sources...>: compiles each source with em++/emcc in parallel, archives them.
compile() {
  local out="$1" flags=()
  local objs="$out.objs"
  shift
  while [[ "$1" != -- ]]; do
    flags+=("$1")
    shift
  done
  shift
  rm -rf "$objs" && mkdir -p "$objs"
  printf '%s\n' "$@" | JOBS_FLAGS="${FLAGS[*]} ${flags[*]}" OBJS="$objs" xargs -P "$jobs" -I{} sh -c '
    f="{}"; o="$OBJS/$(echo "$f" | sha1sum | cut -c1-12).o"
    case "$f" in *.c) cc=emcc; std=-std=gnu11;; *) cc=em++; std=-std=c++20;; esac
    $cc $std $JOBS_FLAGS -c "$f" -o "$o" || { echo "web libs: compile failed: $f" >&2; exit 255; }'
  emar rcs "$out" "$objs"/*.o
  rm -rf "$objs"
}

build_sdl2() {
  local from="$1" to="$2"
  # Its configure checks take about 5 minutes under emcc: this is why the cache exists.
  emcmake cmake -S "$from" -B "$to/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$to" \
    -DCMAKE_C_FLAGS="${FLAGS[*]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF >&2
  cmake --build "$to/build" -j "$jobs" >&2
  cmake --install "$to/build" >&2
  rm -rf "$to/build"
}

build_sdl2_mixer() {
  local from="$1" to="$2" sdl2="$3"
  # Only the mixer itself: every optional decoder off (no MUSIC_* defined), the sounds are made in memory.
  mkdir -p "$to/include/SDL2" "$to/lib"
  cp "$from/include/SDL_mixer.h" "$to/include/SDL2/"
  compile "$to/lib/libSDL2_mixer.a" -I"$sdl2/include/SDL2" -I"$from/include" -I"$from/src" -I"$from/src/codecs" -- \
    "$from"/src/*.c "$from"/src/codecs/*.c
  # find_package(SDL2_mixer CONFIG) finds it as on the desktop (the web build puts this folder on its find root).
  mkdir -p "$to/lib/cmake/SDL2_mixer"
  cat >"$to/lib/cmake/SDL2_mixer/SDL2_mixerConfig.cmake" <<'CONFIG'
# SDL2_mixer built for WebAssembly by jetstack's web/build-libs.sh, without its optional decoders.
get_filename_component(_sdl2_mixer_root "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  add_library(SDL2_mixer::SDL2_mixer STATIC IMPORTED)
  set_target_properties(SDL2_mixer::SDL2_mixer PROPERTIES
    IMPORTED_LOCATION "${_sdl2_mixer_root}/lib/libSDL2_mixer.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_sdl2_mixer_root}/include/SDL2")
endif()
set(SDL2_mixer_FOUND TRUE)
CONFIG
}

build_bullet() {
  local from="$1" to="$2" part
  mkdir -p "$to/include/bullet" "$to/lib"
  (cd "$from/src" && find . -name '*.h' -exec cp --parents {} "$to/include/bullet/" \;)
  (cd "$from/src" && cp btBulletCollisionCommon.h btBulletDynamicsCommon.h "$to/include/bullet/")
  for part in LinearMath BulletCollision BulletDynamics; do
    # Each part has one all-in-one source besides its files: skip those so nothing is defined twice.
    mapfile -t files < <(find "$from/src/$part" -name '*.cpp' ! -name '*All.cpp' | sort)
    compile "$to/lib/lib$part.a" -I"$from/src" -- "${files[@]}"
  done
}

build_box2d() {
  local from="$1" to="$2"
  mkdir -p "$to/include" "$to/lib"
  cp -r "$from/include/box2d" "$to/include/"
  mapfile -t files < <(find "$from/src" -name '*.cpp' | sort)
  compile "$to/lib/libbox2d.a" -I"$from/include" -I"$from/src" -- "${files[@]}"
}

build_recast() {
  local from="$1" to="$2" part
  mkdir -p "$to/include/recastnavigation" "$to/lib"
  for part in Recast Detour DetourCrowd DetourTileCache DebugUtils; do
    cp "$from/$part/Include/"*.h "$to/include/recastnavigation/"
  done
  for part in Recast Detour DetourCrowd DetourTileCache DebugUtils; do
    compile "$to/lib/lib$part.a" -I"$to/include/recastnavigation" -- "$from/$part/Source/"*.cpp
  done
}

build_imgui() {
  local from="$1" to="$2"
  # The core only: the game draws ImGui's lists with its own renderer, not through ImGui's backends.
  mkdir -p "$to/include/imgui" "$to/lib"
  cp "$from"/imgui.h "$from"/imconfig.h "$from"/imgui_internal.h "$from"/imstb_*.h "$to/include/imgui/"
  compile "$to/lib/libimgui.a" -DIMGUI_IMPL_OPENGL_ES3 -I"$from" -- \
    "$from"/imgui.cpp "$from"/imgui_draw.cpp "$from"/imgui_tables.cpp "$from"/imgui_widgets.cpp "$from"/imgui_demo.cpp
}

build_fmt() {
  local from="$1" to="$2"
  mkdir -p "$to/include" "$to/lib"
  cp -r "$from/include/fmt" "$to/include/"
  compile "$to/lib/libfmt.a" -I"$from/include" -- "$from/src/format.cc"
}

build_stb() {
  local from="$1" to="$2"
  # As Debian's libstb does: the headers, and the implementations of the two the engine uses (reading images,
  # writing PNGs) in the library.
  mkdir -p "$to/include/stb" "$to/lib" "$to/gen"
  cp "$from"/stb_image.h "$from"/stb_image_write.h "$to/include/stb/"
  printf '#define STB_IMAGE_IMPLEMENTATION\n#include "stb_image.h"\n' >"$to/gen/stb_image.c"
  printf '#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include "stb_image_write.h"\n' >"$to/gen/stb_image_write.c"
  compile "$to/lib/libstb.a" -I"$to/include/stb" -- "$to/gen/stb_image.c" "$to/gen/stb_image_write.c"
  rm -rf "$to/gen"
}

emversion="$(emcc --version | head -1)" || fail "emcc: not found (Debian package emscripten)"

# library <name> <package or -> <recipe> [recipe args...]: builds into the cache unless there already; prints where.
library() {
  local name="$1" pkg="$2" recipe="$3" version key dir from
  shift 3
  if [[ "$pkg" == - ]]; then version="$RECAST_NAME"; else version="${VERSION[$pkg]}"; fi
  key="$({
    echo "$emversion ${FLAGS[*]} $*"
    declare -f "$recipe"
    if declare -f "$recipe" | grep -qw compile; then declare -f compile; fi
  } | sha1sum | cut -c1-10)"
  dir="$cache/$name-$version-$key"
  if [[ ! -f "$dir/.complete" ]]; then
    if [[ "$pkg" == - ]]; then
      local tarball="${JETSTACK_THIRD_PARTY:-$root/../shared/third_party}/$RECAST_NAME.tar.gz"
      [[ -f "$tarball" ]] || fail "Recast/Detour: $tarball: no such file (set JETSTACK_THIRD_PARTY to the folder" \
        "that holds $RECAST_NAME.tar.gz)"
      from="$src/$RECAST_NAME"
      rm -rf "$from" && mkdir -p "$from"
      tar -xzf "$tarball" -C "$from" --strip-components=1 || fail "Recast/Detour: $tarball: cannot unpack"
    else
      from="$(fetch "$pkg")"
    fi
    say "building $name $version into $dir"
    local started=$SECONDS
    rm -rf "$dir" && mkdir -p "$dir"
    "$recipe" "$from" "$dir" "$@"
    touch "$dir/.complete"
    say "$name built in $((SECONDS - started)) s"
  fi
  echo "$dir"
}

sdl2="$(library sdl2 libsdl2 build_sdl2)"
mixer="$(library sdl2_mixer libsdl2-mixer build_sdl2_mixer "$sdl2")"
bullet="$(library bullet bullet build_bullet)"
box2d="$(library box2d box2d build_box2d)"
recast="$(library recast - build_recast)"
imgui="$(library imgui imgui build_imgui)"
fmt="$(library fmt fmtlib build_fmt)"
stb="$(library stb libstb build_stb)"

# One folder of links naming this set, so the game's build needs a single path.
set_key="$(echo "$sdl2 $mixer $bullet $box2d $recast $imgui $fmt $stb" | sha1sum | cut -c1-10)"
set_dir="$cache/set-$set_key"
if [[ ! -d "$set_dir" ]]; then
  mkdir -p "$set_dir.tmp/headers/include"
  for pair in sdl2:"$sdl2" sdl2_mixer:"$mixer" bullet:"$bullet" box2d:"$box2d" recast:"$recast" imgui:"$imgui" \
    fmt:"$fmt" stb:"$stb"; do
    ln -sfn "${pair#*:}" "$set_dir.tmp/${pair%%:*}"
  done
  # Header-only libraries from their Debian packages (libglm-dev, nlohmann-json3-dev): their folders alone, never
  # /usr/include itself, whose C library headers are not emscripten's.
  ln -sfn /usr/include/glm "$set_dir.tmp/headers/include/glm"
  ln -sfn /usr/include/nlohmann "$set_dir.tmp/headers/include/nlohmann"
  mv "$set_dir.tmp" "$set_dir"
fi
echo "$set_dir"
