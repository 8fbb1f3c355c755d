// tldemo SOURCE_DIR OUT_DIR: builds the demo game folder from the demo sources.
#include <cstdio>
#include <string>

#include "tools/demo/DemoBuilder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tldemo SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    std::string error;
    if (!tldemo::BuildGame(argv[1], argv[2], error)) {
        std::fprintf(stderr, "tldemo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
