# Checks that includes only point down the layers (run by the CTest test
# "layer_includes": cmake -DSOURCE_DIR=<repo>/src -P CheckLayerIncludes.cmake).
#
#   foundation   app, api, services      own folders, and of models only the
#                                        format primitives compiled with them
#   records      models                  foundation and models
#   sip          sip                     itself only
#   media        media                   never bloc/, ui/, chat/ or the top
#   data         data_providers, databases, repositories: never bloc/, ui/, chat/ or the top
#   bloc         state objects           never ui/, chat/, a screen header or the top
#   ui kit       ui                      never bloc/, chat/ or the top
#
# Generated headers (env_values.h, *.moc) are allowed everywhere.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(FOUNDATION_RECORD_HEADERS
  models/json_read.h models/debug_level.h models/app_info.h models/media_type.h)
set(SCREEN_REGEX "_(view|page|sheet|dialog|screen|widget|modal)\\.(h|cpp)$")

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(violations "")
foreach(file IN LISTS files)
  if(NOT file MATCHES "/")
    continue() # the top: main, bootstrap, root view may include anything
  endif()
  string(REGEX MATCH "^[^/]+" layer "${file}")
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" header "${line}")
    if(header STREQUAL "env_values.h" OR header MATCHES "\\.moc$")
      continue()
    endif()
    set(target "")
    if(header MATCHES "/")
      string(REGEX MATCH "^[^/]+" target "${header}")
    endif()
    set(bad FALSE)
    if(layer MATCHES "^(app|api|services)$")
      if(NOT target MATCHES "^(app|api|services)$")
        list(FIND FOUNDATION_RECORD_HEADERS "${header}" known)
        if(known EQUAL -1)
          set(bad TRUE)
        endif()
      endif()
    elseif(layer STREQUAL "models")
      if(NOT target MATCHES "^(app|api|services|models)$")
        set(bad TRUE)
      endif()
    elseif(layer STREQUAL "sip")
      if(NOT target STREQUAL "sip")
        set(bad TRUE)
      endif()
    elseif(layer MATCHES "^(media|data_providers|databases|repositories)$")
      if(target MATCHES "^(bloc|ui|chat)$" OR target STREQUAL "")
        set(bad TRUE)
      endif()
    elseif(layer STREQUAL "bloc" AND NOT file MATCHES "${SCREEN_REGEX}")
      if(target MATCHES "^(ui|chat)$" OR target STREQUAL "" OR (target STREQUAL "bloc" AND header MATCHES "${SCREEN_REGEX}"))
        set(bad TRUE)
      endif()
    elseif(layer STREQUAL "ui" AND NOT file MATCHES "^ui/buttons/tile/")
      # The contact row buttons under ui/buttons/tile are the contact book's own
      # actions: they may use its modes and call interface. The rest of the kit may not.
      if(target MATCHES "^(bloc|chat)$" OR target STREQUAL "")
        set(bad TRUE)
      endif()
    endif()
    if(bad)
      string(APPEND violations "  src/${file} includes \"${header}\"\n")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes that point up the layers:\n${violations}")
endif()
list(LENGTH files count)
message(STATUS "layer includes: ${count} files checked, all point down")
