# The folders of the tree in layers, from the ground up. A file may include its own folder and
# the folders of lower layers; folders of one layer (written together, comma-separated) do not
# include each other. Where a lower part must call a higher one, it goes through the routine
# table (foundation/rotinas.h). The libraries follow the same order: a library links libraries of
# its own folder and of lower layers only.
#
# The folders of Qt Core only (foundation except foundation/ui, database, workflow) include no
# header of Qt Gui or Qt Widgets (<QWidget>, <QImage>, <QtWidgets/QLabel>, ...) and none of the
# tree's widget folders, and their libraries reach neither Qt Gui nor Qt Widgets: what they need
# of the windows goes through foundation/janelas.h. The platform stand-ins outside the widget
# folders reach no Qt Widgets.
#
# Every include that names a file of the tree names it from the repository root
# ("platform/engine/query.h"): no "./" or "../", no name found beside the file or through a
# folder's own include path. An include must be a written name: "#include NAME" or
# "#include TEXT(x)" cannot be checked, and only the files of ZALTOR_MACRO_INCLUDES may use it.
#
# Used at configure time (zaltor_check_layers, zaltor_check_layer_links) and as the test
# LayerIncludes, which runs this file as a script: cmake -DZALTOR_LAYERS_ROOT=<tree>
# [-DZALTOR_WIDGET_HEADER_DIRS=<dir>|<dir>] [-DZALTOR_MACRO_INCLUDES_ALLOWED=<file>|<file>]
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
set(ZALTOR_WIDGET_FREE_FOLDERS platform)
set(ZALTOR_WIDGET_FOLDERS foundation/ui platform/ui platform/report)
# The Qt side, and the test folders whose programs show that their folder builds and runs without
# it: no program there reaches a library of those folders.
set(ZALTOR_QT_SIDE_FOLDERS shell contract updater app)
set(ZALTOR_TESTS_WITHOUT_QT_SIDE tests/workflow)
# Files of the tree allowed to include a header named by a macro (paths from the root): none.
set(ZALTOR_MACRO_INCLUDES "")

# Sets rank_<folder> for every folder of the layers, and <known> to the list of those folders.
macro(_zaltor_layer_ranks known)
  set(${known} "")
  set(_zaltor_rank 0)
  foreach(_zaltor_layer IN LISTS ZALTOR_LAYERS)
    string(REPLACE "," ";" _zaltor_folders "${_zaltor_layer}")
    foreach(_zaltor_folder IN LISTS _zaltor_folders)
      set(rank_${_zaltor_folder} ${_zaltor_rank})
      list(APPEND ${known} ${_zaltor_folder})
    endforeach()
    math(EXPR _zaltor_rank "${_zaltor_rank} + 1")
  endforeach()
  list(JOIN ZALTOR_WIDGET_FOLDERS "|" _zaltor_widgets)
  set(widget_folder_regex "^(${_zaltor_widgets})/")
  # A path from the root to a file of those folders, without "." or ".." parts.
  list(JOIN ${known} "|" _zaltor_folders)
  set(rooted_regex "^(${_zaltor_folders})(/[^/.][^/]*)+$")
endmacro()

