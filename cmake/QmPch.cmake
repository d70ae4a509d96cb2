# Precompiled headers. Qt's and GoogleTest's headers cost most of each file's compile time, so
# each kind of target reuses one precompiled header built once by a small donor target:
#   core     libraries without widgets (Qt Core)
#   widgets  window libraries and the program (Qt Widgets)
#   test     tests without widgets (Qt Core, GoogleTest); donor qm_test_main_core
#   guitest  window tests (Qt Widgets, GoogleTest); donor qm_test_main_gui
# A reuse is only valid when the donor is compiled with the same flags and Qt defines; GCC
# reports a mismatch as -Winvalid-pch (an error under QM_WERROR). QtTest stays out: its headers
# read a define that names each test's own folder.
option(QM_PCH "Precompiled headers for Qt and GoogleTest" ON)

set(QM_PCH_CORE_HEADERS
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QObject> <QString>
    <QStringList> <QVariant>
    <algorithm> <functional> <memory> <optional> <stdexcept> <vector>)
set(QM_PCH_WIDGETS_HEADERS
    ${QM_PCH_CORE_HEADERS}
    <QApplication> <QComboBox> <QHBoxLayout> <QImage> <QLabel> <QLineEdit> <QListWidget>
    <QPainter> <QPushButton> <QStackedWidget> <QTabWidget> <QToolBar> <QToolButton>
    <QVBoxLayout> <QWidget>)
set(QM_PCH_TEST_HEADERS ${QM_PCH_CORE_HEADERS} <QBuffer> <QCoreApplication> <QTemporaryDir>
    <gtest/gtest.h>)
set(QM_PCH_GUITEST_HEADERS ${QM_PCH_WIDGETS_HEADERS} <QBuffer> <QTemporaryDir> <gtest/gtest.h>)

# Makes the donor targets of the libraries (the test donors are the test mains).
function(qm_pch_library_donors)
  if(NOT QM_PCH)
    return()
  endif()
  set(empty ${PROJECT_BINARY_DIR}/qm_pch_empty.cpp)
  if(NOT EXISTS ${empty})
    file(WRITE ${empty} "// Compiled only to build a precompiled header.\n")
  endif()
  add_library(qm_pch_core OBJECT ${empty})
  target_link_libraries(qm_pch_core PRIVATE Qt6::Core)
  target_precompile_headers(qm_pch_core PRIVATE ${QM_PCH_CORE_HEADERS})
  if(QM_WIDGETS)
    add_library(qm_pch_widgets OBJECT ${empty})
    target_link_libraries(qm_pch_widgets PRIVATE Qt6::Widgets)
    target_precompile_headers(qm_pch_widgets PRIVATE ${QM_PCH_WIDGETS_HEADERS})
  endif()
endfunction()

# qm_use_pch(<kind> target...): the targets reuse the precompiled header of that kind.
function(qm_use_pch kind)
  if(NOT QM_PCH)
    return()
  endif()
  set(donor_core qm_pch_core)
  set(donor_widgets qm_pch_widgets)
  set(donor_test qm_test_main_core)
  set(donor_guitest qm_test_main_gui)
  foreach(target IN LISTS ARGN)
    # Without widgets neither the widget donors nor their users are built.
    if(NOT TARGET ${target} OR NOT TARGET ${donor_${kind}})
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor_${kind}})
  endforeach()
endfunction()
