# The cloud: signing a request; a PutItem and a Query of a match item to vantoro-cloud on this
# machine; vantoro-cloud under 8 clients writing match items; a normal request's time beside
# slow clients, long-polls and heavy queries, and beside crowds past its connection cap (idle, or
# half-sent heads that reconnect); its memory after inflated uploads.
pkg_check_modules(CLOUD_BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
vantoro_add_bench(bench_cloud SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cloud_bench.cpp
  LIBS multiplayer gamecore PkgConfig::CLOUD_BENCH_HTTPLIB)
target_compile_definitions(bench_cloud PRIVATE VANTORO_CLOUD_PROGRAM="$<TARGET_FILE:vantoro-cloud>")
add_dependencies(bench_cloud vantoro-cloud)
