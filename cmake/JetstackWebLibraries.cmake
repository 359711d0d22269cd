include_guard(GLOBAL)

# The browser build's libraries, built for WebAssembly by web/build-libs.sh into the user's cache. JETSTACK_WEB_LIBS
# is the folder it prints: one link per library, each holding include/ and lib/. The targets made here carry the
# names the desktop build gets from find_package and pkg-config, so the engine's and game's build files stay the same.

set(JETSTACK_WEB_LIBS "$ENV{JETSTACK_WEB_LIBS}" CACHE PATH "The web libraries' folder (printed by web/build-libs.sh)")
if(NOT JETSTACK_WEB_LIBS OR NOT IS_DIRECTORY "${JETSTACK_WEB_LIBS}/sdl2/lib")
  message(FATAL_ERROR "JETSTACK_WEB_LIBS: '${JETSTACK_WEB_LIBS}' holds no web libraries: `./build.sh web` builds "
                      "them and configures this preset")
endif()

# Every file, ours and the libraries', with wasm exceptions: an uncaught exception would otherwise end the program.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# C++20's <coroutine> and std::bit_cast over emscripten's older C++ library (web/compat/). Its compiler warns that
# coroutines on std::experimental's types go away in the next version: this one is the one Debian ships.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/web/compat)
add_compile_options(-Wno-deprecated-experimental-coroutine)
# ImGui's headers pick their GLES2 path in the browser otherwise; the library was built with the same define.
add_compile_definitions(IMGUI_IMPL_OPENGL_ES3)

# jetstack_web_library(<target> <folder> [INCLUDE <subfolder>] [LIBS <name>...])
function(jetstack_web_library target folder)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "INCLUDE" "LIBS")
  set(root "${JETSTACK_WEB_LIBS}/${folder}")
  set(include "${root}/include")
  if(ARG_INCLUDE)
    set(include "${include}/${ARG_INCLUDE}")
  endif()
  if(NOT IS_DIRECTORY "${include}")
    message(FATAL_ERROR "jetstack_web_library(${target}): ${include}: no such folder (rebuild with ./build.sh web)")
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  # Before the compiler's own folders: em++ ships old SDL headers of its own.
  target_include_directories(${target} BEFORE INTERFACE "${include}")
  foreach(name ${ARG_LIBS})
    set(file "${root}/lib/lib${name}.a")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "jetstack_web_library(${target}): ${file}: no such library (rebuild with ./build.sh web)")
    endif()
    target_link_libraries(${target} INTERFACE "${file}")
  endforeach()
endfunction()

jetstack_web_library(SDL2::SDL2 sdl2 INCLUDE SDL2 LIBS SDL2)
# JavaScript helpers that SDL's audio calls from its inline scripts, which the linker cannot see. Their names start
# with '$', which the shell would expand on a command line, so they go through a file.
set(JETSTACK_WEB_SDL2_JS ${CMAKE_BINARY_DIR}/sdl2-js-functions.json)
file(WRITE ${JETSTACK_WEB_SDL2_JS} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(SDL2::SDL2 INTERFACE "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${JETSTACK_WEB_SDL2_JS}")
# Dynamics before collision before the maths, as a static link wants them.
jetstack_web_library(PkgConfig::BULLET bullet INCLUDE bullet LIBS BulletDynamics BulletCollision LinearMath)
jetstack_web_library(box2d::box2d box2d LIBS box2d)
jetstack_web_library(PkgConfig::IMGUI imgui INCLUDE imgui LIBS imgui)
jetstack_web_library(PkgConfig::STB stb INCLUDE stb LIBS stb)
jetstack_web_library(fmt::fmt fmt LIBS fmt)
jetstack_web_library(glm::glm headers)
jetstack_web_library(nlohmann_json::nlohmann_json headers)
# Found as on the desktop, below these roots: Recast/Detour by engine/CMakeLists.txt, SDL2_mixer by its CMake
# config (written by web/build-libs.sh).
list(APPEND CMAKE_FIND_ROOT_PATH "${JETSTACK_WEB_LIBS}/recast" "${JETSTACK_WEB_LIBS}/sdl2_mixer")

# WebGL2 through emscripten's GL library; EGL is the platform's own there (SDL makes the context).
add_library(OpenGL::OpenGL INTERFACE IMPORTED GLOBAL)
target_link_options(OpenGL::OpenGL INTERFACE -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2)
add_library(OpenGL::EGL INTERFACE IMPORTED GLOBAL)
