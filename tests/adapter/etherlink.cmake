# The EtherLink/MC driver on the emulated machine, tested from the driver's
# side through the ports and window it uses. Included from this folder's
# CMakeLists.txt, after pcap.cmake (it shares the tests' receiver).
add_library(card_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/card_fixture.cpp)
target_include_directories(card_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(card_test_support PUBLIC adapter_etherlink pcap_test_support)

add_executable(etherlink_test ${CMAKE_CURRENT_LIST_DIR}/etherlink_test.cpp)
target_link_libraries(etherlink_test PRIVATE card_test_support GTest::gtest_main)
gtest_discover_tests(etherlink_test PROPERTIES TIMEOUT 60)

add_executable(etherlink_threads_test ${CMAKE_CURRENT_LIST_DIR}/etherlink_threads_test.cpp)
target_link_libraries(etherlink_threads_test PRIVATE card_test_support pcap_test_support adapter_simulated adapter_pcap
                      GTest::gtest_main)
# Threads meet here: make test also runs these under ThreadSanitizer.
gtest_discover_tests(etherlink_threads_test PROPERTIES TIMEOUT 60)
lens_thread_tests(etherlink_threads_test)

add_executable(card_screen_test ${CMAKE_CURRENT_LIST_DIR}/card_screen_test.cpp)
target_link_libraries(card_screen_test PRIVATE screen_fixture adapter_etherlink GTest::gtest_main)
# The wire's thread delivers while the program runs: threads meet here.
gtest_discover_tests(card_screen_test PROPERTIES TIMEOUT 60)
lens_thread_tests(card_screen_test)
