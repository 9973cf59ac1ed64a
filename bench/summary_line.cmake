# The summary line of each decode mode, and the TCP/IP detail lines, on
# 10000 frames of the simulated segment. Included from bench/CMakeLists.txt.
add_executable(summary_line_bench ${CMAKE_CURRENT_LIST_DIR}/summary_line_bench.cpp)
target_include_directories(summary_line_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(summary_line_bench PRIVATE display adapter_simulated benchmark::benchmark)
