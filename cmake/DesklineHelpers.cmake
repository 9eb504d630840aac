# Adds each listed folder that has a CMakeLists.txt.
function(deskline_add_component_dirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt,
# in alphabetical order.
function(deskline_add_all_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Qt's warnings for connections that failed ("QObject::connect(QObject,
# QObject): invalid nullptr parameter" names the classes in between, so only
# its end is listed): the one list both ways of
# catching them read. Qt Test replaces any message handler while it runs, so
# CTest reads them in the output (a test that prints one fails, whatever its
# exit code); before and after the test functions the test main's message
# handler counts them (tests/support/testmain.cpp, which gets the list through
# a generated header). Each entry is a literal piece of the warning's text and
# is used as a regular expression by CTest, so none may hold a character that
# means something in one. The list also holds Qt's report of a QObject deleted
# while a shared pointer still holds it, or while a guard pointer to it has
# been released once too often: what it deletes next breaks the heap.
set(DESKLINE_CONNECTION_WARNINGS
  "No such signal"
  "No such slot"
  "Cannot queue arguments"
  "Incompatible sender/receiver arguments"
  "invalid nullptr parameter"
  "connect: Cannot connect"
  "connect: signal not found in"
  "shared QObject was deleted directly"
  CACHE INTERNAL "")
foreach(warning IN LISTS DESKLINE_CONNECTION_WARNINGS)
  if(warning MATCHES "[][\\.*+?^$(){}|\"]")
    message(FATAL_ERROR "connection warning \"${warning}\" holds a character with a meaning in a regular expression")
  endif()
endforeach()

# deskline_add_test(NAME name SOURCES ... [LIBS ...] [TIMEOUT s] [LABELS ...] [ENV VAR=value ...] [OWN_RUNS])
# A Qt Test executable run by CTest on the offscreen platform with a fresh
# temporary HOME (see tests/support/testmain.h); it fails on any failed
# connection warning in its output. A test whose first source is listed in
# DESKLINE_PAINTED_TESTS (tests/CMakeLists.txt) as "<source>=<width>x<height>"
# looks at what is painted: it runs on an X server of its own with a screen
# of that size (deskline_add_painted_test). With OWN_RUNS only the executable
# is made: the caller adds its runs.
# A test whose first source is listed in DESKLINE_WIDGET_FREE_TESTS (set in
# tests/CMakeLists.txt) tests the widget-free layer: it links deskline_model
# (and the resource bundles, which deskline_core brings the others) where the
# others link deskline_core, and the harness without widgets
# (testsupport_core). Such tests are collected in the global property
# DESKLINE_WIDGET_FREE_TEST_TARGETS for the check of the layers (tests/layers).
# deskline_test_watchdog(<out-var> <ctest timeout in s>)
# Qt's watchdog of a test function (five minutes unless QTEST_FUNCTION_TIMEOUT
# says otherwise) misses the ends of test functions that come while its thread
# waits for its turn: on a busy machine its five minutes then run across
# several functions, and a test within its CTest limit is stopped as hung. A
# test allowed longer than five minutes gets a watchdog just short of that
# limit (the watchdog's stack trace still shows where a test hangs); the
# others keep Qt's.
function(deskline_test_watchdog out timeout)
  if(timeout GREATER 300)
    math(EXPR ms "(${timeout} - 15) * 1000")
    set(${out} "QTEST_FUNCTION_TIMEOUT=${ms}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(deskline_add_test)
  cmake_parse_arguments(T "OWN_RUNS" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  list(GET T_SOURCES 0 first_source)
  get_filename_component(first_source ${first_source} ABSOLUTE)
  file(RELATIVE_PATH first_source ${CMAKE_SOURCE_DIR}/tests ${first_source})
  if(first_source IN_LIST DESKLINE_WIDGET_FREE_TESTS)
    if(deskline_core IN_LIST T_LIBS)
      list(REMOVE_ITEM T_LIBS deskline_core)
      list(APPEND T_LIBS deskline_model)
      if(TARGET deskline_resources)
        list(APPEND T_LIBS deskline_resources)
      endif()
    endif()
    target_link_libraries(${T_NAME} PRIVATE testsupport_core Qt5::Test ${T_LIBS})
    set_property(GLOBAL APPEND PROPERTY DESKLINE_WIDGET_FREE_TEST_TARGETS ${T_NAME})
  else()
    target_link_libraries(${T_NAME} PRIVATE testsupport Qt5::Test ${T_LIBS})
  endif()
  # Whatever plays sound or runs the softphone opens the media module.
  if(TARGET deskline_media)
    add_dependencies(${T_NAME} deskline_media)
  endif()
  if(T_OWN_RUNS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  foreach(painted IN LISTS DESKLINE_PAINTED_TESTS)
    if(painted MATCHES "^([^=]+)=(.+)$" AND CMAKE_MATCH_1 STREQUAL first_source)
      target_link_libraries(${T_NAME} PRIVATE testsupport_painted)
      deskline_add_painted_test(NAME ${T_NAME} TARGET ${T_NAME} SCREEN ${CMAKE_MATCH_2} TIMEOUT ${T_TIMEOUT}
        LABELS ${T_LABELS} ENV ${T_ENV})
      return()
    endif()
  endforeach()
  deskline_test_watchdog(watchdog ${T_TIMEOUT})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DESKLINE_SOURCE_DIR=${CMAKE_SOURCE_DIR};DESKLINE_BINARY_DIR=${CMAKE_BINARY_DIR};${watchdog};${T_ENV}"
    FAIL_REGULAR_EXPRESSION "${DESKLINE_CONNECTION_WARNINGS}")
endfunction()

# deskline_add_painted_test(NAME name TARGET test-executable SCREEN <width>x<height>
#                           [WINDOW_MANAGER] [ARGS ...] [TIMEOUT s] [LABELS ...] [ENV VAR=value ...])
# Runs a test executable that looks at what is painted (texts cut by their
# widgets, windows beyond the screen, pictures) on a private Xvfb with one
# screen of that size, through tests/support/on-xvfb.sh, with Qt's xcb
# platform; with WINDOW_MANAGER a window manager (openbox) frames, places and
# stacks the windows there. Labelled "painted"; pictures land in
# <build>/screenshots.
function(deskline_add_painted_test)
  cmake_parse_arguments(P "WINDOW_MANAGER" "NAME;TARGET;SCREEN;TIMEOUT" "ARGS;LABELS;ENV" ${ARGN})
  if(NOT P_TIMEOUT)
    set(P_TIMEOUT 600)
  endif()
  set(manager "")
  if(P_WINDOW_MANAGER)
    set(manager --window-manager)
  endif()
  deskline_test_watchdog(watchdog ${P_TIMEOUT})
  add_test(NAME ${P_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/on-xvfb.sh ${manager} ${P_SCREEN}
    $<TARGET_FILE:${P_TARGET}> ${P_ARGS})
  set_tests_properties(${P_NAME} PROPERTIES
    TIMEOUT ${P_TIMEOUT}
    LABELS "painted;${P_LABELS}"
    ENVIRONMENT "DESKLINE_SOURCE_DIR=${CMAKE_SOURCE_DIR};DESKLINE_BINARY_DIR=${CMAKE_BINARY_DIR};DESKLINE_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots;${watchdog};${P_ENV}"
    FAIL_REGULAR_EXPRESSION "${DESKLINE_CONNECTION_WARNINGS}")
endfunction()

# deskline_add_screenshot_test(NAME name TARGET test-executable FUNCTION function)
# Runs one function of a test executable that saves pictures of windows for a
# look by eye, on an X server of its own (deskline_add_painted_test). It
# carries the label "screenshots" (`run-tests.sh <build> <jobs> screenshots`
# runs only those). The pictures land in <build>/screenshots. Without
# DESKLINE_SCREENSHOT_DIR, which this entry sets, such functions skip.
function(deskline_add_screenshot_test)
  cmake_parse_arguments(S "" "NAME;TARGET;FUNCTION" "" ${ARGN})
  if(NOT TARGET ${S_TARGET})
    message(WARNING "screenshot test ${S_NAME}: no test executable ${S_TARGET}")
    return()
  endif()
  deskline_add_painted_test(NAME ${S_NAME} TARGET ${S_TARGET} SCREEN 1280x1024 ARGS ${S_FUNCTION} TIMEOUT 300
    LABELS screenshots)
endfunction()
