# bench_ads: an interstitial decided and shown from a level's end to its first drawn frame, and a
# level-end frame at 1136x640 with and without the banner strip, against vantoro-cloud.
vantoro_add_bench(bench_ads SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ads_bench.cpp LIBS app gamecore)
target_compile_definitions(bench_ads PRIVATE VANTORO_CLOUD_PROGRAM="$<TARGET_FILE:vantoro-cloud>")
add_dependencies(bench_ads vantoro-cloud)
