# bench_social: a signed-in player's friends list of 500 from the cache database, and the same
# through vantoro-cloud's social service on this machine with every friend's picture.
vantoro_add_bench(bench_social SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/social_bench.cpp
  LIBS social multiplayer app gamecore)
target_compile_definitions(bench_social PRIVATE
  VANTORO_CLOUD_PROGRAM="$<TARGET_FILE:vantoro-cloud>" VANTORO_GAME_PROGRAM="$<TARGET_FILE:vantoro>"
  VANTORO_OPENER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/support/social_opener.py")
add_dependencies(bench_social vantoro-cloud vantoro)
