include_guard(GLOBAL)

# Compiler warnings for one of our own targets; errors as well when JETSTACK_WERROR is ON.
function(jetstack_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
  if(JETSTACK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# jetstack_folder_library(<target> <folder> <list variable> [DEPS <target>...])
#
# A static library of every .cpp in <folder> (relative to the calling CMakeLists.txt), with the repository root and
# the generated headers on its include path; appended to <list variable> in the caller's scope. Skipped while the
# folder has no sources.
function(jetstack_folder_library target folder list)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "" "DEPS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${JETSTACK_GENERATED_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  jetstack_target(${target})
  set(${list} ${${list}} ${target} PARENT_SCOPE)
endfunction()
