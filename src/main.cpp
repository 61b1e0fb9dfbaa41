// The Linux entry point: installs the engine core and hands the arguments after the
// program's name to the program shell.
#include <string>
#include <vector>

#include "app/win_main.h"
#include "engine/install_core.h"

int main(int argc, char** argv) {
    velorin::installVelorinCore();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return velorin::runMain(arguments);
}
