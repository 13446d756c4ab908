# Purchases: one purchase from buyProduct to the listener's answer, with the store answering
# "buy" (its simulated delay passes on a manual clock and is not counted).
vantoro_add_bench(bench_purchases SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/purchases_bench.cpp LIBS progression_screens)
target_compile_definitions(bench_purchases PRIVATE VANTORO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
