# Adds every immediate sub-folder of the current folder that has a CMakeLists.txt, so a new
# concern folder needs no edit of its parent.
function(qm_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# qm_test_code(target...): test code is compiled without optimization (optimizing GoogleTest's
# expanded macros is half of a test file's compile time; the code under test keeps its build
# type) and without moc, which no test class needs unless the test asks for it (MOC).
function(qm_test_code)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -O0)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endforeach()
endfunction()

# qm_add_test(NAME name SOURCES ... LIBS ... [GUI] [KEYRING] [MOC])
# A GoogleTest executable registered with CTest suite by suite (cmake/QmSuiteTests.cmake): each
# suite runs in a process of its own, its tests one after another (KEYRING: each test). GUI tests get a main that
# creates a QApplication; the others a QCoreApplication and link no widgets. KEYRING tests run
# each in a D-Bus session of their own with a fresh, unlocked gnome-keyring
# (tests/support/with-keyring.sh). MOC: the test declares a Q_OBJECT class.
function(qm_add_test)
  cmake_parse_arguments(T "GUI;KEYRING;MOC" "NAME" "SOURCES;LIBS" ${ARGN})
  if(T_GUI AND NOT QM_WIDGETS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  qm_test_code(${T_NAME})
  if(T_MOC)
    set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
  endif()
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE qm_test_main_gui)
    qm_use_pch(guitest ${T_NAME})
  else()
    target_link_libraries(${T_NAME} PRIVATE qm_test_main_core)
    qm_use_pch(test ${T_NAME})
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock qm_test_support)
  set(emulator "")
  if(T_KEYRING)
    # The listing and every suite run in a D-Bus session with a keyring of their own.
    set(emulator "${PROJECT_SOURCE_DIR}/tests/support/with-keyring.sh")
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QM_EXE [==[$<TARGET_FILE:${T_NAME}>]==])
set(QM_EMULATOR [==[${emulator}]==])
set(QM_ENV [==[QM_SOURCE_DIR=${PROJECT_SOURCE_DIR};QM_BINARY_DIR=${PROJECT_BINARY_DIR}]==])
set(QM_EACH_TEST ${T_KEYRING})
set(QM_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_suites.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/QmSuiteTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