# zaltor_check_layers(<root> [WIDGET_HEADER_DIRS <dirs>...] [MACRO_INCLUDES <files>...])
# Reads the include lines of every source under the layered folders of <root> and fails with the
# list of upward includes (a lower folder including a higher one, or one folder including a peer),
# of widget headers in the Core-only folders, of includes that reach a file of the tree other
# than by its path from the root, and of includes built from a macro outside MACRO_INCLUDES.
# An include is judged by every file of the tree it can reach: the file its path names from the
# root or, for a name not from the root, every file whose path ends with it (beside the including
# file, or handed out by a folder's own include path). WIDGET_HEADER_DIRS are Qt's QtGui and
# QtWidgets include folders: a bare <QName> is a widget header when one of them holds it. Without
# them only the <QtGui/...> and <QtWidgets/...> forms and the widget folders are caught.
function(zaltor_check_layers root)
  cmake_parse_arguments(ARG "" "" "WIDGET_HEADER_DIRS;MACRO_INCLUDES" ${ARGN})
  _zaltor_layer_ranks(known)

  set(sources "")
  foreach(folder IN LISTS known)
    file(GLOB_RECURSE found LIST_DIRECTORIES false
      ${root}/${folder}/*.h ${root}/${folder}/*.hpp ${root}/${folder}/*.cpp ${root}/${folder}/*.c)
    list(APPEND sources ${found})
  endforeach()
  # Every file of the tree under each trailing part of its path ("grupos/x.h", "x.h"), the names
  # a folder's include path can hand out.
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH path ${root} ${source})
    set(tail "${path}")
    while(tail MATCHES "/(.+)$")
      set(tail "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${tail}" key)
      list(APPEND zaltor_tail_${key} "${path}")
    endwhile()
  endforeach()

  set(faults "")
  set(widget_faults "")
  set(relative_faults "")
  set(macro_faults "")
  foreach(source IN LISTS sources)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
    if(NOT lines)
      continue()
    endif()
    file(RELATIVE_PATH where ${root} ${source})
    string(REGEX MATCH "^[^/]+" folder "${where}")
    set(core_only FALSE)
    if(folder IN_LIST ZALTOR_CORE_ONLY_FOLDERS AND NOT where MATCHES "${widget_folder_regex}")
      set(core_only TRUE)
    endif()
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include(_next)?[ \t]*[<\"]([^>\"]+)[>\"]")
        if(line MATCHES "^[ \t]*#[ \t]*include(_next)?([^A-Za-z0-9_]|$)"
           AND NOT where IN_LIST ARG_MACRO_INCLUDES)
          string(STRIP "${line}" line)
          list(APPEND macro_faults "${where}: ${line}")
        endif()
        continue()
      endif()
      set(included "${CMAKE_MATCH_2}")

      # Most includes name a file of the tree from the root, without dots, and keep the order.
      if(included MATCHES "${rooted_regex}")
        set(top "${CMAKE_MATCH_1}")
        if((top STREQUAL folder OR rank_${top} LESS rank_${folder})
           AND NOT (core_only AND included MATCHES "${widget_folder_regex}"))
          continue()
        endif()
      endif()
      set(relative FALSE)
      if(included MATCHES "(^|/)\\.\\.?(/|$)")
        set(relative TRUE)
      endif()
      # The rest of the tree's names.
      string(MAKE_C_IDENTIFIER "${included}" key)
      if(NOT relative AND NOT DEFINED zaltor_tail_${key} AND NOT included MATCHES "${rooted_regex}")
        # A header from outside the tree.
        if(core_only)
          set(widget FALSE)
          if(included MATCHES "^Qt(Gui|Widgets)/")
            set(widget TRUE)
          elseif(included MATCHES "^[Qq][A-Za-z0-9_]*(\\.h)?$")
            foreach(header_dir IN LISTS ARG_WIDGET_HEADER_DIRS)
              if(EXISTS "${header_dir}/${included}")
                set(widget TRUE)
              endif()
            endforeach()
          endif()
          if(widget)
            list(APPEND widget_faults "${where} includes ${included}")
          endif()
        endif()
        continue()
      endif()

      # The files of the tree the include can reach. A climb out of a folder of the include path
      # lands somewhere in the tree: what is left once the leading "../" go is what it can name
      # there, from the root or through a folder's own include path.
      set(written "${included}")
      if(relative)
        cmake_path(SET written NORMALIZE "${included}")
        string(REGEX REPLACE "^(\\.\\./)+" "" written "${written}")
        string(MAKE_C_IDENTIFIER "${written}" key)
      endif()
      set(reached "")
      if(written MATCHES "${rooted_regex}")
        set(reached "${written}")
      else()
        string(LENGTH "/${written}" suffix_length)
        foreach(path IN LISTS zaltor_tail_${key})
          string(LENGTH "${path}" length)
          math(EXPR start "${length} - ${suffix_length}")
          string(SUBSTRING "${path}" ${start} -1 tail)
          if(tail STREQUAL "/${written}")
            list(APPEND reached "${path}")
          endif()
        endforeach()
      endif()

      # The file named in the fault: the one above, else the widget, else the one reached.
      set(upward FALSE)
      set(widget FALSE)
      set(shown "")
      foreach(path IN LISTS reached)
        string(REGEX MATCH "^[^/]+" top "${path}")
        if(NOT path STREQUAL included)
          set(relative TRUE)
        endif()
        if(NOT top STREQUAL folder AND NOT rank_${top} LESS rank_${folder})
          set(upward TRUE)
          set(shown "${path}")
        elseif(core_only AND path MATCHES "${widget_folder_regex}")
          set(widget TRUE)
          if(NOT upward)
            set(shown "${path}")
          endif()
        elseif(NOT shown)
          set(shown "${path}")
        endif()
      endforeach()
      set(fault "${where} includes ${included}")
      if(shown AND NOT shown STREQUAL included)
        string(APPEND fault " (${shown})")
      endif()
      if(upward)
        list(APPEND faults "${fault}")
      elseif(widget)
        list(APPEND widget_faults "${fault}")
      elseif(relative)
        list(APPEND relative_faults "${fault}")
      endif()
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
    list(JOIN ZALTOR_WIDGET_FOLDERS ", " widgets)
    string(APPEND report "Widget headers in folders of Qt Core only (${core}; not ${widgets}):\n"
      "  ${listed}\n")
  endif()
  if(relative_faults)
    list(JOIN relative_faults "\n  " listed)
    string(APPEND report "Includes of the tree not written from the repository root:\n"
      "  ${listed}\n")
  endif()
  if(macro_faults)
    list(JOIN macro_faults "\n  " listed)
    string(APPEND report "Includes built from a macro (write the name, or list the file in "
      "ZALTOR_MACRO_INCLUDES):\n  ${listed}\n")
  endif()
  if(report)
    message(FATAL_ERROR "${report}")
  endif()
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

# The libraries a target links, directly (LINK_LIBRARIES, INTERFACE_LINK_LIBRARIES), by their real
# names (aliases resolved); generator expressions are left out (a static library's private links,
# which its interface repeats as $<LINK_ONLY:...>, are read from LINK_LIBRARIES).
function(_zaltor_direct_links target out)
  set(links "")
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libs ${target} ${property})
    if(NOT libs)
      continue()
    endif()
    foreach(lib IN LISTS libs)
      if(lib MATCHES "^(\\$<|::@)" OR NOT TARGET ${lib})
        continue()
      endif()
      get_target_property(aliased ${lib} ALIASED_TARGET)
      if(aliased)
        set(lib ${aliased})
      endif()
      if(NOT lib IN_LIST links)
        list(APPEND links ${lib})
      endif()
    endforeach()
  endforeach()
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# The road from <target> to <wanted> through its links ("a -> b -> wanted"), or "" when it does
# not reach it.
function(_zaltor_link_road target wanted out)
  set(seen ${target})
  set(roads ${target})
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue lib)
    list(FIND seen ${lib} index)
    list(GET roads ${index} road)
    _zaltor_direct_links(${lib} links)
    foreach(next IN LISTS links)
      if(next IN_LIST seen)
        continue()
      endif()
      if(next IN_LIST wanted)
        set(${out} "${road} -> ${next}" PARENT_SCOPE)
        return()
      endif()
      list(APPEND seen ${next})
      list(APPEND roads "${road} -> ${next}")
      list(APPEND queue ${next})
    endforeach()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Appends to the list named <list_name> the line of a road that should not be ("a -> b -> c" from the target
# in <where>): "<where>: a links c<note>" or "<where>: a reaches c<note> through b"; nothing for "".
function(_zaltor_road_fault road where note list_name)
  if(NOT road)
    return()
  endif()
  string(REGEX MATCH "^[^ ]+" target "${road}")
  string(REGEX MATCH "[^ ]+$" reached "${road}")
  string(REGEX REPLACE "^[^ ]+ -> (.*) -> [^ ]+$" "\\1" through "${road}")
  if(through STREQUAL road)
    set(line "${where}: ${target} links ${reached}${note}")
  else()
    set(line "${where}: ${target} reaches ${reached}${note} through ${through}")
  endif()
  set(${list_name} ${${list_name}} "${line}" PARENT_SCOPE)
endfunction()

# zaltor_check_layer_links(<root>)
# Reads the link lines of every target defined under the layered folders of <root> (call it once
# the product's folders are added) and fails with the list of links against the layer order: a
# library or program linking a library of a higher layer or of a peer folder, a target of the
# folders of Qt Core only reaching Qt Gui or Qt Widgets, a platform stand-in outside the widget
# folders reaching Qt Widgets, a program of ZALTOR_TESTS_WITHOUT_QT_SIDE reaching a library of the
# Qt side (call it once the tests are added too, for that last rule).
function(zaltor_check_layer_links root)
  _zaltor_layer_ranks(known)
  set(targets "")
  set(dirs ${root})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(defined DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${defined})
    list(APPEND dirs ${subdirs})
  endwhile()
  set(product "")
  set(qt_side "")
  set(tests_alone "")
  foreach(target IN LISTS targets)
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH where ${root} ${source_dir})
    string(REGEX MATCH "^[^/]+" folder "${where}")
    set(where_${target} ${where})
    if(folder IN_LIST known)
      list(APPEND product ${target})
      set(folder_${target} ${folder})
      if(folder IN_LIST ZALTOR_QT_SIDE_FOLDERS)
        list(APPEND qt_side ${target})
      endif()
    endif()
    foreach(tests IN LISTS ZALTOR_TESTS_WITHOUT_QT_SIDE)
      if("${where}/" MATCHES "^${tests}/")
        list(APPEND tests_alone ${target})
      endif()
    endforeach()
  endforeach()

  set(faults "")
  foreach(target IN LISTS product)
    set(folder ${folder_${target}})
    _zaltor_direct_links(${target} links)
    foreach(lib IN LISTS links)
      if(lib IN_LIST product AND NOT folder_${lib} STREQUAL folder
         AND NOT rank_${folder_${lib}} LESS rank_${folder})
        list(APPEND faults "${where_${target}}: ${target} links ${lib} (${folder_${lib}})")
      endif()
    endforeach()
    set(forbidden "")
    if(NOT "${where_${target}}/" MATCHES "${widget_folder_regex}")
      if(folder IN_LIST ZALTOR_CORE_ONLY_FOLDERS)
        set(forbidden Qt6::Gui Qt6::Widgets)
      elseif(folder IN_LIST ZALTOR_WIDGET_FREE_FOLDERS)
        set(forbidden Qt6::Widgets)
      endif()
    endif()
    if(forbidden)
      _zaltor_link_road(${target} "${forbidden}" road)
      _zaltor_road_fault("${road}" "${where_${target}}" "" faults)
    endif()
  endforeach()
  foreach(target IN LISTS tests_alone)
    _zaltor_link_road(${target} "${qt_side}" road)
    string(REGEX MATCH "[^ ]+$" reached "${road}")
    _zaltor_road_fault("${road}" "${where_${target}}" " (${folder_${reached}})" faults)
  endforeach()
  if(faults)
    list(JOIN faults "\n  " listed)
    list(JOIN ZALTOR_LAYERS " < " order)
    list(JOIN ZALTOR_CORE_ONLY_FOLDERS ", " core)
    list(JOIN ZALTOR_WIDGET_FREE_FOLDERS ", " widget_free)
    list(JOIN ZALTOR_WIDGET_FOLDERS ", " widgets)
    list(JOIN ZALTOR_TESTS_WITHOUT_QT_SIDE ", " tests_alone_listed)
    list(JOIN ZALTOR_QT_SIDE_FOLDERS ", " qt_side_listed)
    message(FATAL_ERROR "Links against the layer order (layers from the ground up: ${order}; "
      "no Qt Gui or Widgets in ${core}, no Qt Widgets in ${widget_free}, except ${widgets}; "
      "no program of ${tests_alone_listed} reaches the Qt side, ${qt_side_listed}):\n"
      "  ${listed}\n")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND ZALTOR_LAYERS_ROOT)
  string(REPLACE "|" ";" widget_header_dirs "${ZALTOR_WIDGET_HEADER_DIRS}")
  if(DEFINED ZALTOR_MACRO_INCLUDES_ALLOWED)
    string(REPLACE "|" ";" ZALTOR_MACRO_INCLUDES "${ZALTOR_MACRO_INCLUDES_ALLOWED}")
  endif()
  zaltor_check_layers(${ZALTOR_LAYERS_ROOT} WIDGET_HEADER_DIRS ${widget_header_dirs}
    MACRO_INCLUDES ${ZALTOR_MACRO_INCLUDES})
  message(STATUS "No upward include under ${ZALTOR_LAYERS_ROOT}")
endif()
