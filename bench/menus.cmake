# bench_menus: the main menu to the first race frame by taps, headless, and a world-screen frame
# at 1136x640 and 2048x1536.
vantoro_add_bench(bench_menus SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/menus_bench.cpp LIBS app gamecore)
