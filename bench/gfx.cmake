# bench_gfx: texture upload from PNG (decode + upload, and upload alone) on the headless context.
vantoro_add_bench(bench_gfx SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gfx_bench.cpp LIBS platform_gfx)
