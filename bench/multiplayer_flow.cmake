# bench_multiplayer_flow: opening a match whose turn is the player's, headless, to the first race
# frame drawn against the opponent's ghost.
vantoro_add_bench(bench_multiplayer_flow SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/multiplayer_flow_bench.cpp
  LIBS app gamecore multiplayer_screens multiplayer)
