# tc_add_library(<name> [DEPS <targets>...] [RESOURCES <qrc>...])
# Builds every .cpp/.h below the calling folder into the static library tc_<name>.
# Sub-folders that hold their own CMakeLists.txt are left to it.
function(tc_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;RESOURCES;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(tc_${name} STATIC ${sources} ${ARG_RESOURCES})
  target_include_directories(tc_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tc_${name} PUBLIC ${ARG_DEPS})
endfunction()

# tc_add_test(<name> [GUI] LIBS <targets>...)
# Builds every .cpp in the calling folder into <name>_tests and registers each
# GoogleTest case with ctest.
function(tc_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name}_tests ${sources})
  if(ARG_GUI)
    target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} tc_test_support_gui)
  else()
    target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} tc_test_support)
  endif()
  target_compile_definitions(${name}_tests PRIVATE
    TC_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata"
    TC_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TC_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# tc_add_bench(<name> LIBS <targets>...)
# Builds every .cpp in the calling folder into bench_<name>. A program with its own main() keeps it;
# the others get Google Benchmark's.
function(tc_add_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(bench_${name} ${sources})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
