# Run by CTest: registers one CTest test per GoogleTest suite of a test program, so each suite
# runs in one process of its own. A window test program loads about a hundred shared libraries
# and connects to the display at each start; one start per suite instead of one per test is
# most of a test run's time saved. The list is made again whenever the program is newer.
#
# Set by the including file: QM_EXE (the test program), QM_EMULATOR (a command to run it under,
# may be empty), QM_ENV (the tests' environment), QM_LIST (where the list is kept) and
# QM_EACH_TEST (true: one process per test instead, for tests that each need a fresh keyring).

if(NOT EXISTS "${QM_EXE}")
  get_filename_component(missing "${QM_EXE}" NAME)
  add_test("${missing}_NOT_BUILT" "${QM_EXE}")
  return()
endif()

if(NOT EXISTS "${QM_LIST}" OR "${QM_EXE}" IS_NEWER_THAN "${QM_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${QM_LIST}")
  execute_process(COMMAND ${QM_EMULATOR} "${QM_EXE}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc
                  TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${QM_EXE} failed (${rc}):\n${listing}\n${errors}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(names "")
  foreach(line IN LISTS lines)
    # A suite's line starts in the first column and ends its name with a dot; its tests follow
    # indented, a parameter's value after a "#". Disabled tests (the crash tests' children, run
    # only by their parent) are not registered, nor a suite holding nothing else.
    if(line MATCHES "^([^ #]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ #]+)")
      set(test "${CMAKE_MATCH_1}")
      list(FIND names "${suite}" registered)
      if(test MATCHES "^DISABLED_")
      elseif(QM_EACH_TEST)
        list(APPEND names "${suite}.${test}")
      elseif(registered EQUAL -1)
        list(APPEND names "${suite}")
      endif()
    endif()
  endforeach()
  set(script "")
  foreach(name IN LISTS names)
    set(filter "${name}")
    if(NOT QM_EACH_TEST)
      set(filter "${name}.*")
    endif()
    string(APPEND script "add_test([==[${name}]==] ${QM_EMULATOR} [==[${QM_EXE}]==] "
                         "[==[--gtest_filter=${filter}]==])\n"
                         "set_tests_properties([==[${name}]==] PROPERTIES "
                         "ENVIRONMENT [==[${QM_ENV}]==])\n")
  endforeach()
  file(WRITE "${QM_LIST}" "${script}")
endif()
include("${QM_LIST}")
