# Where the debug information of a Debug or RelWithDebInfo build goes.
#
# The two hundred programs of the build (the app, the tools, the tests) each
# link most of the layers' static libraries. With debug information in the
# objects every program carried its own copy of it (about 160 MB a test, a
# 34 GB tree). Instead:
# - the debug information proper stays in one .dwo file beside each object
#   (-gsplit-dwarf), which debuggers, heaptrack and addr2line find through the
#   program's skeleton units;
# - the objects, the .dwo files and the programs keep their debug sections
#   compressed (zlib, which gdb, binutils and elfutils read);
# - the name tables GCC writes beside split debug information for building a
#   debugger index (.debug_gnu_pubnames/pubtypes, most of what is left of a
#   program's debug sections) are dropped from the programs: gdb finds the
#   names in the .dwo files without them;
# - static libraries are thin: they name their objects instead of copying them.
option(TELVANA_SPLIT_DEBUG_INFO "Keep debug information in compressed .dwo files beside the objects" ON)
if(NOT TELVANA_SPLIT_DEBUG_INFO)
  return()
endif()
add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf> $<$<CONFIG:Debug,RelWithDebInfo>:-gz=zlib>)
add_link_options($<$<CONFIG:Debug,RelWithDebInfo>:-Wl,--compress-debug-sections=zlib>)
if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
  foreach(lang CXX C)
    set(CMAKE_${lang}_LINK_EXECUTABLE "${CMAKE_${lang}_LINK_EXECUTABLE} && ${CMAKE_OBJCOPY} --remove-section=.debug_gnu_pubnames --remove-section=.debug_gnu_pubtypes <TARGET>")
  endforeach()
endif()
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_C_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_C_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
