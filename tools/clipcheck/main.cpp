// clipcheck PACK_OR_FOLDER [SCENARIOS]: which clips the handheld will not play, and which voice
// codes of the scenarios have no clip.
#include <unistd.h>

#include <iostream>
#include <string_view>

#include "check_run.h"
#include "code_page.h"

int main(int argc, char** argv) {
    code_page::exactStandardOutput();
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "clipcheck " PARLANDO_VERSION "\n";
        return 0;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    return clipcheck::runCheck(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
