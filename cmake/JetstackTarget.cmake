include_guard(GLOBAL)

# Compiler warnings for one of our own targets; errors as well when JETSTACK_WERROR is ON.
function(jetstack_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
  if(JETSTACK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
