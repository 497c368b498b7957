// The entry of every test program: the sanitizers' settings compiled in, the
// offscreen platform for the windowed tests, then every test.
#include <cstdlib>

#include <gtest/gtest.h>

extern "C" {
const char* __asan_default_options();
const char* __lsan_default_options();
const char* __lsan_default_suppressions();
const char* __ubsan_default_options();

__attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0";
}

__attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}

// Leaks inside system libraries that the tests do not own.
__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libQt6\n"
           "leak:libglib\n"
           "leak:libdbus\n"
           "leak:libX11\n"
           "leak:libxcb\n";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}
}

int main(int argc, char** argv) {
    // Windows on the offscreen platform unless another one is asked for.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The programs that tests start (the companion) stop at the first
    // undefined behaviour too.
    setenv("UBSAN_OPTIONS", __ubsan_default_options(), 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
