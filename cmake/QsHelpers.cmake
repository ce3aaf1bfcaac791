# Every src/ folder is one library whose sources are picked up by glob, so
# adding a file needs no CMake edit. Sub-folders of a library folder are
# globbed too, all but those named in EXCLUDE_DIRS (each of them a library
# of its own, made by a call of its own).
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
# CORE runs the area under a QCoreApplication (no widgets); DISK_TEMP keeps
# its test folders on disk (see tests/support/TestMain.cpp); ENV adds
# variables to its tests' environment. After each link,
# QsTestGroups.cmake lists the cases and registers them with CTest in groups
# that share a process (see there).
function(qs_add_test_area area)
  cmake_parse_arguments(ARG "CORE;DISK_TEMP" "" "LIBS;ENV" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.h)
  set(exe qs_tests_${area})
  add_executable(${exe} ${srcs})
  target_link_libraries(${exe} PRIVATE qs_testsupport ${ARG_LIBS})
  # A position-dependent executable: the loader then has millions fewer
  # relocations to apply (sanitizer metadata) at each of its many starts.
  target_link_options(${exe} PRIVATE -no-pie)
  set(env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=1"
          "QT_QPA_PLATFORM=offscreen"
          "QS_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}"
          "QS_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(ARG_CORE)
    list(APPEND env "QS_TEST_CORE_APP=1")
  endif()
  if(ARG_DISK_TEMP)
    list(APPEND env "QS_TEST_DISK_TEMP=1")
  endif()
  list(APPEND env ${ARG_ENV})
  # What the grouping script needs besides the executable.
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_tests.cmake)
  set(groups_input ${CMAKE_CURRENT_BINARY_DIR}/${exe}_groups_input.cmake)
  file(WRITE ${groups_input}
    "set(AREA ${area})\n"
    "set(OUT [==[${ctest_file}]==])\n"
    "set(ENV [==[${env}]==])\n")
  add_custom_command(TARGET ${exe} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "EXE=$<TARGET_FILE:${exe}>" -D "INPUT=${groups_input}"
            -P ${CMAKE_SOURCE_DIR}/cmake/QsTestGroups.cmake
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n"
    "  include(\"${ctest_file}\")\n"
    "else()\n"
    "  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
