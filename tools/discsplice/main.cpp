/*
 * Prepares standard output, answers a leading --version itself, and otherwise returns the status
 * of the run, which gets the real file opener.
 */
#include <iostream>
#include <string>
#include <vector>

#include "code_page.h"
#include "image_stream.h"
#include "run.h"

int main(int argc, char** argv) {
    code_page::exactStandardOutput();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--version") {
        std::cout << "discsplice " PARLANDO_VERSION "\n";
        return 0;
    }
    return discsplice::run(args, std::cout, discsplice::openImageFile);
}
