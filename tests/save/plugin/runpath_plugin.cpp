// A plug-in that finds its helper library by its run path ("$ORIGIN:$ORIGIN/lib"): "answer" returns
// the helper's answer as text, "Delete" frees it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {

int helperAnswer();

const char* answer(const char*) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", helperAnswer());
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

void Delete(const char* text) { std::free(const_cast<char*>(text)); }
}
