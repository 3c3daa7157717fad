# How the project's own targets are built: warnings, sanitizers, the
# precompiled header of each layer, unity batches and the linker.

# Unity builds: each target's sources are compiled in batches of
# LUMORA_UNITY_BATCH_SIZE files, one compiler run per batch, so the headers
# every file includes are parsed and their templates instantiated and compiled
# once per batch instead of once per file. Turn it off
# (-DLUMORA_UNITY_BUILD=OFF) to compile file by file; a single source opts out
# with the SKIP_UNITY_BUILD_INCLUSION source property.
option(LUMORA_UNITY_BUILD "Compile each target's sources in unity batches" ON)
set(LUMORA_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")
# The default for every target, also those made with plain add_library/add_executable.
set(CMAKE_UNITY_BUILD ${LUMORA_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${LUMORA_UNITY_BATCH_SIZE})

# A faster linker than GNU ld when one is installed: mold, else lld.
include(CheckLinkerFlag)
set(LUMORA_LINKER "auto" CACHE STRING "Linker for -fuse-ld (auto: mold, then lld, else the compiler's default)")
if(LUMORA_LINKER STREQUAL "auto")
  foreach(candidate mold lld)
    find_program(LUMORA_${candidate}_PROGRAM NAMES ${candidate} ld.${candidate})
    if(LUMORA_${candidate}_PROGRAM)
      check_linker_flag(CXX -fuse-ld=${candidate} LUMORA_LINKER_${candidate}_WORKS)
      if(LUMORA_LINKER_${candidate}_WORKS)
        set(_lumora_linker ${candidate})
        break()
      endif()
    endif()
  endforeach()
elseif(NOT LUMORA_LINKER STREQUAL "default")
  set(_lumora_linker ${LUMORA_LINKER})
endif()
if(_lumora_linker)
  add_link_options(-fuse-ld=${_lumora_linker})
  message(STATUS "Linking with ${_lumora_linker}")
endif()

add_library(lumora_warnings INTERFACE)
target_compile_options(lumora_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-align -Winvalid-pch>)
# GCC takes every .cpp pasted into a unity batch for a header and then warns
# that a coroutine frame or class of it holds a type of its anonymous
# namespace (which is only wrong in a real header, included by many files).
if(LUMORA_UNITY_BUILD)
  target_compile_options(lumora_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()

add_library(lumora_sanitizers INTERFACE)
if(LUMORA_SANITIZE)
  target_compile_options(lumora_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(lumora_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# Qt Test without its per-directory QT_TESTCASE_* defines, which would make
# every test directory's PCH differ (we don't use QFINDTESTDATA).
add_library(lumora_qt_test INTERFACE)
target_include_directories(lumora_qt_test SYSTEM INTERFACE
  $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(lumora_qt_test INTERFACE $<TARGET_FILE:Qt6::Test> Qt6::Core)
target_compile_definitions(lumora_qt_test INTERFACE QT_TESTLIB_LIB)

# What every project target compiles and links against. All of them get the
# same compile definitions and options, so any of them can reuse any layer's
# precompiled header.
add_library(lumora_project_deps INTERFACE)
target_link_libraries(lumora_project_deps INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::WebSockets Qt6::HttpServer Qt6::Svg Qt6::SvgWidgets lumora_qt_test
  QCoro6::Core QCoro6::Network QCoro6::WebSockets nlohmann_json::nlohmann_json
  lumora_warnings lumora_sanitizers)

# One precompiled header per layer, each built once from a tiny host target
# and reused by the targets of its layer; each holds only what most files of
# its layer include.
#  - lumora_core_pch_host: the core layer (no widgets, no painting).
#  - lumora_pch_host: the UI layer, the core's headers plus widgets and painting.
#  - lumora_test_pch_host: tests, the UI layer's headers plus GoogleTest.
set(LUMORA_CORE_PCH_HEADERS
  <QObject> <QString> <QByteArray> <QList> <QHash> <QPointer> <QUrl> <QMetaType>
  <QCoroTask> <nlohmann/json.hpp>
  <chrono> <exception> <functional> <memory> <optional> <string> <string_view> <utility> <vector>)
set(LUMORA_UI_PCH_HEADERS ${LUMORA_CORE_PCH_HEADERS}
  <QTimer> <QColor> <QFont> <QRect> <QtGui/QPainter> <QtWidgets/QWidget>)

add_library(lumora_core_pch_host STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_host.cpp)
target_link_libraries(lumora_core_pch_host PUBLIC lumora_project_deps)
target_precompile_headers(lumora_core_pch_host PRIVATE ${LUMORA_CORE_PCH_HEADERS})

add_library(lumora_pch_host STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_host.cpp)
target_link_libraries(lumora_pch_host PUBLIC lumora_project_deps)
target_precompile_headers(lumora_pch_host PRIVATE ${LUMORA_UI_PCH_HEADERS})

if(LUMORA_BUILD_TESTS)
  add_library(lumora_test_pch_host STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_host.cpp)
  target_link_libraries(lumora_test_pch_host PUBLIC lumora_project_deps GTest::gtest)
  target_precompile_headers(lumora_test_pch_host PRIVATE ${LUMORA_UI_PCH_HEADERS}
    <QCoreApplication> <QSignalSpy> <QTest> <gtest/gtest.h>)
  # A precompiled header restored from the compiler cache into another
  # checkout crashes GCC 12, so the headers are always compiled here.
  set_target_properties(lumora_test_pch_host PROPERTIES UNITY_BUILD OFF AUTOMOC OFF CXX_COMPILER_LAUNCHER "")
endif()
set_target_properties(lumora_core_pch_host lumora_pch_host PROPERTIES UNITY_BUILD OFF AUTOMOC OFF CXX_COMPILER_LAUNCHER "")

# The layer of a library: "ui" for sources under ui/, app/ or a presentation/
# folder, or a UI library among its libraries; else "core".
function(_lumora_library_layer out sources libs)
  set(layer core)
  foreach(source IN LISTS sources)
    if(source MATCHES "(^|/)(ui|app|presentation)/")
      set(layer ui)
    endif()
  endforeach()
  foreach(lib IN LISTS libs)
    if(TARGET ${lib})
      get_target_property(lib_layer ${lib} LUMORA_LAYER)
      if(lib_layer STREQUAL "ui")
        set(layer ui)
      endif()
    endif()
  endforeach()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# lumora_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of the project, rooted at src/ for includes. It reuses the
# UI layer's precompiled header when it holds UI code (sources under ui/, app/ or a
# presentation/ folder, or a UI library among its libraries), else the core's.
function(lumora_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC lumora_project_deps ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  file(RELATIVE_PATH relative_dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(sources)
  foreach(source IN LISTS ARG_SOURCES)
    list(APPEND sources "${relative_dir}/${source}")
  endforeach()
  _lumora_library_layer(layer "${sources}" "${ARG_PUBLIC_LIBS};${ARG_PRIVATE_LIBS}")
  set_target_properties(${name} PROPERTIES LUMORA_LAYER ${layer})
  if(layer STREQUAL "ui")
    target_precompile_headers(${name} REUSE_FROM lumora_pch_host)
  else()
    target_precompile_headers(${name} REUSE_FROM lumora_core_pch_host)
  endif()
endfunction()

# lumora_add_test(<name> [GUI] [SERIAL] SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s]
#                 [RESOURCE_LOCK name])
# A GoogleTest executable with the shared test main (QApplication on the
# offscreen platform with GUI, else QCoreApplication), discovered by CTest.
# SERIAL runs each case alone: for cases that race many sockets of their own
# threads against the code under test and need the machine's cores for it.
# RESOURCE_LOCK runs no two cases holding that name at once: for cases that
# share one outside thing, such as the session's X display they press keys on.
# Tests reuse the test layer's precompiled header (tests/support/CMakeLists.txt).
function(lumora_add_test name)
  cmake_parse_arguments(ARG "GUI;SERIAL" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(ARG_GUI)
    set(test_main lumora_gui_test_main)
  else()
    set(test_main lumora_test_main)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${test_main} lumora_test_support ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM lumora_test_pch_host)
  set(properties ENVIRONMENT "TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts" TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  # Listing a binary's cases starts it: on a loaded machine a GUI binary can
  # take longer than the 5-s default.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()

# lumora_add_benchmark(<name> SOURCES ... LIBS ...)
function(lumora_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE lumora_project_deps ${ARG_LIBS} benchmark::benchmark)
  target_precompile_headers(${name} REUSE_FROM lumora_pch_host)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
