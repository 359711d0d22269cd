include_guard(GLOBAL)

# The heavy headers most of our files include (the JSON library alone costs about 3 s of compiling per file),
# compiled once per preset into jetstack_pch and jetstack_test_pch and reused by every target of ours.
set(JETSTACK_PCH_HEADERS
    <algorithm> <cmath> <cstdint> <functional> <memory> <optional> <string> <string_view> <unordered_map> <vector>
    <fmt/format.h> <glm/glm.hpp> <glm/gtc/quaternion.hpp> <nlohmann/json.hpp>)

# Compiler warnings for one of our own targets; errors as well when JETSTACK_WERROR is ON. With JETSTACK_PCH, the
# target reuses the precompiled headers: jetstack_test_pch (with GoogleTest's) when it is a test (TEST), jetstack_pch
# otherwise. Those two are made first (jetstack_make_pch), with the same warnings, so the flags match.
function(jetstack_target target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "TEST;NO_PCH" "" "")
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
  if(JETSTACK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(JETSTACK_PCH AND NOT ARG_NO_PCH)
    # The headers' own definitions (FMT_SHARED) must be the same as when they were precompiled.
    target_link_libraries(${target} PRIVATE fmt::fmt glm::glm nlohmann_json::nlohmann_json)
    if(ARG_TEST)
      target_precompile_headers(${target} REUSE_FROM jetstack_test_pch)
    else()
      target_precompile_headers(${target} REUSE_FROM jetstack_pch)
    endif()
  endif()
endfunction()

# The two targets that own the precompiled headers: small static libraries of one empty file each.
function(jetstack_make_pch)
  if(NOT JETSTACK_PCH)
    return()
  endif()
  set(empty ${JETSTACK_GENERATED_DIR}/pch-empty.cpp)
  file(CONFIGURE OUTPUT ${empty} CONTENT "")  # written once, so it never rebuilds
  add_library(jetstack_pch STATIC ${empty})
  target_link_libraries(jetstack_pch PRIVATE fmt::fmt glm::glm nlohmann_json::nlohmann_json)
  target_precompile_headers(jetstack_pch PRIVATE ${JETSTACK_PCH_HEADERS})
  jetstack_target(jetstack_pch NO_PCH)
  if(EMSCRIPTEN)
    return()  # the browser build has no tests
  endif()
  add_library(jetstack_test_pch STATIC ${empty})
  target_link_libraries(jetstack_test_pch PRIVATE fmt::fmt glm::glm nlohmann_json::nlohmann_json GTest::gtest
                                                  GTest::gmock)
  target_precompile_headers(jetstack_test_pch PRIVATE ${JETSTACK_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
  jetstack_target(jetstack_test_pch NO_PCH)
endfunction()

# jetstack_folder_library(<target> <folder> <list variable> SOURCES <file>... [DEPS <target>...])
#
# A static library of the named sources in <folder> (relative to the calling CMakeLists.txt), with the repository
# root and the generated headers on its include path; appended to <list variable> in the caller's scope.
function(jetstack_folder_library target folder list)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "" "SOURCES;DEPS")
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "jetstack_folder_library(${target}): SOURCES is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "jetstack_folder_library(${target}): unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/)
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${JETSTACK_GENERATED_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  jetstack_target(${target})
  set(${list} ${${list}} ${target} PARENT_SCOPE)
endfunction()
