// The program as the games see it: the engine core installed, then the Linux entry.
#include <string>
#include <vector>

#include "app/win_main.h"
#include "script/install_core.h"

int main(int argc, char** argv) {
    velorin::installVelorinCore();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return velorin::runMain(arguments);
}
