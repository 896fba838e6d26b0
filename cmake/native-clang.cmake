# The machine's own clang, for the native build of the reader's decoding in
# tests/fuzz/: libFuzzer and the sanitizers' runtimes come with clang.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
