// The Linux entry point: hands the arguments after the program's name to the program shell.
#include <string>
#include <vector>

#include "app/win_main.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return velorin::runMain(arguments);
}
