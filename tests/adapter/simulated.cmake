# The simulated segment: its traffic, its driver through the adapter
# boundary with a receive upcall of the tests' own, and lens-simulate.
# Included from this folder's CMakeLists.txt.
add_executable(simulated_traffic_test ${CMAKE_CURRENT_LIST_DIR}/simulated_traffic_test.cpp)
target_link_libraries(simulated_traffic_test PRIVATE adapter_simulated filters GTest::gtest_main)
gtest_discover_tests(simulated_traffic_test)

add_executable(simulated_test ${CMAKE_CURRENT_LIST_DIR}/simulated_test.cpp)
target_link_libraries(simulated_test PRIVATE adapter_simulated GTest::gtest_main)
# Threads meet here: make test also runs these under ThreadSanitizer.
gtest_discover_tests(simulated_test PROPERTIES TIMEOUT 60)
lens_thread_tests(simulated_test)

if(NOT TARGET PkgConfig::PCAP)
  pkg_check_modules(PCAP REQUIRED IMPORTED_TARGET libpcap)
endif()
add_executable(simulate_tool_test ${CMAKE_CURRENT_LIST_DIR}/simulate_tool_test.cpp)
target_link_libraries(simulate_tool_test PRIVATE adapter_simulated tmux_support PkgConfig::PCAP GTest::gtest_main)
target_compile_definitions(simulate_tool_test PRIVATE LENS_SIMULATE="$<TARGET_FILE:lens-simulate>")
# The tests run the tool, so building them builds it.
add_dependencies(simulate_tool_test lens-simulate)
gtest_discover_tests(simulate_tool_test PROPERTIES TIMEOUT 60)
