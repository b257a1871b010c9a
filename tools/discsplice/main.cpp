#include <iostream>
#include <string>
#include <vector>

#include "image_stream.h"
#include "run.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return discsplice::run(args, std::cout, discsplice::openImageFile);
}
