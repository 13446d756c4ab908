# The game core's analytics entry is the progression stand-in's recorder, compiled in (a
# library would come before the progress record on the link line).
vantoro_add_bench(bench_multiplayer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/multiplayer_bench.cpp ${CMAKE_SOURCE_DIR}/src/progression/stubs/stubs.cpp
  LIBS multiplayer)
