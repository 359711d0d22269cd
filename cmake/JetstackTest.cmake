include_guard(GLOBAL)
include(JetstackTarget)

# jetstack_add_test(FILE <Name>Test.cpp [GL] [TIMEOUT <seconds>] [LABELS <label>...] [LIBS <target>...])
#
# LIBS names what the test links instead of the whole engine (e.g. one module: jetstack_engine_core).
# GL marks a test that opens an SDL window with a GL context: it runs on SDL's offscreen video driver (no display
# needed) with the GL driver kept loaded to the end (tests/support/GlDriverResidency.cpp) and the suppressions of
# tests/support/gl-driver-leaks.supp, which together keep the driver's own leaks out of LeakSanitizer's report.
#
# One GoogleTest executable per file, named after the file, run as a single ctest test named after its path below
# tests/ without the extension (tests/engine/core/TransformTest.cpp -> engine/core/TransformTest), with
# ASAN_OPTIONS=detect_stack_use_after_return=1 in its environment.
function(jetstack_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "GL" "FILE;TIMEOUT" "LABELS;LIBS")
  if(NOT ARG_FILE)
    message(FATAL_ERROR "jetstack_add_test(): FILE is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "jetstack_add_test(): unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()

  get_filename_component(source ${ARG_FILE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(exe ${source} NAME_WE)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/tests ${source})
  string(REGEX REPLACE "\\.[^./]*$" "" test_name ${relative})

  add_executable(${exe} ${source})
  if(NOT ARG_LIBS)
    set(ARG_LIBS jetstack_engine)
  endif()
  target_link_libraries(${exe} PRIVATE GTest::gtest_main GTest::gmock ${ARG_LIBS})
  jetstack_target(${exe} TEST)

  add_test(NAME ${test_name} COMMAND ${exe})
  # AddressSanitizer finds a stack use after return (a routine writing to a dead local, say) only when asked;
  # builds without it ignore the setting.
  set_tests_properties(${test_name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
                                              ENVIRONMENT "ASAN_OPTIONS=detect_stack_use_after_return=1")
  if(ARG_GL)
    target_link_libraries(${exe} PRIVATE jetstack_test_gl_support)
    set_tests_properties(
      ${test_name}
      PROPERTIES ENVIRONMENT
                 "SDL_VIDEODRIVER=offscreen;ASAN_OPTIONS=detect_stack_use_after_return=1;\
LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/gl-driver-leaks.supp")
  endif()
  if(ARG_LABELS)
    set_tests_properties(${test_name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
