# Every test has a time limit, so that a hang fails at once instead of stalling the run. Limits
# are given for the release build: about ten times a case's run alone, as a machine busy with
# the whole suite on every core stretches the CPU-bound ones that much. The sanitizer builds
# (Debug, instrumented) run slower and multiply them.
if(PELAGOR_SANITIZE_THREAD)
  set(PELAGOR_TEST_TIME_FACTOR 10)
elseif(PELAGOR_SANITIZE_ADDRESS)
  set(PELAGOR_TEST_TIME_FACTOR 4)
else()
  set(PELAGOR_TEST_TIME_FACTOR 1)
endif()

# The limit where none is given: for the cases that take up to a second and a half alone.
set(PELAGOR_TEST_TIMEOUT 15)

# pelagor_test_timeout(var seconds): the limit of this build for a release limit of <seconds>.
function(pelagor_test_timeout var seconds)
  math(EXPR limit "${seconds} * ${PELAGOR_TEST_TIME_FACTOR}")
  set(${var} ${limit} PARENT_SCOPE)
endfunction()

# pelagor_set_test_timeout(seconds test...): the limit of tests made with add_test.
function(pelagor_set_test_timeout seconds)
  pelagor_test_timeout(limit ${seconds})
  set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${limit})
endfunction()

# After every folder: a test that fails if any test of the build has no limit.
function(pelagor_add_time_limit_check)
  add_test(NAME every_test_has_a_time_limit
    COMMAND ${CMAKE_COMMAND} -DCTEST=${CMAKE_CTEST_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckTestTimeouts.cmake)
  pelagor_set_test_timeout(${PELAGOR_TEST_TIMEOUT} every_test_has_a_time_limit)
endfunction()
