# Coverage builds (clang): MODE13_COVERAGE instruments everything for
# llvm-cov, and adds a replay program per fuzz target that runs the target on
# the files it is given, so that the fuzz corpus can be measured apart from
# the suite. scripts/coverage.sh (`make coverage`) runs both and reports.
option(MODE13_COVERAGE "Build with clang's source-based coverage" OFF)
if(MODE13_COVERAGE)
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
  add_link_options(-fprofile-instr-generate)
endif()

function(mode13_coverage_replays)
  if(NOT MODE13_COVERAGE)
    return()
  endif()
  foreach(t fli flic cel text)
    add_executable(replay_${t} fuzz/replay_main.cpp fuzz/${t}_fuzz.cpp)
    target_include_directories(replay_${t} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(replay_${t} PRIVATE mode13_core mode13_headless)
  endforeach()
endfunction()
