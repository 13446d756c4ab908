vantoro_add_bench(bench_progression SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/progression_bench.cpp
  LIBS progression gamecore)
