# Helpers shared by every folder's CMakeLists.txt.

# Adds every folder below `dir` that holds a CMakeLists.txt; folders without
# one are searched further, so tests/engine/core needs no tests/engine list.
function(game_add_tree dir)
  set(abs "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  if(NOT IS_DIRECTORY "${abs}")
    return()
  endif()
  if(EXISTS "${abs}/CMakeLists.txt")
    add_subdirectory("${abs}")
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${abs}" "${abs}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY "${abs}/${child}")
      game_add_tree("${dir}/${child}")
    endif()
  endforeach()
endfunction()

# Warnings for our own targets.
function(game_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
      -Wno-unused-parameter -Wno-missing-field-initializers)
  endif()
  # GCC 12's optimiser warns falsely inside the standard library's string
  # and vector code (-Wrestrict on string concatenation, -Wstringop-overflow
  # on a vector's insert of a short list) and on values it cannot follow
  # through inlined calls (-Wdangling-pointer, -Wmaybe-uninitialized), so a
  # release build would print dozens of warnings about correct code. Later
  # compilers keep these warnings on.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow -Wno-dangling-pointer
      -Wno-maybe-uninitialized)
  endif()
endfunction()

# game_add_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library whose public headers live under the folder itself, so
# `#include "engine/core/GameObject.h"` works from anywhere.
function(game_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  game_warnings(${name})
endfunction()

# game_add_test(name SOURCES ... LIBS ...): one GoogleTest executable
# registered with CTest test by test.
function(game_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_definitions(${name} PRIVATE
    GAME_SOURCE_DIR="${CMAKE_SOURCE_DIR}" GAME_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
  game_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "GAME_DATA_DIR=${CMAKE_SOURCE_DIR}/data")
endfunction()

# game_add_bench(name SOURCES ... LIBS ...): a Google Benchmark executable.
function(game_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE GAME_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
  game_warnings(${name})
endfunction()

# game_add_fuzz(name SOURCES ... LIBS ... [CORPUS dir]): a libFuzzer target,
# registered as a short CTest run so CI exercises it briefly.
set(GAME_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under CTest")
function(game_add_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  game_warnings(${name})
  # New inputs go to a folder in the build tree; the committed seeds are only read.
  set(work_corpus "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
  file(MAKE_DIRECTORY "${work_corpus}")
  set(corpus_args "${work_corpus}")
  if(A_CORPUS)
    list(APPEND corpus_args "${A_CORPUS}")
  endif()
  add_test(NAME fuzz.${name}
    COMMAND ${name} -max_total_time=${GAME_FUZZ_SECONDS} -rss_limit_mb=2048 ${corpus_args})
endfunction()
