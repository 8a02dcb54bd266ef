# Checks that screens take their colours from the kit (AppColors, the chat's
# style, the style functions): a hex colour literal in a screen file fails
# (run by the CTest test "screen_colours":
# cmake -DSOURCE_DIR=<repo>/src -P CheckScreenColours.cmake).
#
# Screen files: under bloc/ and chat/, the files whose names end in a screen
# suffix (_view, _page, _sheet, _dialog, _screen, _widget, _modal).
# Colour literals: 0xAARRGGBB or 0xRRGGBB numbers, and "#RGB", "#RRGGBB" or
# "#AARRGGBB" in texts (style sheets, rich text).
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(SCREEN_REGEX "_(view|page|sheet|dialog|screen|widget|modal)\\.(h|cpp)$")
# CMake's regular expressions have no {n}: the digits are spelled out.
set(H "[0-9A-Fa-f]")
set(END "([^0-9A-Za-z_]|$)")
set(NUMBER "0[xX]${H}${H}${H}${H}${H}${H}(${H}${H})?${END}")
set(TEXT "#${H}${H}${H}((${H}${H}${H})|(${H}${H}${H}${H}${H}))?${END}")
set(COLOUR_REGEX "(${NUMBER})|(${TEXT})")

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/bloc/*.h ${SOURCE_DIR}/bloc/*.cpp ${SOURCE_DIR}/chat/*.h ${SOURCE_DIR}/chat/*.cpp)
list(FILTER files INCLUDE REGEX "${SCREEN_REGEX}")
set(violations "")
foreach(file IN LISTS files)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "${COLOUR_REGEX}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${COLOUR_REGEX}" literal "${line}")
    string(REGEX REPLACE "[^0-9A-Za-z#]+$" "" literal "${literal}")
    string(APPEND violations "  src/${file}: ${literal}\n")
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "colour literals in screen files (name them in AppColors or the style functions):\n${violations}")
endif()
list(LENGTH files count)
message(STATUS "screen colours: ${count} screen files checked, no colour literal")
