// Starts a program and measures how long after its start its window first shows a picture.
//
//   first_picture NAME PROGRAM [ARGUMENTS...]
//
// Runs PROGRAM in a child process and watches the X display (DISPLAY) for a viewable top-level
// window whose name holds NAME; once there is one, reads its pixels until they hold more than
// one colour. Prints the milliseconds from the fork to that picture and the child's process id,
// "MS PID", and leaves the program running. Exits 1 when no picture comes within 20 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr double kGiveUpMs = 20000;
constexpr long kPollNs = 1000000;

double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The window is gone or not yet drawable between two requests: not an error here.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

Window FindWindow(Display* display, Window parent, const char* name) {
  Window root, up, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* title = nullptr;
    if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
      if (std::strstr(title, name) != nullptr) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
          found = children[i];
        }
      }
      XFree(title);
    }
    if (found == 0) found = FindWindow(display, children[i], name);
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool ShowsAPicture(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  XImage* image =
      XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool more = false;
  for (int y = 0; y < image->height && !more; y += 2) {
    for (int x = 0; x < image->width && !more; x += 2) more = XGetPixel(image, x, y) != first;
  }
  XDestroyImage(image);
  return more;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: first_picture NAME PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "first_picture: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const double start = NowMs();
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the caller reads this program's output alone
    execvp(argv[2], argv + 2);
    std::perror("first_picture: exec");
    _exit(127);
  }
  if (child < 0) return 2;
  const timespec pause{0, kPollNs};
  while (NowMs() - start < kGiveUpMs) {
    const Window window = FindWindow(display, DefaultRootWindow(display), argv[1]);
    if (window != 0 && ShowsAPicture(display, window)) {
      std::printf("%.1f %d\n", NowMs() - start, static_cast<int>(child));
      XCloseDisplay(display);
      return 0;
    }
    nanosleep(&pause, nullptr);
  }
  std::printf("- %d\n", static_cast<int>(child));
  XCloseDisplay(display);
  return 1;
}
