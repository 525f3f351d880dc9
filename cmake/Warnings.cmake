# Warnings for the project's own targets.
function(velquarin_set_warnings target)
  # MSVC has warning levels of its own, not GCC's options.
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
    if(VELQUARIN_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wsign-conversion -Wnon-virtual-dtor)
  if(VELQUARIN_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
