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
# CORE runs the area under a QCoreApplication (no widgets).
function(qs_add_test_area area)
  cmake_parse_arguments(ARG "CORE" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.h)
  set(exe qs_tests_${area})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE qs_testsupport ${ARG_LIBS})
  set(env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
          "QT_QPA_PLATFORM=offscreen"
          "QS_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}"
          "QS_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(ARG_CORE)
    list(APPEND env "QS_TEST_CORE_APP=1")
  endif()
  # gtest_discover_tests flattens list-valued properties (ENVIRONMENT, several
  # LABELS), so it only collects the test names; a CTest include file that
  # runs after its own sets the properties.
  gtest_discover_tests(${exe} TEST_FILTER "-Ipc*:E2e*" TEST_LIST ${exe}_plain DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${exe} TEST_FILTER "Ipc*" TEST_LIST ${exe}_ipc DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${exe} TEST_FILTER "E2e*" TEST_LIST ${exe}_e2e DISCOVERY_TIMEOUT 60)
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_properties.cmake)
  file(WRITE ${props_file}
    "set(qs_env [==[${env}]==])\n"
    "foreach(kind plain ipc e2e)\n"
    "  set(labels ${area})\n"
    "  set(timeout 120)\n"
    "  if(NOT kind STREQUAL plain)\n"
    "    list(APPEND labels \${kind})\n"
    "  endif()\n"
    "  if(kind STREQUAL e2e)\n"
    "    set(timeout 300)\n"
    "  endif()\n"
    "  foreach(t IN LISTS ${exe}_\${kind})\n"
    "    set_tests_properties(\"\${t}\" PROPERTIES LABELS \"\${labels}\" ENVIRONMENT \"\${qs_env}\" TIMEOUT \${timeout})\n"
    "  endforeach()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()
