// telvana_fuzz_support: the core layer as one shared library for the fuzz
// target (see CMakeLists.txt); it needs no code of its own.
