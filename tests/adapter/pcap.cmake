# The libpcap frame sources: file replay and live capture through the
# adapter boundary with a receive side of the tests' own, and the source
# options of the real binary. Included from this folder's CMakeLists.txt.
pkg_check_modules(PCAP REQUIRED IMPORTED_TARGET libpcap)

add_library(pcap_test_support STATIC pcap_test_receiver.cpp pcap_test_files.cpp)
target_include_directories(pcap_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pcap_test_support PUBLIC adapter platform PkgConfig::PCAP)
target_compile_definitions(pcap_test_support PRIVATE LENS_CAPTURES_DIR="${LENS_CAPTURES_DIR}")

# The program's own receive side, for the tests that run the sources into it.
add_library(lens_receive_support STATIC lens_receive_side.cpp)
target_include_directories(lens_receive_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lens_receive_support PUBLIC capture)

add_executable(pcap_replay_test pcap_replay_test.cpp)
target_link_libraries(pcap_replay_test PRIVATE adapter_pcap pcap_test_support lens_receive_support GTest::gtest_main)
# Threads meet here: make test also runs these under ThreadSanitizer.
gtest_discover_tests(pcap_replay_test PROPERTIES TIMEOUT 60)
lens_thread_tests(pcap_replay_test)

# Needs root for its network namespace; says so and is skipped without.
add_executable(pcap_live_test pcap_live_test.cpp)
target_link_libraries(pcap_live_test PRIVATE adapter_pcap adapter_etherlink pcap_test_support lens_receive_support tmux_support GTest::gtest_main)
# Some of them run the binary on the veth pair, so building them builds it.
target_compile_definitions(pcap_live_test PRIVATE LENS_BINARY="$<TARGET_FILE:lens>")
add_dependencies(pcap_live_test lens)
gtest_discover_tests(pcap_live_test PROPERTIES TIMEOUT 60)
lens_thread_tests(pcap_live_test)

add_executable(pcap_command_line_test pcap_command_line_test.cpp)
target_link_libraries(pcap_command_line_test PRIVATE pcap_test_support platform_machine tmux_support GTest::gtest_main)
target_compile_definitions(pcap_command_line_test PRIVATE LENS_BINARY="$<TARGET_FILE:lens>")
# The tests run the binary, so building them builds it.
add_dependencies(pcap_command_line_test lens)
gtest_discover_tests(pcap_command_line_test PROPERTIES TIMEOUT 60)
lens_thread_tests(pcap_command_line_test)
