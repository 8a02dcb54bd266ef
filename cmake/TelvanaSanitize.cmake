# -DTELVANA_SANITIZE=ON: everything (libraries, app, tests, tools) is built with
# AddressSanitizer and UndefinedBehaviorSanitizer; a report ends the process, so a
# test that triggers one fails. Use a build folder of its own (e.g. build-asan;
# scripts/test --sanitize).
#
# Every test registered with telvana_add_test runs with TELVANA_SANITIZE_TEST_ENV:
# leaks are reported (and fail the test) except the ones of the libraries listed
# in cmake/lsan.supp; undefined behaviour prints its stack and ends the process.
# Run a test binary by hand with the same variables (README, "sanitizer").
#
# The options and the environment are set in every build (TELVANA_SANITIZER_*):
# the ordinary build compiles one small test with them (tests/sanitizer_build),
# so that a change that breaks the sanitizer build shows in every CI run.
set(TELVANA_SANITIZER_COMPILE_OPTIONS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
# With a sanitizer on, the compiler drops its default --as-needed: give it back,
# so that the programs need the same libraries as in the normal build (the
# sanitizer runtimes themselves stay, the compiler links them as needed always).
set(TELVANA_SANITIZER_LINK_OPTIONS -fsanitize=address,undefined -Wl,--as-needed)
# Whole allocation stacks (through the system libraries, built without frame
# pointers), so that a suppression names the library that holds the memory.
set(_asan_options "detect_leaks=1:fast_unwind_on_malloc=0:halt_on_error=1")
set(_ubsan_options "print_stacktrace=1:halt_on_error=1")
set(_lsan_options "suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")
set(TELVANA_SANITIZER_ENV
  "ASAN_OPTIONS=${_asan_options}" "LSAN_OPTIONS=${_lsan_options}" "UBSAN_OPTIONS=${_ubsan_options}")

if(TELVANA_SANITIZE)
  add_compile_options(${TELVANA_SANITIZER_COMPILE_OPTIONS})
  add_link_options(${TELVANA_SANITIZER_LINK_OPTIONS})
  # With -DTELVANA_SANITIZE_LOG_DIR=<dir> every report also lands in <dir>/asan.<pid>
  # or <dir>/ubsan.<pid> instead of standard error: that catches the reports of the
  # programs the tests start (simulator, telvana-sip, the app of the end-to-end
  # tests), whose own exit nobody checks.
  set(TELVANA_SANITIZE_LOG_DIR "" CACHE PATH "Folder for the sanitizer reports of every process the tests start")
  if(TELVANA_SANITIZE_LOG_DIR)
    file(MAKE_DIRECTORY ${TELVANA_SANITIZE_LOG_DIR})
    string(APPEND _asan_options ":log_path=${TELVANA_SANITIZE_LOG_DIR}/asan")
    string(APPEND _ubsan_options ":log_path=${TELVANA_SANITIZE_LOG_DIR}/ubsan")
  endif()
  set(TELVANA_SANITIZE_TEST_ENV
    "ASAN_OPTIONS=${_asan_options}" "LSAN_OPTIONS=${_lsan_options}" "UBSAN_OPTIONS=${_ubsan_options}")
  message(STATUS "Telvana: AddressSanitizer and UndefinedBehaviorSanitizer on (${CMAKE_BUILD_TYPE})")
else()
  set(TELVANA_SANITIZE_TEST_ENV "")
endif()
