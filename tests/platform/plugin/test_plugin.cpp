// A native plug-in for the loader tests: "echo" returns a copy of its argument, "Delete" frees it
// and counts the calls.
#include <cstdlib>
#include <cstring>

extern "C" {

int deleteCalls = 0;

const char* echo(const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

void Delete(const char* text) {
    ++deleteCalls;
    std::free(const_cast<char*>(text));
}
}
