# The folders of the tree in layers, from the ground up. A file may include its own folder and
# the folders of lower layers; folders of one layer (written together, comma-separated) do not
# include each other. Where a lower part
# must call a higher one, it goes through the routine table (foundation/rotinas.h).
#
# Used at configure time (zaltor_check_layers) and as the test LayerIncludes, which runs this file
# as a script: cmake -DZALTOR_LAYERS_ROOT=<tree> -P cmake/ZaltorLayers.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
set(ZALTOR_LAYERS
  "platform"
  "foundation"
  "database"
  "login,images"
  "workflow"
  "shell,contract,updater,service,tools"
  "app")

# zaltor_check_layers(<root>)
# Reads the include lines of every source under the layered folders of <root> and fails with the
# list of upward includes (a lower folder including a higher one, or one folder including a peer).
function(zaltor_check_layers root)
  set(rank 0)
  set(known "")
  foreach(layer IN LISTS ZALTOR_LAYERS)
    string(REPLACE "," ";" layer_folders "${layer}")
    foreach(folder IN LISTS layer_folders)
      set(rank_${folder} ${rank})
      list(APPEND known ${folder})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()

  set(faults "")
  foreach(folder IN LISTS known)
    file(GLOB_RECURSE sources LIST_DIRECTORIES false
      ${root}/${folder}/*.h ${root}/${folder}/*.hpp ${root}/${folder}/*.cpp ${root}/${folder}/*.c)
    foreach(source IN LISTS sources)
      file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
        string(REGEX MATCH "^[^/]+" top "${included}")
        if(top STREQUAL folder OR NOT top IN_LIST known OR NOT included MATCHES "/")
          continue()
        endif()
        if(NOT rank_${top} LESS rank_${folder})
          file(RELATIVE_PATH where ${root} ${source})
          list(APPEND faults "${where} includes ${included}")
        endif()
      endforeach()
    endforeach()
  endforeach()

  if(faults)
    list(JOIN faults "\n  " listed)
    list(JOIN ZALTOR_LAYERS " < " order)
    message(FATAL_ERROR "Upward includes (layers from the ground up: ${order}):\n  ${listed}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND ZALTOR_LAYERS_ROOT)
  zaltor_check_layers(${ZALTOR_LAYERS_ROOT})
  message(STATUS "No upward include under ${ZALTOR_LAYERS_ROOT}")
endif()
