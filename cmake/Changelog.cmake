# The one changelog of the project (CHANGELOG at the top of the tree, in the Debian changelog
# form): the package's changelog and the AppStream releases are made from it, so a release's
# version and date are written once and a build never invents a date.
#
# skeram_read_changelog(FILE) sets, in the caller's scope:
#   SKERAM_CHANGELOG_VERSION  the latest entry's version, e.g. 1.0.0
#   SKERAM_CHANGELOG_DATE     its date, YYYY-MM-DD as written in the entry's trailer line
#   SKERAM_CHANGELOG_RELEASES one AppStream <release/> element per entry, newest first
# and makes a change of FILE configure the build again.

function(skeram_read_changelog file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines ENCODING UTF-8)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(versions)
  set(dates)
  set(releases "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\) ")
      list(APPEND versions ${CMAKE_MATCH_1})
    elseif(line MATCHES "^ -- .+  [A-Z][a-z][a-z], +([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
      set(day ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_3})
      list(FIND months ${CMAKE_MATCH_2} month)
      if(month LESS 0)
        message(FATAL_ERROR "${file}: no month in the line: ${line}")
      endif()
      math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
      string(LENGTH "${day}" day_digits)
      if(day_digits EQUAL 1)
        set(day 0${day})
      endif()
      if(month LESS 10)
        set(month 0${month})
      endif()
      list(APPEND dates ${year}-${month}-${day})
    endif()
  endforeach()
  list(LENGTH versions entries)
  list(LENGTH dates trailers)
  if(entries EQUAL 0 OR NOT entries EQUAL trailers)
    message(FATAL_ERROR "${file}: ${entries} entry headers and ${trailers} dated trailer lines; "
                        "each entry is 'skeram (VERSION) unstable; urgency=medium' ... "
                        "' -- NAME <MAIL>  Day, DD Mon YYYY HH:MM:SS +ZZZZ'")
  endif()
  math(EXPR last "${entries} - 1")
  foreach(i RANGE ${last})
    list(GET versions ${i} v)
    list(GET dates ${i} d)
    string(APPEND releases "    <release version=\"${v}\" date=\"${d}\"/>\n")
  endforeach()
  string(STRIP "${releases}" releases)
  list(GET versions 0 version)
  list(GET dates 0 date)
  set(SKERAM_CHANGELOG_VERSION ${version} PARENT_SCOPE)
  set(SKERAM_CHANGELOG_DATE ${date} PARENT_SCOPE)
  set(SKERAM_CHANGELOG_RELEASES "${releases}" PARENT_SCOPE)
endfunction()
