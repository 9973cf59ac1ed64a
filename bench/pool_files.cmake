# Put and Get of a 10000-frame pool at frame size 1514, beside
# `tcpdump -r in.pcap -w out.pcap` on the same frames in the same run.
# Included from bench/CMakeLists.txt.
add_executable(pool_files_bench ${CMAKE_CURRENT_LIST_DIR}/pool_files_bench.cpp)
target_include_directories(pool_files_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(pool_files_bench PRIVATE files capture_ui shell benchmark::benchmark)
