// Does to a display what a desktop does, for the real-window tests. Usage:
//   x_state saver          prints "on" once the screen saver runs, else "off"
//   x_state focus WINDOW   gives WINDOW the keyboard focus ("root": the root window;
//                          "pointer": whichever window the pointer is in, as the server starts)
//   x_state cover WINDOW   covers WINDOW with a window of another colour, then takes it away
//   x_state click WINDOW X Y  gives WINDOW the keyboard focus and, at once, presses and releases
//                          the left button at its point (X, Y): what a desktop that focuses a
//                          window on a click hands the window it was clicked
//   x_state box TITLE      prints the shown dialog boxes named TITLE (_NET_WM_NAME, which
//                          xdotool's search cannot read in a message box's UTF-8), one window
//                          id a line; exits 1 when there is none
//   x_state hold           takes the display's window management, as a window manager does, and
//                          maps no window that asks to be: prints "holding" once it has it and
//                          "held WINDOW" for each window held back, and runs until it is ended
//   x_state claim          says a window manager runs (_NET_SUPPORTING_WM_CHECK), as one that
//                          leaves the keyboard with the pointer and focuses no new window, yet
//                          lets every window map itself: prints "claiming" once it has said so,
//                          and runs until it is ended
// WINDOW is decimal, or hexadecimal with 0x. Exits 0 when done, 2 on bad arguments or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/scrnsaver.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr unsigned long kCoverColour = 0xFF00FF;

bool ParseWindow(Display* display, const char* text, Window& window) {
  if (std::strcmp(text, "root") == 0) {
    window = DefaultRootWindow(display);
    return true;
  }
  if (std::strcmp(text, "pointer") == 0) {
    window = PointerRoot;
    return true;
  }
  char* end = nullptr;
  window = std::strtoul(text, &end, 0);
  return end != text && *end == '\0' && window != 0 && window != PointerRoot;
}

int Saver(Display* display) {
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
    std::fprintf(stderr, "x_state: the display has no screen saver extension\n");
    return 2;
  }
  std::printf("%s\n", info->state == ScreenSaverOn ? "on" : "off");
  XFree(info);
  return 0;
}

// The cover is drawn by the server as it is mapped; taking it away leaves the window beneath to
// draw its part again.
int Cover(Display* display, Window window) {
  XWindowAttributes under;
  if (!XGetWindowAttributes(display, window, &under)) return 2;
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = kCoverColour;
  const Window cover = XCreateWindow(display, DefaultRootWindow(display), x, y, under.width,
                                     under.height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &attributes);
  XSelectInput(display, cover, ExposureMask);
  XMapRaised(display, cover);
  XEvent event;
  XWindowEvent(display, cover, ExposureMask, &event);  // it is on screen
  XSync(display, False);
  XDestroyWindow(display, cover);
  XSync(display, False);
  return 0;
}

// The focus change and the press go out in one request buffer, so the window finds them together.
int Click(Display* display, Window window, const char* x_text, const char* y_text) {
  char* end_x = nullptr;
  char* end_y = nullptr;
  const long x = std::strtol(x_text, &end_x, 10);
  const long y = std::strtol(y_text, &end_y, 10);
  int event = 0, error = 0, major = 0, minor = 0;
  if (*end_x != '\0' || *end_y != '\0' || end_x == x_text || end_y == y_text) return 2;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "x_state: the display has no XTEST extension\n");
    return 2;
  }
  Window child;
  int root_x = 0, root_y = 0;
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), static_cast<int>(x),
                             static_cast<int>(y), &root_x, &root_y, &child)) {
    return 2;
  }
  XTestFakeMotionEvent(display, DefaultScreen(display), root_x, root_y, CurrentTime);
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  XTestFakeButtonEvent(display, Button1, True, CurrentTime);
  XTestFakeButtonEvent(display, Button1, False, CurrentTime);
  XSync(display, False);
  return 0;
}

// The window's property as bytes of this type, or "" when it has none.
std::string Property(Display* display, Window window, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, name, False);
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format, &count,
                         &after, &data) != Success ||
      data == nullptr) {
    return "";
  }
  std::string bytes;
  // Xlib hands 32-bit items over as longs.
  const std::size_t item = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
  if (actual == type) bytes.assign(reinterpret_cast<char*>(data), count * item);
  XFree(data);
  return bytes;
}

int Boxes(Display* display, const char* title) {
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 2;
  int found = 0;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable) {
      continue;
    }
    const std::string types = Property(display, children[i], "_NET_WM_WINDOW_TYPE", XA_ATOM);
    const bool isDialog =
        types.size() >= sizeof(Atom) && std::memcmp(types.data(), &dialog, sizeof dialog) == 0;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (isDialog && Property(display, children[i], "_NET_WM_NAME", utf8) == title) {
      std::printf("%lu\n", children[i]);
      ++found;
    }
  }
  if (children != nullptr) XFree(children);
  return found > 0 ? 0 : 1;
}

// A window manager that never lets a window show: every request to map one stays unanswered.
int Hold(Display* display) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
  // Refused (another client manages the windows) in an error, which ends this.
  XSync(display, False);
  std::printf("holding\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapRequest) {
      std::printf("held %lu\n", event.xmaprequest.window);
      std::fflush(stdout);
    }
  }
}

// What a window manager publishes: its own window, named on the root window and on itself. A
// program that finds it leaves the focus to the manager, which here never moves it.
int Claim(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Window own = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  for (const Window named : {root, own}) {
    XChangeProperty(display, named, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&own), 1);
  }
  XSync(display, False);
  std::printf("claiming\n");
  std::fflush(stdout);
  for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: x_state saver | focus WINDOW | cover WINDOW | click WINDOW X Y | box "
                 "TITLE | hold | claim\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_state: cannot open the display\n");
    return 2;
  }
  int result = 2;
  Window window = 0;
  if (std::strcmp(argv[1], "saver") == 0 && argc == 2) {
    result = Saver(display);
  } else if (std::strcmp(argv[1], "hold") == 0 && argc == 2) {
    return Hold(display);
  } else if (std::strcmp(argv[1], "claim") == 0 && argc == 2) {
    return Claim(display);
  } else if (std::strcmp(argv[1], "box") == 0 && argc == 3) {
    result = Boxes(display, argv[2]);
    XCloseDisplay(display);
    return result;
  } else if (std::strcmp(argv[1], "click") == 0) {
    if (argc == 5 && ParseWindow(display, argv[2], window)) {
      result = Click(display, window, argv[3], argv[4]);
    }
  } else if (argc == 3 && ParseWindow(display, argv[2], window) && window != 0) {
    if (std::strcmp(argv[1], "focus") == 0) {
      XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
      XSync(display, False);
      result = 0;
    } else if (std::strcmp(argv[1], "cover") == 0) {
      result = Cover(display, window);
    }
  }
  if (result == 2 && (window == 0 || std::strcmp(argv[1], "click") == 0) &&
      std::strcmp(argv[1], "saver") != 0) {
    std::fprintf(stderr, "x_state: bad arguments\n");
  }
  XCloseDisplay(display);
  return result;
}
