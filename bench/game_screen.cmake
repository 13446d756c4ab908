# bench_game_screen: start-up of the game screen, headless, to its first drawn frame.
vantoro_add_bench(bench_game_screen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/game_screen_bench.cpp LIBS app gamecore)
