# Run as a test of the fuzz build: every library given in LIBRARIES must
# carry libFuzzer's coverage hooks, or the fuzzers see only their harnesses.
#   cmake -DNM=nm -DLIBRARIES="a.a;b.a" -P CheckFuzzCoverage.cmake
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -A ${library} OUTPUT_VARIABLE symbols RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot read the symbols of ${library}")
  endif()
  string(FIND "${symbols}" "__sanitizer_cov" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${library} is built without the fuzzer's coverage")
  endif()
  message(STATUS "instrumented: ${library}")
endforeach()
