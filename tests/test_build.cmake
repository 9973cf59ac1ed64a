# How the tests' own code is compiled. Included from tests/CMakeLists.txt
# after every folder, so that it reaches each target below tests/.
#
# The tests' files are most of the build: a hundred files of gtest macros
# took four fifths of the release build's compiling, the 150 files of the
# program the rest. The program's libraries keep the preset's optimisation,
# for that is what the tests check; the tests' own code is compiled at
# LENS_TEST_OPTIMIZATION, -Og unless a preset says otherwise: it takes
# about half the time of -O3 and still runs the data-flow analysis that
# some warnings need. (-O1 would be as quick, but gcc 12 then reports
# std::string's own copies in the tests' string sums as out of bounds.)
# The sanitizer presets set -O0 for the tests, the quickest to compile
# under their instrumentation.
set(LENS_TEST_OPTIMIZATION "-Og" CACHE STRING
    "Optimisation of the tests' own code (the program's libraries keep the build type's)")

# gtest's header and <filesystem>, parsed once for every test target
# instead of once a file (about a second each). CMake compiles with
# -Winvalid-pch, so with -Werror a header the compiler cannot use stops the
# build instead of making it slow without a word. A header must be used
# with the options it was made with (gcc crashes on one made at another
# optimisation level): a test target that needs an option of its own
# compiles the header for itself, as the ncursesw targets below do.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/test_headers.cpp CONTENT "")
add_library(test_headers STATIC ${CMAKE_CURRENT_BINARY_DIR}/test_headers.cpp)
target_link_libraries(test_headers PUBLIC GTest::gtest)
target_precompile_headers(test_headers PRIVATE <gtest/gtest.h> <filesystem>)

# Every target defined in DIR and the folders below it.
function(lens_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    lens_targets_below(${folder} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

lens_targets_below(${CMAKE_CURRENT_SOURCE_DIR} test_targets)
foreach(target IN LISTS test_targets)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY")
    continue()
  endif()
  separate_arguments(optimisation UNIX_COMMAND "${LENS_TEST_OPTIMIZATION}")
  target_compile_options(${target} PRIVATE ${optimisation})
  # The header is shared by the targets that link gtest themselves: they
  # are compiled with its definitions, as the precompiled header was.
  # ncursesw's flags define _DEFAULT_SOURCE and _XOPEN_SOURCE, which change
  # the C library's headers, so its targets compile the header for their own.
  get_target_property(links ${target} LINK_LIBRARIES)
  if(target STREQUAL "test_headers" OR NOT links MATCHES "GTest::")
    continue()
  elseif(links MATCHES "NCURSESW")
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <filesystem>)
  else()
    target_precompile_headers(${target} REUSE_FROM test_headers)
  endif()
endforeach()
