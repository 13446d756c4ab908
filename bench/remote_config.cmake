# Remote configuration: applying the whole configuration document; vantoro-cloud answering the
# configuration's conditional GET over one kept-alive connection.
pkg_check_modules(BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
vantoro_add_bench(bench_remote_config SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/remote_config_bench.cpp
  LIBS remote_config progression_worldinfo PkgConfig::BENCH_HTTPLIB)
target_compile_definitions(bench_remote_config PRIVATE VANTORO_CLOUD_PROGRAM="$<TARGET_FILE:vantoro-cloud>")
add_dependencies(bench_remote_config vantoro-cloud)
