# The game linked once: in sanitizer builds every static library under src/ and cloud/ (the game's
# subsystems, the platform layer, vantoro-cloud's services) goes into one shared library,
# libvantoro_game.so, and every program of the tree that uses any of them loads it, instead of
# each test program, fuzz target and benchmark linking its own copy of the game. Only the few
# programs the tests start over and over link their own copy (VANTORO_LINK_STATIC, below).
#
# Nothing has to be declared for it: a new library joins by being a STATIC library in a folder
# under src/ or cloud/, and a new program by linking such a library (directly or through a test
# helper) as usual. The libraries keep their usage requirements (include folders, definitions,
# third-party libraries); the programs keep their LIBS. Once every folder has been added,
# vantoro_game_libraries() lists those libraries and vantoro_link_game_once() links them once.

# Every target defined in `dir` and in the folders below it.
function(_vantoro_targets_under dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _vantoro_targets_under(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

# TRUE in `out_var` when `target` links one of `game_libs`, directly or through other libraries.
function(_vantoro_uses_game target game_libs out_var)
  set(queue ${target})
  set(seen)
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST game_libs)
      set(${out_var} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(type ${current} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(item ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(TARGET ${item})
        get_target_property(imported ${item} IMPORTED)
        if(NOT imported)
          list(APPEND queue ${item})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out_var} FALSE PARENT_SCOPE)
endfunction()

# Every target of the tree.
function(vantoro_all_targets out_var)
  _vantoro_targets_under(${CMAKE_SOURCE_DIR} all_targets)
  set(${out_var} ${all_targets} PARENT_SCOPE)
endfunction()

# The game's libraries among `all_targets`: every STATIC library defined in a folder under src/ or
# cloud/.
function(vantoro_game_libraries all_targets out_var)
  set(game_libs)
  foreach(target ${all_targets})
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(type STREQUAL "STATIC_LIBRARY" AND dir MATCHES "^${CMAKE_SOURCE_DIR}/(src|cloud)(/|$)")
      list(APPEND game_libs ${target})
    endif()
  endforeach()
  set(${out_var} ${game_libs} PARENT_SCOPE)
endfunction()

# libvantoro_game.so from `game_libs`, loaded by every program among `all_targets` that uses one
# of them.
function(vantoro_link_game_once all_targets game_libs)

  # The shared library is made of the libraries' own objects. It also links the libraries
  # themselves, for the third-party libraries they need; no member of those archives is taken,
  # since the objects already define every symbol in them.
  add_library(vantoro_game SHARED)
  foreach(lib ${game_libs})
    target_sources(vantoro_game PRIVATE $<TARGET_OBJECTS:${lib}>)
  endforeach()
  target_link_libraries(vantoro_game PRIVATE ${game_libs})
  set_target_properties(vantoro_game PROPERTIES LINKER_LANGUAGE CXX)

  # Each program that uses the game loads the shared library first: by the time the linker
  # reaches the game's archives (still named by the programs, for their usage requirements)
  # every symbol in them is defined, so none of their members is linked into the program.
  # A program that the tests start over and over (its VANTORO_LINK_STATIC property set: the
  # game, vantoro-cloud, a child a test kills at every step) links its own archives instead, at
  # a fixed address: a start then relocates nothing, where loading the shared library costs each
  # start about a second of CPU (two million relocations, and the pages they write).
  foreach(target ${all_targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(static ${target} VANTORO_LINK_STATIC)
    if(static)
      target_link_options(${target} PRIVATE -no-pie)
      continue()
    endif()
    _vantoro_uses_game(${target} "${game_libs}" uses)
    if(uses)
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT links)
        set(links)
      endif()
      set_property(TARGET ${target} PROPERTY LINK_LIBRARIES vantoro_game ${links})
    endif()
  endforeach()
endfunction()
