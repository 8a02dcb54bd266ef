# One static library per layer. Sources are collected from the layer's folders,
# so adding a file never needs a CMake edit; CONFIGURE_DEPENDS re-globs on build.
#
# telvana_layer(<target>
#   DIRS <folders under src/>          folders whose *.cpp/*.h belong to the layer
#   [EXCLUDE_REGEX <regex>]            files matching it are left out (taken by another layer)
#   [INCLUDE_REGEX <regex>]            only files matching it are taken
#   [FILES <files>]                    extra single files
#   [LINK <targets>])
function(telvana_layer target)
  cmake_parse_arguments(L "" "EXCLUDE_REGEX;INCLUDE_REGEX" "DIRS;FILES;LINK" ${ARGN})
  set(sources)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  if(L_INCLUDE_REGEX)
    list(FILTER sources INCLUDE REGEX "${L_INCLUDE_REGEX}")
  endif()
  if(L_EXCLUDE_REGEX)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE_REGEX}")
  endif()
  list(APPEND sources ${L_FILES})
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty_layer.cpp)
  endif()
  add_library(${target} STATIC ${sources})
  # moc runs again only when its timestamp is gone: drop it whenever the
  # globbed file list changes, so that a new header with Q_OBJECT is moc'ed.
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.list)
  string(JOIN "\n" list_content ${sources})
  set(old_content "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old_content)
  endif()
  if(NOT old_content STREQUAL list_content)
    file(WRITE ${list_file} "${list_content}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${L_LINK})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # Compiled in batches of files: the headers every file includes are read and
  # their templates instantiated once per batch, not once per file.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${TELVANA_UNITY_BUILD}
    UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${TELVANA_UNITY_BATCH_SIZE})
  if(TELVANA_UNITY_BUILD)
    # In a batch every file but the first counts as a header to GCC, which then
    # warns of each coroutine frame holding a type of the file's own namespace.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
