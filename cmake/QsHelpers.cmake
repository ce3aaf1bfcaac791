# Every src/ folder is one library whose sources are picked up by glob, so
# adding a file needs no CMake edit. Sub-folders of a library folder are
# globbed too unless they hold their own CMakeLists.txt.
function(qs_add_library name dir)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS;EXCLUDE_DIRS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  foreach(ex ${ARG_EXCLUDE_DIRS})
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
  endif()
endfunction()

# One test executable per area. Test suites whose names start with "Ipc"
# also carry the "ipc" label, those starting with "E2e" the "e2e" label.
function(qs_add_test_area area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.h)
  set(exe qs_tests_${area})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE qs_testsupport ${ARG_LIBS})
  set(env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
          "QT_QPA_PLATFORM=offscreen"
          "QS_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}"
          "QS_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${exe}
    TEST_FILTER "-Ipc*:E2e*"
    PROPERTIES LABELS "${area}" ENVIRONMENT "${env}" TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${exe}
    TEST_FILTER "Ipc*"
    PROPERTIES LABELS "${area};ipc" ENVIRONMENT "${env}" TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${exe}
    TEST_FILTER "E2e*"
    PROPERTIES LABELS "${area};e2e" ENVIRONMENT "${env}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()
