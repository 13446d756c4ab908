# bench_startup: from process start to the first drawn frame of the game's root screen, in a
# window under Xvfb and headless; each start is a new process. Beside it, the first picture of
# the game (`vantoro`, its launch image) and of the Linux penguin racer, seen on the X screen.
if(TARGET test_support)
  find_package(X11 REQUIRED)
  vantoro_add_bench(bench_startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/startup_bench.cpp
    LIBS app gamecore platform test_support X11::X11)
  target_include_directories(bench_startup PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_startup PRIVATE VANTORO_GAME_PATH="$<TARGET_FILE:vantoro>")
  add_dependencies(bench_startup vantoro)
endif()
