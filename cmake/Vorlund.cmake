# Build helpers shared by every folder.

if(VORLUND_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer, for the build of the network tests of its own (test.sh).
option(VORLUND_TSAN "Build with ThreadSanitizer" OFF)
if(VORLUND_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(VORLUND_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VORLUND_FUZZ needs clang")
  endif()
  # Coverage for the code under test; the fuzz targets add the driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Leaves the fuzzers' coverage off the targets a folder makes from here on:
# the test programs, tools and benchmarks, which no fuzz target links. It
# would only slow their compiles and every comparison they make.
macro(vorlund_no_fuzz_coverage)
  get_directory_property(vorlund_options COMPILE_OPTIONS)
  list(REMOVE_ITEM vorlund_options -fsanitize=fuzzer-no-link)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${vorlund_options}")
endmacro()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GoogleTest's EXPECT macros expand to an if/else; gcc flags every one used
  # as the body of an unbraced if.
  add_compile_options(-Wno-dangling-else)
endif()

# vorlund_library(NAME FOLDER PUBLIC_LIBS ...): a static library vorlund_NAME of
# every .cpp below FOLDER; an interface library while the folder has no sources.
function(vorlund_library name folder)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(vorlund_${name} STATIC ${sources})
    target_include_directories(vorlund_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(vorlund_${name} PUBLIC ${ARG_PUBLIC_LIBS})
  else()
    add_library(vorlund_${name} INTERFACE)
    target_include_directories(vorlund_${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(vorlund_${name} INTERFACE ${ARG_PUBLIC_LIBS})
  endif()
endfunction()

# With VORLUND_SHARD_TESTS a program given SHARDS runs as that many processes,
# each taking every SHARDS-th of its tests (GoogleTest's sharding), instead of
# one process per test: a sanitized program's start, and a GL test's first
# context, cost a second or more of CPU each, far more than most tests take.
# Every test still runs once; a failing shard prints the failing tests' names.
option(VORLUND_SHARD_TESTS "Run the test programs in shards of many tests per process" OFF)

# The test programs' own sources: GoogleTest and the standard headers most of
# them include come precompiled, one header a program; in a debug (sanitized)
# build they compile unoptimised, as the work they test lies in the libraries,
# which keep their optimisation. Their compile was more than half the build.
function(vorlund_test_compile target)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstdio> <cstdlib>
                            <cstring> <filesystem> <fstream> <functional> <memory> <set> <string> <vector>)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
endfunction()

# vorlund_test(NAME FOLDER [RECURSE] LIBS ... [LABELS ...] [COST N] [SHARDS N]):
# one GoogleTest program per test folder (with its sub-folders under RECURSE);
# its tests carry the labels and the cost.
function(vorlund_test name folder)
  cmake_parse_arguments(ARG "RECURSE" "COST;SHARDS" "LIBS;LABELS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} vorlund_test_support GTest::gtest)
  vorlund_test_compile(test_${name})
  # The environment the tests need is set by their main (tests/support).
  set(properties)
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  # Long programs start first under ctest -j, beside the many short ones.
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  if(VORLUND_SHARD_TESTS AND ARG_SHARDS)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
      add_test(NAME ${name}.shard${index} COMMAND test_${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${name}.shard${index} PROPERTIES ${properties}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
    return()
  endif()
  if(properties)
    list(PREPEND properties PROPERTIES)
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    ${properties})
endfunction()
