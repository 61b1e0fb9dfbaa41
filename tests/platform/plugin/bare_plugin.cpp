// A native plug-in that forgets "Delete": "echo" alone, so the engine can never hand its answer back.
// The answer lives in a buffer of its own rather than on the heap, so that nobody leaks it.
#include <cstring>

extern "C" const char* echo(const char* text) {
    static char answer[256];
    std::strncpy(answer, text, sizeof answer - 1);
    return answer;
}
