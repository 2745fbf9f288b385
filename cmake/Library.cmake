# skeram_add_library(NAME SOURCES files... [LINKS targets...]): a room's static library under src/.
# It links LINKS publicly and the build variant's options (skeram_options) privately, and its
# headers are included from src/ as "room/Name.h". Set the room's other properties after it.
function(skeram_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "skeram_add_library(${name}): SOURCES files... [LINKS targets...], not ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_LINKS} PRIVATE skeram_options)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()
