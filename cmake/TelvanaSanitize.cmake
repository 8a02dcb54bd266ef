# -DTELVANA_SANITIZE=ON: everything (libraries, app, tests, tools) is built with
# AddressSanitizer and UndefinedBehaviorSanitizer; a report ends the process, so a
# test that triggers one fails. Use a build folder of its own (e.g. build-asan).
if(TELVANA_SANITIZE)
  set(_telvana_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_telvana_sanitize_flags})
  add_link_options(-fsanitize=address,undefined)
  message(STATUS "Telvana: AddressSanitizer and UndefinedBehaviorSanitizer on (${CMAKE_BUILD_TYPE})")
endif()
