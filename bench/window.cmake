# bench_window: the game in a window under Xvfb (the idle main menu, a race): share of a core,
# frames drawn, threads and resident memory, each measured in a process of its own.
if(TARGET test_support)
  vantoro_add_bench(bench_window SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/window_bench.cpp
    LIBS app gamecore platform test_support)
  target_include_directories(bench_window PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
