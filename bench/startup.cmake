# bench_startup: from process start to the first drawn frame of the game's root screen, in a
# window under Xvfb and headless; each start is a new process.
if(TARGET test_support)
  vantoro_add_bench(bench_startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/startup_bench.cpp
    LIBS app gamecore platform test_support)
  target_include_directories(bench_startup PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
