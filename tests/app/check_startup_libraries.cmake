# cmake -DPROGRAM=<file> -P check_startup_libraries.cmake
# The libraries PROGRAM needs to start (what the dynamic loader maps before
# its main(): the libraries its dynamic section names, theirs, and so on, as
# ldd lists them) hold none of those the client leaves for later: OpenSSL's
# crypto and TLS libraries, opened at the first step that needs TLS; libzip,
# at the first archive; SQLite, with the chat history store; the media module
# with what it brings. Fails naming each one found and what it was found as.
cmake_minimum_required(VERSION 3.25)
if(NOT PROGRAM OR NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "PROGRAM names no file: '${PROGRAM}'")
endif()
find_program(LDD ldd REQUIRED)
execute_process(COMMAND ${LDD} ${PROGRAM} OUTPUT_VARIABLE listed ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${rc}): ${error}")
endif()

set(later libcrypto libssl libzip libsqlite3 libdeskline_media libQt5Multimedia libre librem libspandsp
          libspeexdsp libpulse libpulse-simple)
string(REPLACE "\n" ";" lines "${listed}")
set(found "")
set(count 0)
foreach(line IN LISTS lines)
  # "<name> => <path> (<address>)", or "<path> (<address>)".
  if(NOT line MATCHES "^[ \t]*([^ \t]+)")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  get_filename_component(name "${CMAKE_MATCH_1}" NAME)
  foreach(library IN LISTS later)
    if(name MATCHES "^${library}\\.so(\\.|$)")
      string(STRIP "${line}" line)
      list(APPEND found "${line}")
    endif()
  endforeach()
endforeach()
if(count LESS 3)
  message(FATAL_ERROR "ldd listed too little for ${PROGRAM}:\n${listed}")
endif()
if(found)
  list(JOIN found "\n  " shown)
  message(FATAL_ERROR "${PROGRAM} maps at start what the client opens later:\n  ${shown}")
endif()
message(STATUS "${PROGRAM}: none of the libraries left for later among the ${count} it starts with")
