# Synchronisation against vantoro-cloud on this machine: 400 matches synchronised, a finished
# race to its cloud write, a push from the sender's write to the recipient's synchronisation.
vantoro_add_bench(bench_sync SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sync_bench.cpp
  LIBS multiplayer gamecore app platform_services)
target_compile_definitions(bench_sync PRIVATE VANTORO_CLOUD_PROGRAM="$<TARGET_FILE:vantoro-cloud>")
add_dependencies(bench_sync vantoro-cloud)
