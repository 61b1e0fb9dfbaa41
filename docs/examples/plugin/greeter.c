/* greeter.c: a plug-in with one function, "greet", for [callnative method=greet]. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Takes the tag's param and returns a new text, which the engine copies. */
const char* greet(const char* name) {
    size_t size = strlen("Hello, !") + strlen(name) + 1;
    char* text = malloc(size);
    if (text != NULL) snprintf(text, size, "Hello, %s!", name);
    return text;
}

/* The engine hands every text greet returned back here, once, to be freed. */
void Delete(const char* text) { free((char*)text); }
