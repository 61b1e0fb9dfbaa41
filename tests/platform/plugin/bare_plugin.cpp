// A native plug-in that forgets "Delete": "echo" alone, so the engine can never free its answer.
#include <cstdlib>
#include <cstring>

extern "C" const char* echo(const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}
