# Runs the layer check on a small tree whose host includes the art and a game folder: the check
# must fail and name both includes, and nothing the match may include.
# Usage: cmake -DCHECK=<repo>/tools/check_layers.cmake -DFIXTURE=<fixture>/src -P expect_violations.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${FIXTURE} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the layer check passed a host that includes the art:\n${out}")
endif()
foreach(expected "src/host/sdl/backend.h: host may not include art/" "src/host/engine.h: host may not include match/")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the layer check did not report '${expected}':\n${out}")
  endif()
endforeach()
if(out MATCHES "src/match/")
  message(FATAL_ERROR "the layer check refused an include the match may make:\n${out}")
endif()
message(STATUS "the layer check refuses a host that includes the art or a game folder")
