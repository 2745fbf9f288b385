# The hardening a distribution expects of its programs: stack protector, fortified libc calls in
# optimised builds, read-only relocations bound at start-up, position-independent executables.
# The sanitizer and fuzz builds are left without (the sanitizers replace the checked libc calls,
# and ASan's own stack checks make the stack protector pointless there).
#
# SKERAM_HARDENING_COMPILE_OPTIONS and SKERAM_HARDENING_LINK_OPTIONS hold the flags, which
# cmake/Options.cmake gives every target through skeram_options; SKERAM_HARDENED says whether they
# apply (the package test checks the programs with hardening-check then).

set(SKERAM_HARDENED OFF)
set(SKERAM_HARDENING_COMPILE_OPTIONS)
set(SKERAM_HARDENING_LINK_OPTIONS)

if(SKERAM_SANITIZE OR SKERAM_FUZZ OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux"
   OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

set(SKERAM_HARDENED ON)
list(APPEND SKERAM_HARDENING_COMPILE_OPTIONS -fstack-protector-strong)
# Probes the stack page by page, so a large frame cannot jump over the guard page.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fstack-clash-protection SKERAM_HAVE_STACK_CLASH_PROTECTION)
if(SKERAM_HAVE_STACK_CLASH_PROTECTION)
  list(APPEND SKERAM_HARDENING_COMPILE_OPTIONS -fstack-clash-protection)
endif()
# Not -fcf-protection: an executable is marked for Intel CET only when every object linked into
# it is, and Debian 12's C start files (Scrt1.o, crti.o) are not, so the mark never appears.
# _FORTIFY_SOURCE needs the optimiser (glibc warns without it); a value given in CFLAGS or
# CXXFLAGS (dpkg-buildflags, a distribution's own level) is left as given.
if(NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
  list(APPEND SKERAM_HARDENING_COMPILE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
list(APPEND SKERAM_HARDENING_LINK_OPTIONS LINKER:-z,relro,-z,now)

# CMAKE_POSITION_INDEPENDENT_CODE makes the objects position independent; this makes the link
# of an executable a PIE link too (-pie), whatever the compiler's default.
include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE pie_message LANGUAGES C CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(WARNING "Executables cannot be linked as PIE: ${pie_message}")
endif()
