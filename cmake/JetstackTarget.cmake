include_guard(GLOBAL)

# Compiler warnings for one of our own targets; errors as well when JETSTACK_WERROR is ON.
function(jetstack_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
  if(JETSTACK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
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
