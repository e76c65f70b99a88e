/* Starts a program and waits, at the X level, for its first top-level window to be mapped.
 *
 *   map_wait PROGRAM [ARGUMENTS...]
 *
 * Prints "MAP_MS WALL_MS WIDTHxHEIGHT": from just before the fork to the MapNotify of a window
 * whose _NET_WM_PID is the child's, and from the same start to the child's exit, which is asked
 * for with SIGTERM as soon as the window is mapped. The root window is watched before the fork,
 * so no map can be missed, and both sides of a comparison are timed by this one waiter.
 * Exits 1 when the child ends or 60 s pass without a mapped window. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static long window_pid(Display* display, Window window, Atom pid_atom) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1 && format == 32)
    pid = (long)*(unsigned long*)data;
  if (data) XFree(data);
  return pid;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: map_wait PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fputs("map_wait: no display\n", stderr);
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = now_ms();
  const pid_t child = fork();
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  if (child < 0) return 2;

  double mapped = -1;
  int width = 0, height = 0;
  const int fd = ConnectionNumber(display);
  while (mapped < 0 && now_ms() - start < 60000) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || event.xmap.override_redirect) continue;
      if (window_pid(display, event.xmap.window, pid_atom) != child) continue;
      mapped = now_ms();
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, event.xmap.window, &attributes)) {
        width = attributes.width;
        height = attributes.height;
      }
      break;
    }
    if (mapped >= 0) break;
    int status;
    if (waitpid(child, &status, WNOHANG) == child) {
      fputs("map_wait: the program ended without a window\n", stderr);
      return 1;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    struct timeval step = {0, 100000};
    select(fd + 1, &readable, NULL, NULL, &step);
  }
  if (mapped < 0) {
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
    fputs("map_wait: no window within 60 s\n", stderr);
    return 1;
  }
  kill(child, SIGTERM);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const double ended = now_ms();
  printf("%.2f %.2f %dx%d\n", mapped - start, ended - start, width, height);
  XCloseDisplay(display);
  return 0;
}
