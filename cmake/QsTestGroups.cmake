# Run after a test executable is linked (cmake -P): lists its Google Test
# cases and writes CTest's file for it, with the cases in groups that each run
# in one process. Starting and ending a sanitized test executable costs far
# more than most of its cases (about half a second), so whole suites share a
# process, those of one kind together wherever they stand in the listing; the
# slow kinds (suites starting with "Ipc" or "E2e") go in smaller groups, so
# ctest still spreads them over the cores.
#
# Input variables: EXE, and INPUT, a file that sets AREA, OUT (the CTest
# file written) and ENV (the environment, a list).
#
# A group is named after its suites: "Suite", "SuiteA+SuiteB" for small suites
# run together, "Suite#2" for the second piece of a large one. Each group
# runs its cases with --gtest_filter and fails when any of them fails.
cmake_minimum_required(VERSION 3.25)

# Suites that wait on a thread or a child process of their own (Ipc* and
# E2e* suites wait on other processes anyway): they get the label "threads",
# so that scripts/test repeats them in its optimised build with the others.
set(thread_suites
  AtomicSave IniFileEx KernelObjects MappedFile ProgressControl TalkCore
  ReadFailed PortalSettingsUnread PortalMainWindowLocal CabinetTest DataCoreTest)

# Most cases of one group, by kind.
set(max_plain 100)
set(max_threads 100)
set(max_ipc 8)
set(max_e2e 20)
# Time-outs in seconds: the first case, then each further one.
set(timeout_plain 120)
set(timeout_threads 120)
set(timeout_ipc 120)
set(timeout_e2e 300)
set(timeout_more 30)

include("${INPUT}")
execute_process(
  COMMAND "${EXE}" --gtest_list_tests
  TIMEOUT 60
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${output}")
endif()

# Suites in listing order, and the cases of each (list-safe names: Google
# Test names hold neither ';' nor brackets).
string(REPLACE ";" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    string(MAKE_C_IDENTIFIER "${suite}" sid)
    set(cases_${sid} "")
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
    list(APPEND cases_${sid} "${CMAKE_MATCH_1}")
  endif()
endforeach()

function(kind_of suite out)
  if(suite MATCHES "^Ipc")
    set(${out} ipc PARENT_SCOPE)
  elseif(suite MATCHES "^E2e")
    set(${out} e2e PARENT_SCOPE)
  elseif(suite IN_LIST thread_suites)
    set(${out} threads PARENT_SCOPE)
  else()
    set(${out} plain PARENT_SCOPE)
  endif()
endfunction()

set(script "")
set(group_count 0)

# Adds one group: NAME, KIND, FILTER, number of cases N.
function(add_group name kind filter n)
  set(labels "${AREA}")
  if(NOT kind STREQUAL plain)
    list(APPEND labels ${kind})
  endif()
  math(EXPR timeout "${timeout_${kind}} + ${timeout_more} * (${n} - 1)")
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${labels}]==] "
    "ENVIRONMENT [==[${ENV}]==] TIMEOUT ${timeout})\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

# Packs whole suites of one kind together up to the kind's maximum; a suite
# larger than that is cut into near-equal pieces of its own.
set(pack_names "")
set(pack_filter "")
set(pack_n 0)
set(pack_kind "")
macro(flush_pack)
  if(pack_n GREATER 0)
    list(JOIN pack_names "+" name)
    list(JOIN pack_filter ":" filter)
    add_group("${name}" "${pack_kind}" "${filter}" ${pack_n})
  endif()
  set(pack_names "")
  set(pack_filter "")
  set(pack_n 0)
endmacro()

# The slow kinds first: ctest starts tests in this order when it has no
# times from earlier runs, and the longest groups should not come last.
set(ordered "")
foreach(kind ipc e2e threads plain)
  foreach(suite IN LISTS suites)
    kind_of("${suite}" suite_kind)
    if(suite_kind STREQUAL kind)
      list(APPEND ordered "${suite}")
    endif()
  endforeach()
endforeach()

foreach(suite IN LISTS ordered)
  string(MAKE_C_IDENTIFIER "${suite}" sid)
  list(LENGTH cases_${sid} n)
  if(n EQUAL 0)
    continue()
  endif()
  kind_of("${suite}" kind)
  set(max ${max_${kind}})
  if(NOT kind STREQUAL pack_kind)
    flush_pack()
    set(pack_kind ${kind})
  endif()
  if(n GREATER max)
    flush_pack()
    math(EXPR pieces "(${n} + ${max} - 1) / ${max}")
    set(first 0)
    foreach(piece RANGE 1 ${pieces})
      # Near-equal pieces: what is left over the pieces still to come.
      math(EXPR size "(${n} - ${first} + ${pieces} - ${piece}) / (${pieces} - ${piece} + 1)")
      list(SUBLIST cases_${sid} ${first} ${size} part)
      list(TRANSFORM part PREPEND "${suite}.")
      list(JOIN part ":" filter)
      add_group("${suite}#${piece}" ${kind} "${filter}" ${size})
      math(EXPR first "${first} + ${size}")
    endforeach()
    continue()
  endif()
  math(EXPR total "${pack_n} + ${n}")
  if(total GREATER max)
    flush_pack()
  endif()
  list(APPEND pack_names "${suite}")
  list(APPEND pack_filter "${suite}.*")
  math(EXPR pack_n "${pack_n} + ${n}")
endforeach()
flush_pack()

file(WRITE "${OUT}" "${script}")
