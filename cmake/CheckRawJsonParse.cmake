# Checks that JSON text is parsed only by the depth-checked reader of
# models/json_read.cpp (run by the CTest test "raw_json_parse":
# cmake -DSOURCE_DIR=<repo>/src -P CheckRawJsonParse.cmake).
#
# nlohmann's own parse accepts any depth, and copying, comparing or writing out
# a value nested a million levels deep overflows the stack; json::parse and
# json::tryParse refuse such text first. Flagged: Json::parse,
# nlohmann::json::parse, nlohmann::ordered_json::parse, basic_json<...>::parse,
# sax_parse and the binary readers from_cbor, from_msgpack, from_bson,
# from_ubjson, from_bjdata. Comments count too: name the reader instead.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(READER models/json_read.cpp)
set(RAW_REGEX
  "(^|[^A-Za-z0-9_])(Json|ordered_json|nlohmann::json|basic_json<[^>]*>)::parse[ \t]*\\(|sax_parse[ \t]*\\(|from_(cbor|msgpack|bson|ubjson|bjdata)[ \t]*\\(")

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(violations "")
foreach(file IN LISTS files)
  if(file STREQUAL READER)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "${RAW_REGEX}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND violations "  src/${file}: ${line}\n")
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "JSON parsed outside json::parse / json::tryParse (models/json_read.h):\n${violations}")
endif()
list(LENGTH files count)
message(STATUS "raw JSON parse: ${count} files checked, all read through json::parse")
