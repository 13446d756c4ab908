# bench_promo: a promo-network campaign chosen among 1,000, and the game's start to the first
# frame after its configuration arrived from vantoro-cloud, with and without the start-up
# cross-promotion pop-up due.
vantoro_add_bench(bench_promo SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/promo_bench.cpp LIBS app gamecore)
target_compile_definitions(bench_promo PRIVATE VANTORO_CLOUD_PROGRAM="$<TARGET_FILE:vantoro-cloud>")
add_dependencies(bench_promo vantoro-cloud)
