# bench_multiplayer_screens: the main menu to the multiplayer home screen with 400 games listed,
# and a home-screen frame while its 400 rows scroll, at 1136x640.
vantoro_add_bench(bench_multiplayer_screens
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/multiplayer_screens_bench.cpp
  LIBS app multiplayer_screens multiplayer social gamecore)
