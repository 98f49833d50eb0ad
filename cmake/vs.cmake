# Shared build helpers.
#
# VS_IMPL is the platform implementation every layer is built from: "host" (the simulation
# on Linux) or "win32" (the real one over the Win32 API, also for the x86_64 twin).
if(WIN32)
  set(VS_IMPL win32)
else()
  set(VS_IMPL host)
endif()

# GoogleTest from Debian's sources, in both builds.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
if(EXISTS /usr/src/googletest/CMakeLists.txt)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  message(FATAL_ERROR "GoogleTest sources missing: run scripts/setup.sh")
endif()
include(GoogleTest)

# Warnings on for all of the system's own code in both trees (GoogleTest, added above, keeps
# its own), and kept at zero: a warning fails the build unless VS_WERROR is switched off.
option(VS_WERROR "Treat compiler warnings as errors" ON)
add_compile_options(-Wall -Wextra $<$<BOOL:${VS_WERROR}>:-Werror>)

# The helpers the tests of every component share: testing/missing.h in both trees, and
# testing/wine_util.h for the Wine tests.
add_library(vs_testing INTERFACE)
target_include_directories(vs_testing INTERFACE ${PROJECT_SOURCE_DIR}/testing)
if(WIN32)
  add_library(vs_wine_testing INTERFACE)
  target_link_libraries(vs_wine_testing INTERFACE vs_testing)
endif()

# vs_add_test(name SOURCES ... LIBS ... [LABELS ...])
#   Host build: one CTest entry per test case. Cross build: one entry per executable, so
#   Wine starts once per suite, not once per test case.
function(vs_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "wine;${T_LABELS}")
  else()
    # A discovered case takes a single label value: the part's label comes from the folder.
    # A parameterised case is listed under its generated name alone, not with its value.
    gtest_discover_tests(${name} PROPERTIES LABELS host DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES)
    if(T_LABELS)
      set_property(DIRECTORY APPEND PROPERTY LABELS ${T_LABELS})
    endif()
  endif()
endfunction()
