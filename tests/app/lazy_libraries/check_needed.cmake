# Fails when PROGRAM names one of LIBRARIES ("a|b|c", name prefixes) among the
# libraries it needs at start (a function used but missing from the lists
# under src/lazy_libraries/ brings its library back).
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot read ${PROGRAM}")
endif()
string(REPLACE "|" ";" libraries "${LIBRARIES}")
foreach(library IN LISTS libraries)
  if(dynamic MATCHES "NEEDED[^\n]*\\[${library}[-.]")
    message(FATAL_ERROR "${PROGRAM} loads ${library} at start: a function it uses is missing from the lists under src/lazy_libraries/")
  endif()
endforeach()
message(STATUS "none of ${LIBRARIES} is loaded at start")
