# Heavy headers parsed once a tree instead of once a source: the standard library and nlohmann's
# JSON for the game (src/, cloud/) and the fuzz targets, the same and GoogleTest for the tests.
# Only under clang, where they halve the compile time of the game's sources; GCC's did not pay.
#
# Every target with C++ sources under those folders reuses one of the two, so a new library, test
# program or fuzz target gets it without a word. A precompiled header fits only sources compiled
# with its options: the options that it checks (sanitizers, coverage, -pthread, position-
# independent code) are the same for every target of a folder, so each header is made with the
# options of the folders that use it.

set(VANTORO_PRECOMPILED_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view> <thread>
  <utility> <variant> <vector>
  <nlohmann/json.hpp>)

# The library whose header `target` reuses; none for targets outside those folders.
function(_vantoro_pch_for target out_var)
  set(${out_var} "" PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  # A target with headers of its own, or one that sets DISABLE_PRECOMPILE_HEADERS (its flags do
  # not fit the tree's header), keeps to itself.
  get_target_property(pch ${target} PRECOMPILE_HEADERS)
  get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
  if(pch OR reuse OR disabled)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  if(NOT sources MATCHES "\\.(cpp|cc|cxx)(;|$)")
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  if(dir MATCHES "^${CMAKE_SOURCE_DIR}/(src|cloud|fuzz)(/|$)")
    set(${out_var} vantoro_pch PARENT_SCOPE)
  elseif(dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
    set(${out_var} vantoro_test_pch PARENT_SCOPE)
  endif()
endfunction()

# `targets`: every target of the tree; `coverage_options`: the game's and the fuzz targets' own
# compile options (libFuzzer's coverage in the sanitizer tree).
function(vantoro_precompile_headers targets coverage_options)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  set(anchor ${CMAKE_SOURCE_DIR}/cmake/precompiled_headers.cpp)
  add_library(vantoro_pch OBJECT ${anchor})
  target_precompile_headers(vantoro_pch PRIVATE ${VANTORO_PRECOMPILED_HEADERS})
  target_compile_options(vantoro_pch PRIVATE ${coverage_options})
  set(pchs vantoro_pch)
  if(TARGET GTest::gtest)
    add_library(vantoro_test_pch OBJECT ${anchor})
    target_precompile_headers(vantoro_test_pch PRIVATE ${VANTORO_PRECOMPILED_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
    # GoogleTest's own definitions (GTEST_HAS_PTHREAD), as every test source is compiled with them.
    target_link_libraries(vantoro_test_pch PRIVATE GTest::gtest GTest::gmock)
    list(APPEND pchs vantoro_test_pch)
  endif()
  # No time stamp in the headers, so that ccache can reuse what was compiled with them (with
  # CCACHE_SLOPPINESS=pch_defines,time_macros, as ./dev sets it).
  foreach(pch ${pchs})
    target_compile_options(${pch} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endforeach()
  foreach(target ${targets})
    _vantoro_pch_for(${target} pch)
    if(pch)
      target_precompile_headers(${target} REUSE_FROM ${pch})
    endif()
  endforeach()
endfunction()
