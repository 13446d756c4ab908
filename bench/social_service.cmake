# The social service of vantoro-cloud: one friends query, and the service under 8 clients.
pkg_check_modules(SOCIAL_SERVICE_BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
vantoro_add_bench(bench_social_service SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/social_service_bench.cpp
  LIBS PkgConfig::SOCIAL_SERVICE_BENCH_HTTPLIB platform_crypto Threads::Threads)
target_compile_definitions(bench_social_service PRIVATE VANTORO_CLOUD_PROGRAM="$<TARGET_FILE:vantoro-cloud>")
add_dependencies(bench_social_service vantoro-cloud)
