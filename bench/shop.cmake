# bench_shop: the shop opened from the main menu with all its outfit tiles, headless, and one
# frame of the shop while its strip scrolls at 1136x640.
vantoro_add_bench(bench_shop SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shop_bench.cpp LIBS app gamecore)
