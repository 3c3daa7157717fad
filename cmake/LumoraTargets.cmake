# Warning set, sanitizers and the shared precompiled header for the project's own targets.
add_library(lumora_warnings INTERFACE)
target_compile_options(lumora_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-align -Winvalid-pch>)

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

# One precompiled header for every project target, built once from a tiny host target.
# Every target that reuses it must have the same compile definitions and options.
add_library(lumora_pch_host STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_host.cpp)
target_link_libraries(lumora_pch_host PUBLIC
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::WebSockets Qt6::HttpServer Qt6::Svg Qt6::SvgWidgets lumora_qt_test
  QCoro6::Core QCoro6::Network QCoro6::WebSockets nlohmann_json::nlohmann_json
  lumora_warnings lumora_sanitizers)
target_precompile_headers(lumora_pch_host PRIVATE
  <QObject> <QString> <QByteArray> <QList> <QHash> <QPointer> <QTimer> <QUrl>
  <QtWidgets/QWidget> <QtGui/QPainter>
  <nlohmann/json.hpp> <chrono> <functional> <memory> <optional> <string> <vector> <variant>)

# lumora_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of the project, rooted at src/ for includes, with the shared PCH.
function(lumora_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC lumora_pch_host ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  target_precompile_headers(${name} REUSE_FROM lumora_pch_host)
endfunction()

# lumora_add_test(<name> [GUI] SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# A GoogleTest executable with the shared test main (QApplication on the
# offscreen platform with GUI, else QCoreApplication), discovered by CTest.
function(lumora_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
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
  target_precompile_headers(${name} REUSE_FROM lumora_pch_host)
  set(properties ENVIRONMENT "TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts" TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()

# lumora_add_benchmark(<name> SOURCES ... LIBS ...)
function(lumora_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_precompile_headers(${name} REUSE_FROM lumora_pch_host)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
