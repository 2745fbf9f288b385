# skeram_options: the compile and link options of this build variant, linked (PRIVATE) by every
# target of the project: warnings, Qt's definitions, the sanitizer or fuzzer instrumentation and
# the hardening of cmake/Hardening.cmake. MSVC spellings sit beside the GCC/Clang ones.
# Included from the top-level CMakeLists.txt after Hardening.cmake; skeram_check_options() at its
# end fails the configure when a target does not link it, so no library is left uninstrumented.

set(skeram_msvc "$<CXX_COMPILER_ID:MSVC>")

add_library(skeram_options INTERFACE)
target_compile_options(skeram_options INTERFACE "$<IF:${skeram_msvc},/W4,-Wall;-Wextra>")
target_compile_definitions(skeram_options INTERFACE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)

if(SKERAM_SANITIZE)
  # MSVC has AddressSanitizer alone, and its compiler adds the runtime to the link itself.
  if(MSVC AND NOT SKERAM_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "MSVC builds with SKERAM_SANITIZE=address only, not ${SKERAM_SANITIZE}")
  endif()
  # The list of sanitizers is comma-separated, and a comma separates a generator expression's
  # arguments.
  string(REPLACE "," "$<COMMA>" sanitizers "${SKERAM_SANITIZE}")
  target_compile_options(skeram_options INTERFACE
    "$<IF:${skeram_msvc},/fsanitize=address,-fsanitize=${sanitizers};-fno-omit-frame-pointer;-fno-sanitize-recover=all>")
  target_link_options(skeram_options INTERFACE "$<$<NOT:${skeram_msvc}>:-fsanitize=${sanitizers}>")
endif()

if(SKERAM_FUZZ)
  # Every library the fuzz targets reach carries the fuzzer's coverage and the address and
  # undefined-behaviour checks; the targets themselves link libFuzzer (fuzz/CMakeLists.txt).
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SKERAM_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  target_compile_options(skeram_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(skeram_options INTERFACE -fsanitize=address,undefined)
endif()

# Empty where Hardening.cmake found nothing to apply (sanitizer and fuzz builds, Windows, MSVC).
target_compile_options(skeram_options INTERFACE ${SKERAM_HARDENING_COMPILE_OPTIONS})
target_link_options(skeram_options INTERFACE ${SKERAM_HARDENING_LINK_OPTIONS})

# skeram_check_options(): every compiled target of the project links skeram_options.
function(skeram_check_options)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(missing)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        get_target_property(libs ${t} LINK_LIBRARIES)
        if(NOT "skeram_options" IN_LIST libs)
          list(APPEND missing ${t})
        endif()
      endif()
    endforeach()
  endwhile()
  if(missing)
    message(FATAL_ERROR "These targets do not link skeram_options (the build variant's compile "
                        "and link options): ${missing}")
  endif()
endfunction()
