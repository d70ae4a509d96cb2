# qm_lazy_link(<target> <imported library target>...)
# Links target to C libraries that are loaded on their first call instead of at the program's
# start: target gets each library's headers and compile options, and links, in place of each
# shared library file, a stub made at build time by src/platform/lazy/make_stubs.py (one
# trampoline per exported function; dlopen and dlsym on the first call). Only for C libraries
# whose variables we do not use: a variable cannot be reached this way and fails the link.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Libraries Qt loads at the start anyway, which stubs would only slow down: linked as they are.
set(QM_LAZY_KEEP glib-2.0 z)

set(QM_LAZY_GENERATOR ${PROJECT_SOURCE_DIR}/src/platform/lazy/make_stubs.py)

# The stub library of one shared library file, made once however many targets use it.
function(qm_lazy_stub_target file out_target)
  get_filename_component(name ${file} NAME)
  string(REGEX REPLACE "^lib" "" id ${name})
  string(REGEX REPLACE "\\.so.*$" "" id ${id})
  string(MAKE_C_IDENTIFIER ${id} id)
  set(stub qm_lazy_${id})
  if(NOT TARGET ${stub})
    set(source ${CMAKE_BINARY_DIR}/lazy/${id}.cpp)
    add_custom_command(OUTPUT ${source}
      COMMAND Python3::Interpreter ${QM_LAZY_GENERATOR} ${file} ${id} ${source}
      DEPENDS ${QM_LAZY_GENERATOR} ${file}
      COMMENT "Lazy-loading stubs for ${name}"
      VERBATIM)
    add_library(${stub} STATIC ${source})
    target_link_libraries(${stub} PUBLIC qm_lazy)
    set_target_properties(${stub} PROPERTIES AUTOMOC OFF)
  endif()
  set(${out_target} ${stub} PARENT_SCOPE)
endfunction()

function(qm_lazy_link target)
  foreach(imported IN LISTS ARGN)
    get_target_property(includes ${imported} INTERFACE_INCLUDE_DIRECTORIES)
    if(includes)
      target_include_directories(${target} SYSTEM PRIVATE ${includes})
    endif()
    get_target_property(options ${imported} INTERFACE_COMPILE_OPTIONS)
    if(options)
      target_compile_options(${target} PRIVATE ${options})
    endif()
    get_target_property(files ${imported} INTERFACE_LINK_LIBRARIES)
    get_target_property(location ${imported} IMPORTED_LOCATION)
    if(location)
      list(APPEND files ${location})
    endif()
    set(found FALSE)
    foreach(file IN LISTS files)
      get_filename_component(name ${file} NAME)
      string(REGEX REPLACE "^lib(.*)\\.so.*$" "\\1" name ${name})
      if(name IN_LIST QM_LAZY_KEEP)
        target_link_libraries(${target} PRIVATE ${file})
        set(found TRUE)
      elseif(file MATCHES "\\.so(\\.[0-9.]+)?$")
        qm_lazy_stub_target(${file} stub)
        target_link_libraries(${target} PRIVATE ${stub})
        set(found TRUE)
      elseif(file)
        message(FATAL_ERROR "qm_lazy_link(${target}): ${imported} names ${file}, not a shared library")
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "qm_lazy_link(${target}): ${imported} names no shared library")
    endif()
  endforeach()
endfunction()

# A module of our own, a shared library loaded on its first call like the libraries above: for
# code that must use a C++ library (classes, exceptions), behind a few functions of ours. Only
# what is marked with default visibility is seen from outside. The program finds it in
# build/lazy-modules, or in lib/quillmere beside its own folder once installed.
include(GNUInstallDirs)
set(QM_LAZY_MODULE_DIR ${PROJECT_BINARY_DIR}/lazy-modules)
set(CMAKE_BUILD_RPATH ${QM_LAZY_MODULE_DIR})
set(CMAKE_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}/quillmere")

function(qm_lazy_module name)
  add_library(${name} SHARED ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON LIBRARY_OUTPUT_DIRECTORY ${QM_LAZY_MODULE_DIR} AUTOMOC OFF)
  if(NOT QM_SANITIZE) # the sanitizers' runtime is found at run time
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quillmere)
endfunction()

# Links target to module through stubs of the module's functions in our namespaces.
function(qm_lazy_link_module target module)
  set(source ${CMAKE_BINARY_DIR}/lazy/${module}.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND Python3::Interpreter ${QM_LAZY_GENERATOR} $<TARGET_FILE:${module}> ${module}
            ${source} _ZN8platform
    DEPENDS ${QM_LAZY_GENERATOR} ${module}
    COMMENT "Lazy-loading stubs for ${module}"
    VERBATIM)
  add_library(qm_lazy_${module} STATIC ${source})
  target_link_libraries(qm_lazy_${module} PUBLIC qm_lazy)
  set_target_properties(qm_lazy_${module} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${target} PRIVATE qm_lazy_${module})
endfunction()

# qm_lazy_qt(<Module>): an interface target, qm_qt_<module>, for code that uses a Qt module
# behind its own functions: the module's headers, and the module loaded on its first call. Qt's
# signals connected by member pointer, qobject_cast and gadget types in signals reach the
# module's meta-objects, which a stub cannot stand for: code that does so fails the link, the
# sign to connect by name (platform/os/SignalByName.h). A target with QM_QT_AT_START set links
# the module itself instead (tests that use the module's classes directly).
function(qm_lazy_qt module)
  find_package(Qt6 REQUIRED COMPONENTS ${module})
  string(TOLOWER ${module} lower)
  set(name qm_qt_${lower})
  if(TARGET ${name})
    return()
  endif()
  get_target_property(location Qt6::${module} IMPORTED_LOCATION_NONE)
  if(NOT location)
    get_target_property(location Qt6::${module} LOCATION)
  endif()
  qm_lazy_stub_target(${location} stub)
  # Read here: the imported target is seen only below the folder that found it.
  get_target_property(includes Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
  get_target_property(definitions Qt6::${module} INTERFACE_COMPILE_DEFINITIONS)
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${includes})
  target_compile_definitions(${name} INTERFACE ${definitions})
  set(at_start $<BOOL:$<TARGET_PROPERTY:QM_QT_AT_START>>)
  target_link_libraries(${name} INTERFACE Qt6::Core
    $<${at_start}:${location}> $<$<NOT:${at_start}>:${stub}>)
endfunction()

# qm_qt_at_start(<target>...): these link the Qt modules of qm_lazy_qt themselves, for code
# (tests, fakes) that uses the modules' classes directly.
function(qm_qt_at_start)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES QM_QT_AT_START ON)
    endif()
  endforeach()
endfunction()
