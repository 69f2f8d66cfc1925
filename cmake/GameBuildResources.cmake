# Keeps a parallel build inside the machine's memory. A sanitizer build's
# compiles take up to about 1.5 GB each and its links several GB with the
# default linker, so an unbounded `-j $(nproc)` can run the kernel out of
# memory. (The sanitizer preset also links its executables without PIE: the
# sanitizers' per-check data would otherwise need millions of run-time
# relocations, a third of each executable's size and much of its link.)
# Three things bound it:
#   - a lighter linker (mold or lld) where one is installed;
#   - compiles in a Ninja pool sized by the memory free at configure time;
#   - links in a small pool of their own.
# GAME_COMPILE_JOBS and GAME_LINK_JOBS override the pool sizes.

include(CheckLinkerFlag)

if(NOT DEFINED GAME_LINKER)
  set(GAME_LINKER "")
  foreach(candidate mold lld)
    check_linker_flag(CXX "-fuse-ld=${candidate}" GAME_HAS_LINKER_${candidate})
    if(GAME_HAS_LINKER_${candidate})
      set(GAME_LINKER "${candidate}")
      break()
    endif()
  endforeach()
  set(GAME_LINKER "${GAME_LINKER}" CACHE STRING "Linker passed as -fuse-ld (empty: the compiler's default)")
endif()
if(GAME_LINKER)
  add_link_options("-fuse-ld=${GAME_LINKER}")
endif()

cmake_host_system_information(RESULT game_mem_free_mb QUERY AVAILABLE_PHYSICAL_MEMORY)
cmake_host_system_information(RESULT game_cores QUERY NUMBER_OF_LOGICAL_CORES)

# Leave 2 GB for the rest of the machine; 1.5 GB a compile, 3 GB a link.
math(EXPR game_budget_mb "${game_mem_free_mb} - 2048")
if(game_budget_mb LESS 1536)
  set(game_budget_mb 1536)
endif()
math(EXPR game_compile_jobs "${game_budget_mb} / 1536")
if(game_compile_jobs GREATER game_cores)
  set(game_compile_jobs ${game_cores})
endif()
if(game_compile_jobs LESS 1)
  set(game_compile_jobs 1)
endif()
math(EXPR game_link_jobs "${game_budget_mb} / 3072")
if(game_link_jobs GREATER 2)
  set(game_link_jobs 2)
endif()
if(game_link_jobs LESS 1)
  set(game_link_jobs 1)
endif()

set(GAME_COMPILE_JOBS "${game_compile_jobs}" CACHE STRING "Compiles run at once (set from the memory free at first configure)")
set(GAME_LINK_JOBS "${game_link_jobs}" CACHE STRING "Links run at once (set from the memory free at first configure)")
set_property(GLOBAL PROPERTY JOB_POOLS game_compile=${GAME_COMPILE_JOBS} game_link=${GAME_LINK_JOBS})
set(CMAKE_JOB_POOL_COMPILE game_compile)
set(CMAKE_JOB_POOL_LINK game_link)
message(STATUS "Build pools: ${GAME_COMPILE_JOBS} compiles, ${GAME_LINK_JOBS} links at once; linker: ${GAME_LINKER}")
