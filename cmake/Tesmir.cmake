# Precompiled headers: the Qt, standard and GoogleTest headers most translation units include are compiled once
# per kind of target (library or test, with or without widgets) and reused by every target of that kind
# (REUSE_FROM), so a new library or test folder costs no extra header compile. The headers never need QtTest: its
# headers look at the per-target QT_*_LIB macros, which would make one shared header invalid for some targets.
option(TC_PCH "Precompile the common Qt, standard and GoogleTest headers" ON)

set(TC_PCH_HEADERS_core
  <algorithm> <chrono> <functional> <map> <memory> <mutex> <optional> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QJsonValue> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUuid> <QVariant>)
set(TC_PCH_HEADERS_gui ${TC_PCH_HEADERS_core} <QHBoxLayout> <QLabel> <QPainter> <QVBoxLayout> <QWidget>)
set(TC_PCH_HEADERS_test_core ${TC_PCH_HEADERS_core} <gtest/gtest.h>)
set(TC_PCH_HEADERS_test_gui ${TC_PCH_HEADERS_gui} <gtest/gtest.h>)

# ccache caches compiles that use a precompiled header only when told that the header's macros and __TIME__ need no
# check of their own (they are part of the header it hashes) and that a header made moments ago may be trusted; clang
# must also leave the time out of the header, or every new header would differ from the cached one.
if(TC_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CMAKE_CXX_COMPILER_LAUNCHER})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()

# Unity builds: each library and test program is compiled as a few larger translation units (TC_UNITY_BATCH
# sources each) instead of one per source. Most of a compile is spent parsing and instantiating the same Qt,
# standard and GoogleTest templates again in every file; a batch pays for them once. A source whose file-local
# names clash with another's in the same batch is listed after NO_UNITY where its target is made (it is then
# compiled on its own). A batch sees every file-local name of its sources, so helpers in anonymous namespaces need
# names of their own within a library: a helper of the same name with other parameters in another source of the
# batch would be an overload, and a call could pick it without a word.
option(TC_UNITY "Compile libraries and test programs in batches of sources" ON)
set(TC_UNITY_BATCH 8 CACHE STRING "Sources per unity translation unit")

# tc_unity(<target> [<source relative to the calling folder>...]): batches the target's sources but the listed ones.
function(tc_unity target)
  if(TC_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TC_UNITY_BATCH})
    # g++ warns about a type of an anonymous namespace used in a type with linkage unless both are in the main file;
    # in a batch every source is an included file, so the warning (meant for headers) would fire on plain sources.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    foreach(source IN LISTS ARGN)
      set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
endfunction()

# Test code in the sanitizer tree: the code under test keeps every check and -O1, while the test sources themselves
# are built with AddressSanitizer's heap, global and stack-overflow checks only, without optimisation. The checks
# left out here (undefined behaviour and use-after-scope) roughly double the compile time of a test file full of
# assertion macros, and optimising the instrumented assertion macros is most of the rest: clang compiles a test
# file about four times faster at -O0 than at -O1. Test files were a third of a cold build with g++ at -O1; their
# own run time is mostly waiting.
function(tc_test_code_flags target)
  if(CMAKE_BUILD_TYPE STREQUAL "Asan")
    target_compile_options(${target} PRIVATE
      -fno-sanitize=undefined,float-cast-overflow -fno-sanitize-address-use-after-scope -O0)
  endif()
endfunction()

# tc_use_pch(<target> <core|gui|test_core|test_gui>)
# Gives the target the shared precompiled header of that kind (made on first use). Every target links Qt, which
# makes all code position-independent (-fPIC), so libraries and programs can share one header.
function(tc_use_pch target kind)
  if(NOT TC_PCH)
    return()
  endif()
  set(owner tc_pch_${kind})
  if(NOT TARGET ${owner})
    set(stub ${PROJECT_BINARY_DIR}/pch/${kind}.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// Owner of the shared precompiled header.\n")
    add_library(${owner} STATIC EXCLUDE_FROM_ALL ${stub})
    set(libs Qt6::Core)
    if(kind MATCHES "gui")
      list(APPEND libs Qt6::Widgets)
    endif()
    if(kind MATCHES "test")
      list(APPEND libs GTest::gtest)
      tc_test_code_flags(${owner})
    endif()
    target_link_libraries(${owner} PRIVATE ${libs})
    target_precompile_headers(${owner} PRIVATE ${TC_PCH_HEADERS_${kind}})
    set_target_properties(${owner} PROPERTIES AUTOMOC OFF)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# tc_add_library(<name> [DEPS <targets>...] [RESOURCES <qrc>...] [EXCLUDE <regex>...] [NO_UNITY <source>...])
# Builds every .cpp/.h below the calling folder into the static library tc_<name>.
# Sub-folders that hold their own CMakeLists.txt are left to it.
function(tc_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;RESOURCES;EXCLUDE;NO_UNITY" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(tc_${name} STATIC ${sources} ${ARG_RESOURCES})
  target_include_directories(tc_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tc_${name} PUBLIC ${ARG_DEPS})
  # Libraries with widgets (directly or through another library) take the header with the widget classes.
  set(kind core)
  foreach(dep IN LISTS ARG_DEPS)
    if(dep STREQUAL "Qt6::Widgets")
      set(kind gui)
    elseif(TARGET ${dep})
      get_target_property(dep_kind ${dep} TC_PCH_KIND)
      if(dep_kind STREQUAL "gui")
        set(kind gui)
      endif()
    endif()
  endforeach()
  set_target_properties(tc_${name} PROPERTIES TC_PCH_KIND ${kind})
  tc_use_pch(tc_${name} ${kind})
  tc_unity(tc_${name} ${ARG_NO_UNITY})
endfunction()

# tc_add_test_suites(<target>)
# Registers each GoogleTest suite of a test program as one ctest test, read when ctest starts (so a rebuilt
# program's new suites show up without a new configure). Run one case with the program's --gtest_filter.
function(tc_add_test_suites target)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(TC_SUITES_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(TC_SUITES_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/TesmirSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# tc_add_test(<name> [GUI] LIBS <targets>... [NO_UNITY <source>...])
# Builds every .cpp in the calling folder into <name>_tests and registers each
# GoogleTest suite with ctest (see tc_add_test_suites).
function(tc_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "LIBS;NO_UNITY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name}_tests ${sources})
  tc_test_code_flags(${name}_tests)
  if(ARG_GUI)
    target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} tc_test_support_gui)
    tc_use_pch(${name}_tests test_gui)
  else()
    target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} tc_test_support)
    tc_use_pch(${name}_tests test_core)
  endif()
  target_compile_definitions(${name}_tests PRIVATE
    TC_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  tc_add_test_suites(${name}_tests)
  tc_unity(${name}_tests ${ARG_NO_UNITY})
endfunction()

# tc_add_bench(<name> LIBS <targets>...)
# Builds every .cpp in the calling folder into bench_<name>. A program with its own main() keeps it;
# the others get Google Benchmark's.
function(tc_add_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(bench_${name} ${sources})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  tc_use_pch(bench_${name} core)
  set_property(DIRECTORY APPEND PROPERTY TC_BENCHES bench_${name})
endfunction()
