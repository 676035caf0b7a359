#pragma once
// What every benchmark program of ours starts with: its data folder as the
// first argument, taken off before Google Benchmark reads the flags, and Qt
// on the offscreen platform unless the caller chose another.

#include <cstdio>
#include <cstdlib>
#include <string>

// The data folder, or exits with a usage line when it is missing.
inline std::string TakeDataDir(int& argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR [benchmark flags]\n", argv[0]);
        std::exit(2);
    }
    std::string dir = argv[1];
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return dir;
}
