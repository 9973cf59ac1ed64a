# The ASCII report of a full 1514-byte pool against tcpdump -XX on the same
# frames. Included from bench/CMakeLists.txt.
add_executable(report_bench ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp)
target_link_libraries(report_bench PRIVATE files benchmark::benchmark)
