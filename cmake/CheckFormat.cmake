# cmake -DSOURCE_DIR=<project> [-DCLANG_FORMAT=<program>] -P CheckFormat.cmake
# Fails when a C++ file of the project is not as the project's .clang-format
# lays it out, naming each such file. Run `clang-format -i <file>` to mend it.
if(NOT CLANG_FORMAT)
  find_program(CLANG_FORMAT clang-format REQUIRED)
endif()
file(GLOB_RECURSE files
  ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
  ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h
  ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h)
list(LENGTH files count)
set(unformatted)
# A few hundred files a call keeps the command line short and the run fast.
set(batch)
set(n 0)
foreach(file IN LISTS files)
  list(APPEND batch ${file})
  math(EXPR n "${n} + 1")
  list(LENGTH batch size)
  if(size EQUAL 200 OR n EQUAL count)
    execute_process(COMMAND ${CLANG_FORMAT} --dry-run ${batch}
      ERROR_VARIABLE report OUTPUT_QUIET RESULT_VARIABLE result)
    string(REGEX MATCHALL "[^\n]*: (warning|error): code should be clang-formatted" hits "${report}")
    foreach(hit IN LISTS hits)
      string(REGEX REPLACE ":[0-9]+:[0-9]+: (warning|error): code should be clang-formatted" "" hit "${hit}")
      list(APPEND unformatted ${hit})
    endforeach()
    set(batch)
  endif()
endforeach()
list(REMOVE_DUPLICATES unformatted)
if(unformatted)
  list(JOIN unformatted "\n  " text)
  message(FATAL_ERROR "Not formatted with .clang-format (run clang-format -i on them):\n  ${text}")
endif()
message(STATUS "format: ${count} files as .clang-format lays them out")
