# bench_ui: drawing a screen of fifty views headless, and loading a layout file.
vantoro_add_bench(bench_ui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui_bench.cpp LIBS platform_ui)
