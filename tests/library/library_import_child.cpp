// A second program on the library for the tests: imports the paths given
// into the library file given, saying "file N" after each file, then the
// import's report. With KNOBWERK_SLOW_IMPORT set each file takes a
// millisecond more, so a test can kill it half-way.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "library/library_import.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: library_import_child LIBRARY PATH...\n");
        return 2;
    }
    kw::LibraryOpenError error;
    std::string message;
    auto store = kw::LibraryStore::open(argv[1], 5000, &error, &message);
    if (!store) {
        std::printf("%s\n", error == kw::LibraryOpenError::Busy ? "busy" : message.c_str());
        return 1;
    }
    const bool slow = std::getenv("KNOBWERK_SLOW_IMPORT") != nullptr;
    kw::ImportControl control;
    control.afterFile = [slow](size_t done) {
        std::printf("file %zu\n", done);
        std::fflush(stdout);
        if (slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::vector<std::string> paths(argv + 2, argv + argc);
    const kw::ImportResult r = kw::importTones(*store, paths, control);
    std::printf("%s\n", r.busy ? "busy" : kw::importReport(r).c_str());
    return r.ok() ? 0 : 1;
}
