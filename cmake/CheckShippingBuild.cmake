# Checks that a build without tests, the one that is shipped, holds no test
# driver (run by the CTest test "shipping_build_has_no_test_driver":
# cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch folder> -P CheckShippingBuild.cmake).
#
# The project is configured (not built) in WORK_DIR as it is shipped; the
# generated build files must not compile test_driver.cpp nor define
# TELVANA_WITH_TEST_DRIVER. And no other source reads the test variables
# (TELVANA_TEST_HOOKS, TELVANA_TEST_CA_FILE): they are honoured only there.
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_DIR OR NOT WORK_DIR)
  message(FATAL_ERROR "SOURCE_DIR and WORK_DIR must be set")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DTELVANA_BUILD_TESTS=OFF -DTELVANA_BUILD_BENCH=OFF
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the shipping configuration failed:\n${out}\n${err}")
endif()

set(found "")
file(GLOB_RECURSE generated ${WORK_DIR}/*.ninja ${WORK_DIR}/*.cxx)
foreach(file IN LISTS generated)
  file(STRINGS ${file} lines REGEX "test_driver\\.cpp|TELVANA_WITH_TEST_DRIVER")
  if(lines)
    string(APPEND found "  ${file}\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "the shipping build compiles the test driver:\n${found}")
endif()

set(readers "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(file IN LISTS sources)
  if(file MATCHES "^test_driver\\.(h|cpp)$")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${file} lines REGEX "TELVANA_TEST_HOOKS|TELVANA_TEST_CA_FILE")
  if(lines)
    string(APPEND readers "  src/${file}\n")
  endif()
endforeach()
if(readers)
  message(FATAL_ERROR "test variables read outside the test driver:\n${readers}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
list(LENGTH generated count)
message(STATUS "shipping build: no test driver in ${count} generated files")
