/*
 * Creates the output folder with any missing parents, then runs the image generator and the sound
 * generator on it.
 */
#include <cstdio>
#include <filesystem>

#include "artgen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen OUTPUT_DIR\n");
        return 2;
    }
    std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    artgen::generateImages(out);
    artgen::generateSounds(out);
    return 0;
}
