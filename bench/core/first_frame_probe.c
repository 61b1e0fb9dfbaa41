/* Launch to first picture in a window: starts the program given on the command line on the X
 * display in DISPLAY, waits for its window to be mapped and then for the pixel at the window's
 * centre to stop being black, and prints the milliseconds from the launch to each (the first
 * picture is the sky of the demo game, which is not black). Built by window_first_frame.sh. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* The first mapped top-level window of the display, or 0. */
static Window mappedWindow(Display* d) {
    Window root = DefaultRootWindow(d), parent, *children = NULL, found = 0;
    unsigned count = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width > 1)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

static int ignoreErrors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: first_frame_probe PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const double start = nowMs();
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    double mapped = -1, picture = -1;
    while (nowMs() - start < 30000 && picture < 0) {
        Window w = mappedWindow(d);
        if (w && mapped < 0) mapped = nowMs() - start;
        if (w) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a)) {
                XImage* image = XGetImage(d, w, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
                if (image) {
                    if ((XGetPixel(image, 0, 0) & 0xFFFFFF) != 0) picture = nowMs() - start;
                    XDestroyImage(image);
                }
            }
        }
        usleep(2000);
    }
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    printf("%.1f %.1f\n", mapped, picture);
    XCloseDisplay(d);
    return picture < 0;
}
