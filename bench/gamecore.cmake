vantoro_add_bench(bench_gamecore SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gamecore_bench.cpp LIBS app)
