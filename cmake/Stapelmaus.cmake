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

# stapelmaus_test(<name> SOURCES ... LIBS ... [ENVIRONMENT ...] [LABELS ...] [ARGS ...])
# One GoogleTest executable, registered with CTest as one test (run with ARGS).
function(stapelmaus_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT;LABELS;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    STAPELMAUS_SAMPLES_DIR="${STAPELMAUS_SAMPLES_DIR}"
    STAPELMAUS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}"
    TIMEOUT 600)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  # The longest programs start first (cmake/TestCosts.cmake), so that a run's end is not held
  # by a long one that started last. CTest goes by the times it measured once it has run them.
  if(DEFINED STAPELMAUS_TEST_COST_${name})
    set_tests_properties(${name} PROPERTIES COST ${STAPELMAUS_TEST_COST_${name}})
  endif()
endfunction()

# stapelmaus_test_part(<name> <program> <gtest filter>)
# One more CTest test that runs some cases of a stapelmaus_test program: a long table in row
# sets, each a process of its own, side by side. The program's own test leaves them out.
function(stapelmaus_test_part name program filter)
  add_test(NAME ${name} COMMAND ${program} --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
  if(DEFINED STAPELMAUS_TEST_COST_${name})
    set_tests_properties(${name} PROPERTIES COST ${STAPELMAUS_TEST_COST_${name}})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake)

# The public sample answers of the service sit beside the checkout.
set(STAPELMAUS_SAMPLES_DIR "${PROJECT_SOURCE_DIR}/tests/fixtures/billbee"
    CACHE PATH "Folder of the service's public sample answers")
