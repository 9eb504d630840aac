# cmake -DSRC=<source folder> [-DROOTS=<folders>] -P check_window_includes.cmake
# The main window sits on top of the subsystems: no folder of SRC but the
# window's own (mainwindow/) and the folders in ROOTS (default: app, where
# start-up makes the window) includes a header of mainwindow/ or the class of
# one of its forms. Fails naming each such include.
cmake_minimum_required(VERSION 3.25)
get_filename_component(SRC "${SRC}" ABSOLUTE)
if(NOT DEFINED ROOTS)
  set(ROOTS app)
endif()
set(window_dir "${SRC}/mainwindow")

# The forms of the window: their generated classes are included by name.
file(GLOB_RECURSE window_forms RELATIVE "${window_dir}" "${window_dir}/*.ui")
set(form_headers "")
foreach(form IN LISTS window_forms)
  get_filename_component(name "${form}" NAME_WE)
  list(APPEND form_headers "ui_${name}.h")
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp")
list(SORT sources)
set(problems "")
set(read 0)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  if(NOT source MATCHES "/" OR folder STREQUAL "mainwindow" OR folder IN_LIST ROOTS)
    continue()
  endif()
  math(EXPR read "${read} + 1")
  file(STRINGS "${SRC}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" ignored "${line}")
    set(header "${CMAKE_MATCH_1}")
    # The header as written, and as it resolves from the including folder.
    get_filename_component(source_dir "${source}" DIRECTORY)
    get_filename_component(resolved "${source_dir}/${header}" ABSOLUTE BASE_DIR "${SRC}")
    file(RELATIVE_PATH resolved "${SRC}" "${resolved}")
    if(header MATCHES "^mainwindow/" OR resolved MATCHES "^mainwindow/" OR header IN_LIST form_headers)
      list(APPEND problems "src/${source} includes ${header}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "A subsystem reaches up into the main window:\n  ${text}")
endif()
message(STATUS "no subsystem includes the main window (${read} files read)")
