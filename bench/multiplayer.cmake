vantoro_add_bench(bench_multiplayer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/multiplayer_bench.cpp
  LIBS multiplayer gamecore)
