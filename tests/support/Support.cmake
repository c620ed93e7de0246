# The fake of the Billbee REST API that the client and store tests (and the client benchmark)
# talk to over loopback.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(Threads REQUIRED)

add_library(sm_fake_billbee STATIC ${CMAKE_CURRENT_LIST_DIR}/FakeBillbee.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeBillbee.h)
target_include_directories(sm_fake_billbee PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(sm_fake_billbee PRIVATE STAPELMAUS_SAMPLES_DIR="${STAPELMAUS_SAMPLES_DIR}")
target_link_libraries(sm_fake_billbee PUBLIC Qt6::Core Qt6::Network PRIVATE PkgConfig::CPP_HTTPLIB Threads::Threads)
