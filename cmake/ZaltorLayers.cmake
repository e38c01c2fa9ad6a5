# The folders of the tree in layers, from the ground up. A file may include its own folder and
# the folders of lower layers; folders of one layer (written together, comma-separated) do not
# include each other. Where a lower part
# must call a higher one, it goes through the routine table (foundation/rotinas.h).
#
# The folders of Qt Core only (foundation except foundation/ui, database, workflow) include no
# header of Qt Gui or Qt Widgets (<QWidget>, <QImage>, <QtWidgets/QLabel>, ...) and none of the
# tree's widget folders (foundation/ui, platform/ui): what they need of the windows goes through
# foundation/janelas.h.
#
# Used at configure time (zaltor_check_layers) and as the test LayerIncludes, which runs this file
# as a script: cmake -DZALTOR_LAYERS_ROOT=<tree> [-DZALTOR_WIDGET_HEADER_DIRS=<dir>|<dir>]
# -P cmake/ZaltorLayers.cmake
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
set(ZALTOR_CORE_ONLY_FOLDERS foundation database workflow)
set(ZALTOR_WIDGET_FOLDERS foundation/ui platform/ui)

# zaltor_check_layers(<root> [WIDGET_HEADER_DIRS <dirs>...])
# Reads the include lines of every source under the layered folders of <root> and fails with the
# list of upward includes (a lower folder including a higher one, or one folder including a peer)
# and of widget headers in the Core-only folders. WIDGET_HEADER_DIRS are Qt's QtGui and QtWidgets
# include folders: a bare <QName> is a widget header when one of them holds it. Without them only
# the <QtGui/...> and <QtWidgets/...> forms and the widget folders are caught.
function(zaltor_check_layers root)
  cmake_parse_arguments(ARG "" "" "WIDGET_HEADER_DIRS" ${ARGN})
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
  set(widget_faults "")
  foreach(folder IN LISTS known)
    file(GLOB_RECURSE sources LIST_DIRECTORIES false
      ${root}/${folder}/*.h ${root}/${folder}/*.hpp ${root}/${folder}/*.cpp ${root}/${folder}/*.c)
    foreach(source IN LISTS sources)
      file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
      file(RELATIVE_PATH where ${root} ${source})
      set(core_only FALSE)
      if(folder IN_LIST ZALTOR_CORE_ONLY_FOLDERS)
        set(core_only TRUE)
        foreach(widgets IN LISTS ZALTOR_WIDGET_FOLDERS)
          if(where MATCHES "^${widgets}/")
            set(core_only FALSE)
          endif()
        endforeach()
      endif()
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
        if(core_only)
          _zaltor_widget_header("${included}" "${ARG_WIDGET_HEADER_DIRS}" widget)
          if(widget)
            list(APPEND widget_faults "${where} includes ${included}")
            continue()
          endif()
        endif()
        string(REGEX MATCH "^[^/]+" top "${included}")
        if(top STREQUAL folder OR NOT top IN_LIST known OR NOT included MATCHES "/")
          continue()
        endif()
        if(NOT rank_${top} LESS rank_${folder})
          list(APPEND faults "${where} includes ${included}")
        endif()
      endforeach()
    endforeach()
  endforeach()

  set(report "")
  if(faults)
    list(JOIN faults "\n  " listed)
    list(JOIN ZALTOR_LAYERS " < " order)
    string(APPEND report "Upward includes (layers from the ground up: ${order}):\n  ${listed}\n")
  endif()
  if(widget_faults)
    list(JOIN widget_faults "\n  " listed)
    list(JOIN ZALTOR_CORE_ONLY_FOLDERS ", " core)
    string(APPEND report "Widget headers in folders of Qt Core only (${core}; not foundation/ui):\n  ${listed}\n")
  endif()
  if(report)
    message(FATAL_ERROR "${report}")
  endif()
endfunction()

# Whether an included name is a header of Qt Gui or Qt Widgets, or of a widget folder of the tree.
function(_zaltor_widget_header included dirs out)
  set(${out} TRUE PARENT_SCOPE)
  foreach(widgets IN LISTS ZALTOR_WIDGET_FOLDERS)
    if(included MATCHES "^${widgets}/")
      return()
    endif()
  endforeach()
  if(included MATCHES "^Qt(Gui|Widgets)/")
    return()
  endif()
  if(included MATCHES "^[Qq][A-Za-z0-9_]*(\\.h)?$")
    foreach(dir IN LISTS dirs)
      if(EXISTS "${dir}/${included}")
        return()
      endif()
    endforeach()
  endif()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Qt's QtGui and QtWidgets include folders, from the imported targets.
function(zaltor_widget_header_dirs out)
  set(dirs "")
  foreach(module Gui Widgets)
    if(TARGET Qt6::${module})
      get_target_property(includes Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
      foreach(dir IN LISTS includes)
        if(dir MATCHES "/Qt${module}$" AND IS_DIRECTORY "${dir}")
          list(APPEND dirs "${dir}")
        endif()
      endforeach()
    endif()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND ZALTOR_LAYERS_ROOT)
  string(REPLACE "|" ";" widget_header_dirs "${ZALTOR_WIDGET_HEADER_DIRS}")
  zaltor_check_layers(${ZALTOR_LAYERS_ROOT} WIDGET_HEADER_DIRS ${widget_header_dirs})
  message(STATUS "No upward include under ${ZALTOR_LAYERS_ROOT}")
endif()
