# Run after each link of the unit test executable: one CTest test per test
# suite, not per test. Each test is a process of its own, and a process of
# the sanitizer build takes a fifth of a second to start (its shadow memory,
# the parameterised tests' tables), which a thousand tests paid a thousand
# times. A suite's tests still run and report one by one inside it:
#   ctest -R GifWriter        the suite
#   tests/quirlzug-tests --gtest_filter='GifWriter.*Frame*'   some of its tests
#
# -D EXECUTABLE, OUTPUT (the CTest file to write), TMPDIR (its tests'
# scratch folder), NET_SUITES (a regular expression: the suites that use the
# loopback network, labelled net; the rest are unit).
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 30)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # A suite's line is its name and a dot at the start of the line (a typed or
  # parameterised suite may add a comment); its tests' lines are indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite ${CMAKE_MATCH_1})
    set(label unit)
    if(suite MATCHES "${NET_SUITES}")
      set(label net)
    endif()
    string(APPEND script
      "add_test([=[${suite}]=] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([=[${suite}]=] PROPERTIES ENVIRONMENT [==[TMPDIR=${TMPDIR}]==] LABELS ${label})\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
