# -DTELVANA_SANITIZE=ON: everything (libraries, app, tests, tools) is built with
# AddressSanitizer and UndefinedBehaviorSanitizer; a report ends the process, so a
# test that triggers one fails. Use a build folder of its own (e.g. build-asan).
#
# Every test registered with telvana_add_test runs with TELVANA_SANITIZE_TEST_ENV:
# leaks are reported (and fail the test) except the ones of the libraries listed
# in cmake/lsan.supp; undefined behaviour prints its stack and ends the process.
# Run a test binary by hand with the same variables (README, "sanitizer").
if(TELVANA_SANITIZE)
  set(_telvana_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_telvana_sanitize_flags})
  # With a sanitizer on, the compiler drops its default --as-needed: give it back,
  # so that the programs need the same libraries as in the normal build (the
  # sanitizer runtimes themselves stay, the compiler links them as needed always).
  add_link_options(-fsanitize=address,undefined -Wl,--as-needed)
  # With -DTELVANA_SANITIZE_LOG_DIR=<dir> every report also lands in <dir>/asan.<pid>
  # or <dir>/ubsan.<pid> instead of standard error: that catches the reports of the
  # programs the tests start (simulator, telvana-sip, the app of the end-to-end
  # tests), whose own exit nobody checks.
  set(TELVANA_SANITIZE_LOG_DIR "" CACHE PATH "Folder for the sanitizer reports of every process the tests start")
  # Whole allocation stacks (through the system libraries, built without frame
  # pointers), so that a suppression names the library that holds the memory.
  set(_asan_options "detect_leaks=1:fast_unwind_on_malloc=0:halt_on_error=1")
  set(_ubsan_options "print_stacktrace=1:halt_on_error=1")
  if(TELVANA_SANITIZE_LOG_DIR)
    file(MAKE_DIRECTORY ${TELVANA_SANITIZE_LOG_DIR})
    string(APPEND _asan_options ":log_path=${TELVANA_SANITIZE_LOG_DIR}/asan")
    string(APPEND _ubsan_options ":log_path=${TELVANA_SANITIZE_LOG_DIR}/ubsan")
  endif()
  set(TELVANA_SANITIZE_TEST_ENV
    "ASAN_OPTIONS=${_asan_options}"
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=${_ubsan_options}")
  message(STATUS "Telvana: AddressSanitizer and UndefinedBehaviorSanitizer on (${CMAKE_BUILD_TYPE})")
else()
  set(TELVANA_SANITIZE_TEST_ENV "")
endif()
