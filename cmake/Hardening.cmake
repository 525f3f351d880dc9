# The Linux binaries as Debian hardens its own: glibc's checked variants of the string and memory
# functions wherever the compiler optimises (they need it), and every symbol bound at start, so
# that the relocation tables become read-only before any code runs (velquarin_bind_now).
# Sanitizer builds keep their own interceptors.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT VELQUARIN_SANITIZERS
   AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  add_compile_definitions("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>")
endif()

function(velquarin_bind_now target)
  target_link_options(${target} PRIVATE "LINKER:-z,relro,-z,now")
endfunction()
