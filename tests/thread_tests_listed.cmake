# The Makefile's THREAD_TESTS, the targets that make test builds and runs
# under ThreadSanitizer, against the targets whose tests carry the label
# threads (THREADED, from lens_thread_tests): a target missing from the
# Makefile would never be built there, and its tests would not run.
file(STRINGS ${MAKEFILE} lines)
set(listed "")
set(inList FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^THREAD_TESTS[ \t]*[:?+]?=(.*)$")
    set(inList TRUE)
    set(line "${CMAKE_MATCH_1}")
  elseif(NOT inList)
    continue()
  endif()
  string(REGEX MATCH "\\\\[ \t]*$" continued "${line}")
  string(REGEX REPLACE "\\\\[ \t]*$" "" line "${line}")
  separate_arguments(words UNIX_COMMAND "${line}")
  list(APPEND listed ${words})
  if(NOT continued)
    set(inList FALSE)
  endif()
endforeach()

set(missing ${THREADED})
list(REMOVE_ITEM missing ${listed})
set(extra ${listed})
list(REMOVE_ITEM extra ${THREADED})
if(missing OR extra)
  message(FATAL_ERROR "THREAD_TESTS in ${MAKEFILE} differs from the targets labelled threads:\n"
                      "  labelled threads, not in THREAD_TESTS: ${missing}\n"
                      "  in THREAD_TESTS, not labelled threads: ${extra}")
endif()
