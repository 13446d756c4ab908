# bench_gamecore_draw: whole frames of the game core (frame step and drawing) on the headless
# GL context, at the retina phone4 and retina tablet sizes.
vantoro_add_bench(bench_gamecore_draw SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gamecore_draw_bench.cpp LIBS app)
