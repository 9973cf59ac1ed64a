# Capture-time matching: FrameAccept on the trace table's worst case and on
# a single address entry. Included from bench/CMakeLists.txt.
add_executable(filters_bench ${CMAKE_CURRENT_LIST_DIR}/filters_bench.cpp)
target_link_libraries(filters_bench PRIVATE filters benchmark::benchmark)
