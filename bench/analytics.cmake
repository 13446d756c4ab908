# Analytics: one event recorded by the maker's client on its work queue; a batch of 1,000
# records packed and compressed; vantoro-cloud's analytics sink keeping a batch of 1,000 records.
vantoro_add_bench(bench_analytics SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/analytics_bench.cpp
  LIBS analytics vantoro_cloud_services)
