// The files of this program are built with the sanitizer build's options (see
// CMakeLists.txt); the tests they run are their own.
#ifndef __SANITIZE_ADDRESS__
#error "test_sanitizer_build must be compiled with -fsanitize=address"
#endif
