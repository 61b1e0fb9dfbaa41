// A native plug-in for the tests: C functions from text to text whose results the host frees
// through "Delete" (left out when built with WITHOUT_DELETE).
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int deletes = 0;
int strayDeletes = 0;
const char* outstanding = nullptr;

const char* hand(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    outstanding = copy;
    return copy;
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) const char* echo(const char* argument) {
    return hand(std::string("echo:") + argument);
}

// Counts as seen before this call's own result is freed.
__attribute__((visibility("default"))) const char* stats(const char*) {
    return hand("deletes=" + std::to_string(deletes) + " stray=" + std::to_string(strayDeletes));
}

__attribute__((visibility("default"))) const char* nothing(const char*) { return nullptr; }

// A text the host must not free (the only kind a plug-in without "Delete" can return safely).
__attribute__((visibility("default"))) const char* constant(const char*) { return "constant"; }

#ifndef WITHOUT_DELETE
__attribute__((visibility("default"))) void Delete(const char* text) {
    ++deletes;
    if (text != outstanding) ++strayDeletes;
    outstanding = nullptr;
    std::free(const_cast<char*>(text));
}
#endif
}
