# stapelmaus_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# The library of one subsystem; its folder under src/ is its include root,
# so headers are included as "model/Models.h", "client/Billbee.h" and so on.
# Static unless STAPELMAUS_SHARED_LIBS is on (see the option in the top CMakeLists.txt).
function(stapelmaus_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(STAPELMAUS_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# stapelmaus_register_test(<name> <environment> <command> [<argument> ...])
# Registers one test program's run with CTest. A program that takes long on a busy machine is
# cut into shards (STAPELMAUS_TEST_SHARDS_<name> in cmake/TestCosts.cmake): CTest tests
# <name>_1 … <name>_N, each a process running every N-th case (GoogleTest's own sharding), so
# that each ends well within its time limit and the shards run side by side. The longest start
# first (COST, split evenly over the shards), so that with -j a run's end is not held by a long
# one that started last; CTest goes by the times it measured once it has run them. Sets
# STAPELMAUS_REGISTERED_TESTS in the caller to the CTest names.
function(stapelmaus_register_test name environment)
  set(shards 1)
  if(DEFINED STAPELMAUS_TEST_SHARDS_${name})
    set(shards ${STAPELMAUS_TEST_SHARDS_${name}})
  endif()
  set(registered)
  foreach(shard RANGE 1 ${shards})
    if(shards EQUAL 1)
      set(test ${name})
      set(shard_environment)
    else()
      set(test ${name}_${shard})
      math(EXPR index "${shard} - 1")
      set(shard_environment "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endif()
    add_test(NAME ${test} COMMAND ${ARGN})
    set(test_environment QT_QPA_PLATFORM=offscreen ${shard_environment} ${environment})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${test_environment}" TIMEOUT 600)
    if(DEFINED STAPELMAUS_TEST_COST_${name})
      math(EXPR cost "${STAPELMAUS_TEST_COST_${name}} / ${shards}")
      set_tests_properties(${test} PROPERTIES COST ${cost})
    endif()
    list(APPEND registered ${test})
  endforeach()
  set(STAPELMAUS_REGISTERED_TESTS ${registered} PARENT_SCOPE)
endfunction()

# stapelmaus_test(<name> SOURCES ... LIBS ... [ENVIRONMENT ...] [LABELS ...] [ARGS ...]
#                 [TEST_QUEUES PRINTS|COUNTS])
# One GoogleTest executable, registered with CTest (run with ARGS; in shards if its cost file
# entry says so). TEST_QUEUES: the program prints on the shared test queues of the private CUPS
# scheduler (PRINTS), or counts their jobs and reads what they wrote (COUNTS), so that no other
# program may print there meanwhile. Programs that only print run side by side; one that counts
# runs alone among them (CTest's resource groups, see cmake/TestResources.json).
function(stapelmaus_test name)
  cmake_parse_arguments(ARG "" "TEST_QUEUES" "SOURCES;LIBS;ENVIRONMENT;LABELS;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    STAPELMAUS_SAMPLES_DIR="${STAPELMAUS_SAMPLES_DIR}"
    STAPELMAUS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  stapelmaus_register_test(${name} "${ARG_ENVIRONMENT}" ${name} ${ARG_ARGS})
  foreach(test IN LISTS STAPELMAUS_REGISTERED_TESTS)
    if(ARG_LABELS)
      set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(ARG_TEST_QUEUES STREQUAL "PRINTS")
      set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS "test_queues:1")
    elseif(ARG_TEST_QUEUES STREQUAL "COUNTS")
      set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS "test_queues:${STAPELMAUS_TEST_QUEUE_SLOTS}")
    elseif(ARG_TEST_QUEUES)
      message(FATAL_ERROR "${name}: TEST_QUEUES is PRINTS or COUNTS, not ${ARG_TEST_QUEUES}")
    endif()
  endforeach()
endfunction()

# The slots of the shared test queues in cmake/TestResources.json: a program that counts their
# jobs takes them all.
set(STAPELMAUS_TEST_QUEUE_SLOTS 64)

# stapelmaus_test_part(<name> <program> <gtest filter>)
# One more CTest test that runs some cases of a stapelmaus_test program: a long table in row
# sets, each a process of its own, side by side. The program's own test leaves them out.
function(stapelmaus_test_part name program filter)
  stapelmaus_register_test(${name} "" ${program} --gtest_filter=${filter})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake)

# The public sample answers of the service sit beside the checkout.
set(STAPELMAUS_SAMPLES_DIR "${PROJECT_SOURCE_DIR}/tests/fixtures/billbee"
    CACHE PATH "Folder of the service's public sample answers")
