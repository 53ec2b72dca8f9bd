// Frames shown on an X window through a shared-memory image of the kit's own, sent without
// waiting for the server to take them in.
//
// SDL's own window pixels on X (SDL_UpdateWindowSurfaceRects) wait for a reply from the server
// after every frame: a round trip, and the game put to sleep and woken again, sixty times a second
// while anything moves. Here each frame's regions go out with a completion event asked for; the
// event comes back while the game sleeps until its next frame and is read with the window's other
// events, so the image is free to be written by then and nothing waits. At 1× the kit draws its
// frames straight into the image (the canvas's pixels are lent to it), so nothing is copied.
#include "x11_present.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>

#include "kit/backend.h"
#include "kit/scale.h"

namespace kit::x11 {
namespace {

// The canvas's own layout: 0x00RRGGBB in 32 bits, low byte first.
constexpr unsigned long kRedMask = 0xFF0000;
constexpr unsigned long kGreenMask = 0x00FF00;
constexpr unsigned long kBlueMask = 0x0000FF;
constexpr int kBitsPerPixel = 32;

struct Presenter {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  XShmSegmentInfo segment{};
  XImage* image = nullptr;
  // The last request that put the image: until the server is known to have handled it, the
  // server may still be reading the image.
  unsigned long lastPut = 0;
  bool putUnsettled = false;
  int completionType = -1;  // the type of the event that says the server took a put in
};

Presenter& State() {
  static Presenter state;
  return state;
}

bool attachRefused = false;
int NoteRefusal(Display*, XErrorEvent*) {
  attachRefused = true;
  return 0;
}

// Returns once the server has handled the last put: at once when an event or reply it sent later
// has been read already (the put's own completion event, read with the window's events), else
// after a round trip.
void WaitUntilTaken() {
  Presenter& state = State();
  if (!state.putUnsettled) return;
  if (LastKnownRequestProcessed(state.display) < state.lastPut) XSync(state.display, False);
  state.putUnsettled = false;
}

void FreeImage() {
  Presenter& state = State();
  if (state.image == nullptr) return;
  WaitUntilTaken();
  TakeBackCanvas(reinterpret_cast<const std::uint32_t*>(state.image->data));
  XShmDetach(state.display, &state.segment);
  XSync(state.display, False);
  state.image->data = nullptr;  // the segment's, not Xlib's to free
  XDestroyImage(state.image);
  shmdt(state.segment.shmaddr);
  state.image = nullptr;
  state.segment = {};
}

bool MakeImage(int width, int height) {
  Presenter& state = State();
  FreeImage();
  // Xlib keeps the image's segment by its address: the one kept in the state.
  XShmSegmentInfo& segment = state.segment;
  segment = {};
  XImage* image = XShmCreateImage(state.display, state.visual, static_cast<unsigned>(state.depth),
                                  ZPixmap, nullptr, &segment, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
  if (image == nullptr) return false;
  if (image->bits_per_pixel != kBitsPerPixel || image->byte_order != LSBFirst) {
    XDestroyImage(image);
    return false;
  }
  segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height,
                         IPC_CREAT | 0600);
  if (segment.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  void* memory = shmat(segment.shmid, nullptr, 0);
  // Gone once both the game and the server let go of it, however the game ends.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) {
    XDestroyImage(image);
    return false;
  }
  segment.shmaddr = static_cast<char*>(memory);
  image->data = segment.shmaddr;
  segment.readOnly = False;
  // A server on another machine refuses the segment, and says so only in an error.
  XSync(state.display, False);
  attachRefused = false;
  const auto before = XSetErrorHandler(NoteRefusal);
  const Bool attached = XShmAttach(state.display, &segment);
  XSync(state.display, False);
  XSetErrorHandler(before);
  if (!attached || attachRefused) {
    image->data = nullptr;
    XDestroyImage(image);
    shmdt(memory);
    segment = {};
    return false;
  }
  state.image = image;
  return true;
}

}  // namespace

bool Begin(void* display, unsigned long window) {
  Presenter& state = State();
  state = Presenter{};
  auto* x = static_cast<Display*>(display);
  XWindowAttributes attributes;
  if (!XShmQueryExtension(x) || !XGetWindowAttributes(x, window, &attributes)) return false;
  const Visual* visual = attributes.visual;
  if (visual == nullptr || visual->red_mask != kRedMask || visual->green_mask != kGreenMask ||
      visual->blue_mask != kBlueMask) {
    return false;
  }
  state.display = x;
  state.window = window;
  state.visual = attributes.visual;
  state.depth = attributes.depth;
  state.completionType = XShmGetEventBase(x) + ShmCompletion;
  state.gc = XCreateGC(x, window, 0, nullptr);
  if (state.gc == nullptr) {
    state = Presenter{};
    return false;
  }
  return true;
}

void End() {
  Presenter& state = State();
  if (state.display == nullptr) return;
  FreeImage();
  XFreeGC(state.display, state.gc);
  state = Presenter{};
}

bool Begun() {
  return State().display != nullptr;
}

bool Show(const Canvas& canvas, const SDL_Rect* regions, int count, int width, int height,
          int factor) {
  Presenter& state = State();
  if (count <= 0) return true;
  if ((state.image == nullptr || state.image->width != width || state.image->height != height) &&
      !MakeImage(width, height)) {
    return false;
  }
  WaitUntilTaken();
  auto* pixels = reinterpret_cast<std::uint32_t*>(state.image->data);
  const int pitch = state.image->bytes_per_line / static_cast<int>(sizeof(std::uint32_t));
  // At 1× the canvas is the image itself: nothing is left to copy.
  if (factor == 1 && pitch == width) LendCanvas(pixels, width, height, WaitUntilTaken);
  const bool drawnInPlace = canvas.pixels.data() == pixels;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = regions[i];
    if (!drawnInPlace) {
      CopyEnlarged(canvas.pixels.data() + static_cast<std::size_t>(r.y) * canvas.pitch + r.x,
                   canvas.pitch,
                   pixels + static_cast<std::size_t>(r.y) * factor * pitch +
                       static_cast<std::size_t>(r.x) * factor,
                   pitch, r.w, r.h, factor);
    }
    // The server takes requests in order: the last put's event says the others were taken too.
    XShmPutImage(state.display, state.window, state.gc, state.image, r.x * factor, r.y * factor,
                 r.x * factor, r.y * factor, static_cast<unsigned>(r.w * factor),
                 static_cast<unsigned>(r.h * factor), i == count - 1 ? True : False);
  }
  state.lastPut = NextRequest(state.display) - 1;
  state.putUnsettled = true;
  XFlush(state.display);
  return true;
}

void TakeCompletions() {
  const Presenter& state = State();
  if (state.display == nullptr) return;
  XEvent event;
  while (QLength(state.display) > 0) {
    XPeekEvent(state.display, &event);
    if (event.type != state.completionType) break;
    XNextEvent(state.display, &event);
  }
}

}  // namespace kit::x11
