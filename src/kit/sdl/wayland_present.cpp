// Frames shown on a Wayland window through shared-memory buffers, without OpenGL.
//
// The frames go into a surface of the kit's own, laid over the window's as a subsurface that
// takes no input, and only that surface is committed. SDL asks to hear of every frame shown on
// the window's own surface, and each time it hears, it marks the whole surface damaged (a
// workaround of its own for a GPU driver); committed there, every frame would have the
// compositor take in and draw the whole window again, however little changed. The window's own
// surface is given a blank buffer of its size once (for the window to be shown and to take the
// pointer's presses) and is committed again only when that size changes, so what SDL marks on it
// waits there, unseen. Where the compositor offers no subsurfaces, or the window's pixels are not
// a whole number of its units, the frames go into the window's own surface.
#include "wayland_present.h"

#include <SDL_vulkan.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "scale.h"

namespace kit::wayland {
namespace {

using Clock = std::chrono::steady_clock;

// A buffer the display holds is never written. One buffer is enough for a display that copies
// its pixels and hands it back once drawn (weston does a little after it has shown the frame,
// however long its drawing takes): a frame made meanwhile waits, and goes out with the next. A
// display that keeps the buffer on show until another comes is given a second, once it still
// holds the first this long after showing it, with a frame waiting.
constexpr int kBuffers = 2;
constexpr auto kKeptAfter = std::chrono::milliseconds(250);
// Before the game sleeps, a frame still waiting for a buffer is sent: waits this long at most.
constexpr auto kLongestSettle = std::chrono::seconds(2);
// A list of regions longer than this is taken as the whole picture.
constexpr std::size_t kMostRegions = 64;
// wl_surface.damage_buffer, in buffer pixels, came with this version of the surface.
constexpr std::uint32_t kDamageBufferVersion = 4;
// XRGB8888 is the canvas's own layout: 0xXXRRGGBB, the top byte not looked at.
constexpr std::uint32_t kFormat = WL_SHM_FORMAT_XRGB8888;

// Regions of the game's picture, in game pixels, or all of it.
struct Regions {
  bool all = false;
  std::vector<SDL_Rect> list;

  void Add(const SDL_Rect* regions, int count) {
    if (all) return;
    list.insert(list.end(), regions, regions + count);
    if (list.size() > kMostRegions) SetAll();
  }
  void SetAll() {
    all = true;
    list.clear();
  }
  void Clear() {
    all = false;
    list.clear();
  }
  bool Empty() const { return !all && list.empty(); }
};

struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  int width = 0;
  int height = 0;
  int factor = 0;
  bool held = false;   // attached, and not yet handed back by the display
  bool shown = false;  // and its frame has been shown since, at shownAt
  Clock::time_point shownAt{};
  wl_callback* showing = nullptr;  // the request to hear when its frame is shown
  Regions owed;                    // what changed since it was last written
};

// The window's own surface under the kit's, and the blank buffer that it shows.
struct Backing {
  wl_buffer* buffer = nullptr;
  int width = 0;
  int height = 0;
};

struct Presenter {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  // The kit's own events (buffers handed back) wait in a queue of their own, so that SDL's
  // dispatching never runs them and the kit can wait for them without running SDL's.
  wl_event_queue* queue = nullptr;
  wl_display* displayOnQueue = nullptr;
  wl_surface* surfaceOnQueue = nullptr;  // asks when a frame has been shown
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  wl_compositor* compositor = nullptr;
  wl_subcompositor* subcompositor = nullptr;
  // The kit's surface over the window's, when the compositor offers subsurfaces.
  wl_surface* layer = nullptr;
  wl_subsurface* sublayer = nullptr;
  int layerScale = 0;  // its buffer scale, as last set (0: never)
  int layerWidth = 0;  // its size in the window's units, as its opaque region was last set
  int layerHeight = 0;
  Backing backing;
  bool keepsShown = false;  // the display kept a buffer on show until another came
  Buffer buffers[kBuffers];
  Regions unsent;  // what changed since the last frame committed
  // The last frame asked for, to send when it could not go at once.
  const Canvas* canvas = nullptr;
  int width = 0;
  int height = 0;
  int factor = 1;
  int scale = 0;  // the window's pixels to one of its units, or 0 when not a whole number
};

Presenter& State() {
  static Presenter state;
  return state;
}

void OnRelease(void* data, wl_buffer*) {
  static_cast<Buffer*>(data)->held = false;
}
const wl_buffer_listener kBufferListener = {OnRelease};

void OnShown(void* data, wl_callback* callback, std::uint32_t) {
  Buffer& b = *static_cast<Buffer*>(data);
  b.shown = b.held;
  b.shownAt = Clock::now();
  b.showing = nullptr;
  wl_callback_destroy(callback);
}
const wl_callback_listener kShownListener = {OnShown};

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  Presenter& state = State();
  if (state.shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
    state.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (state.compositor == nullptr &&
             std::strcmp(interface, wl_compositor_interface.name) == 0) {
    state.compositor = static_cast<wl_compositor*>(wl_registry_bind(
        registry, name, &wl_compositor_interface, std::min(version, kDamageBufferVersion)));
  } else if (state.subcompositor == nullptr &&
             std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
    state.subcompositor = static_cast<wl_subcompositor*>(
        wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void Drop(Buffer& b) {
  if (b.showing != nullptr) wl_callback_destroy(b.showing);
  if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
  if (b.pixels != nullptr) munmap(b.pixels, b.bytes);
  b = Buffer{};
}

// A buffer of width×height pixels in memory of its own, mapped into `pixels` unless that is
// nullptr (then nothing ever writes it, and it stays blank); nullptr when none could be made.
wl_buffer* MakeBuffer(int width, int height, std::uint32_t** pixels) {
  const int stride = width * static_cast<int>(sizeof(std::uint32_t));
  const std::size_t bytes = static_cast<std::size_t>(stride) * height;
  if (width <= 0 || height <= 0 || bytes > INT_MAX) return nullptr;
  const int fd = memfd_create("quillmoss-frame", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  bool made = ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  if (made && pixels != nullptr) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    made = memory != MAP_FAILED;
    if (made) *pixels = static_cast<std::uint32_t*>(memory);
  }
  if (!made) {
    close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(State().shm, fd, static_cast<std::int32_t>(bytes));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, kFormat);
  wl_shm_pool_destroy(pool);
  close(fd);  // the display has its own descriptor by now
  return buffer;
}

// A buffer of width×height pixels to present in, owing the whole picture.
bool Make(Buffer& b, int width, int height, int factor) {
  Drop(b);
  std::uint32_t* pixels = nullptr;
  b.buffer = MakeBuffer(width, height, &pixels);
  if (b.buffer == nullptr) return false;
  wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  b.pixels = pixels;
  b.bytes = static_cast<std::size_t>(width) * height * sizeof(std::uint32_t);
  b.width = width;
  b.height = height;
  b.factor = factor;
  b.owed.SetAll();
  return true;
}

bool Fits(const Buffer& b, int width, int height, int factor) {
  return b.buffer != nullptr && b.width == width && b.height == height && b.factor == factor;
}

// The buffer the next frame goes into, or nullptr when it must wait for the display.
Buffer* Choose(int width, int height, int factor) {
  Presenter& state = State();
  wl_display_dispatch_queue_pending(state.display, state.queue);
  Buffer* best = nullptr;   // free and of this size, owing the least
  Buffer* empty = nullptr;  // a place for another
  const Buffer* held = nullptr;
  for (Buffer& b : state.buffers) {
    // One of another size is let go of as soon as the display has handed it back.
    if (b.buffer != nullptr && !b.held && !Fits(b, width, height, factor)) Drop(b);
    if (b.buffer == nullptr) {
      empty = &b;
    } else if (b.held) {
      if (Fits(b, width, height, factor)) held = &b;
    } else if (best == nullptr || (best->owed.all && !b.owed.all) ||
               (b.owed.all == best->owed.all && b.owed.list.size() < best->owed.list.size())) {
      best = &b;
    }
  }
  if (best != nullptr || empty == nullptr) return best;
  if (held != nullptr && !state.keepsShown) {
    if (!held->shown || Clock::now() - held->shownAt < kKeptAfter) return nullptr;
    state.keepsShown = true;
  }
  return Make(*empty, width, height, factor) ? empty : nullptr;
}

bool AnyFree() {
  for (const Buffer& b : State().buffers) {
    if (b.buffer != nullptr && !b.held) return true;
  }
  return false;
}

// Reads the display's messages until it hands a buffer back or `wait` has passed; false when
// waiting more cannot help: the connection is lost (after a fatal error nothing more is read or
// dispatched, so no buffer comes back) or cannot be waited on. Messages for SDL's windows wait in
// SDL's queue for its next pump.
bool WaitForABuffer(Clock::duration wait) {
  Presenter& state = State();
  const Clock::time_point end = Clock::now() + wait;
  while (!AnyFree()) {
    if (wl_display_get_error(state.display) != 0) return false;
    // Refused while messages wait in the queue: they are dispatched first (which, after a fatal
    // error, leaves them there, and the error is seen above).
    if (wl_display_prepare_read_queue(state.display, state.queue) != 0) {
      wl_display_dispatch_queue_pending(state.display, state.queue);
      continue;
    }
    wl_display_flush(state.display);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) {
      wl_display_cancel_read(state.display);
      return true;
    }
    pollfd connection{wl_display_get_fd(state.display), POLLIN, 0};
    const int ready = poll(&connection, 1, static_cast<int>(left));
    if (ready > 0) {
      if (wl_display_read_events(state.display) != 0) return false;  // the connection is lost
    } else {
      wl_display_cancel_read(state.display);
      if (ready < 0 && errno != EINTR) return false;
    }
    wl_display_dispatch_queue_pending(state.display, state.queue);
  }
  return true;
}

void CopyRegion(Buffer& b, const Canvas& canvas, const SDL_Rect& r) {
  CopyEnlarged(canvas.pixels.data() + static_cast<std::size_t>(r.y) * canvas.pitch + r.x,
               canvas.pitch,
               b.pixels + static_cast<std::size_t>(r.y) * b.factor * b.width + r.x * b.factor,
               b.width, r.w, r.h, b.factor);
}

// Whether the frames go into the kit's own surface.
bool OnTheLayer() {
  const Presenter& state = State();
  return state.layer != nullptr && state.scale > 0;
}

// Readies the kit's surface for a frame of the size and scale last asked for: its buffer scale,
// and its region the window's pixels show through nowhere.
void FitTheLayer() {
  Presenter& state = State();
  // Empty until now (or after frames went to the window's surface): it is sent the whole frame.
  if (state.layerScale == 0) state.unsent.SetAll();
  if (state.layerScale != state.scale) {
    wl_surface_set_buffer_scale(state.layer, state.scale);
    state.layerScale = state.scale;
  }
  const int width = state.width / state.scale;
  const int height = state.height / state.scale;
  if (width == state.layerWidth && height == state.layerHeight) return;
  wl_region* opaque = wl_compositor_create_region(state.compositor);
  wl_region_add(opaque, 0, 0, width, height);
  wl_surface_set_opaque_region(state.layer, opaque);
  wl_region_destroy(opaque);
  state.layerWidth = width;
  state.layerHeight = height;
}

// Gives the window's own surface a blank buffer of width×height pixels, unless it has one.
void Back(int width, int height) {
  Presenter& state = State();
  Backing& backing = state.backing;
  if (backing.buffer != nullptr && backing.width == width && backing.height == height) return;
  wl_buffer* blank = MakeBuffer(width, height, nullptr);
  if (blank == nullptr) return;
  wl_surface_attach(state.surface, blank, 0, 0);
  wl_surface_damage(state.surface, 0, 0, INT_MAX, INT_MAX);
  wl_surface_commit(state.surface);
  // The one it replaces is the display's no more once the commit is in.
  if (backing.buffer != nullptr) wl_buffer_destroy(backing.buffer);
  backing = Backing{blank, width, height};
}

// Sends what is unsent of the last frame asked for, when a buffer can take it.
void SendUnsent() {
  Presenter& state = State();
  if (state.unsent.Empty() || state.canvas == nullptr) return;
  Buffer* b = Choose(state.width, state.height, state.factor);
  if (b == nullptr) return;
  const Canvas& canvas = *state.canvas;
  const SDL_Rect seen{0, 0, std::min(canvas.width, state.width / state.factor),
                      std::min(canvas.height, state.height / state.factor)};
  if (b->owed.all) {
    CopyRegion(*b, canvas, seen);
  } else {
    for (const SDL_Rect& r : b->owed.list) CopyRegion(*b, canvas, r);
  }
  b->owed.Clear();

  wl_surface* surface = OnTheLayer() ? state.layer : state.surface;
  if (surface == state.layer) {
    FitTheLayer();
  } else if (state.layerScale != 0) {
    // From the kit's surface back to the window's: the kit's is emptied, and the window's shows
    // the whole frame instead of its blank.
    wl_surface_attach(state.layer, nullptr, 0, 0);
    wl_surface_commit(state.layer);
    state.layerScale = 0;
    state.layerWidth = state.layerHeight = 0;
    state.unsent.SetAll();
  }
  wl_surface_attach(surface, b->buffer, 0, 0);
  const int f = state.factor;
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) < kDamageBufferVersion) {
    wl_surface_damage(surface, 0, 0, INT_MAX, INT_MAX);
  } else if (state.unsent.all) {
    wl_surface_damage_buffer(surface, 0, 0, seen.w * f, seen.h * f);
  } else {
    for (const SDL_Rect& r : state.unsent.list) {
      wl_surface_damage_buffer(surface, r.x * f, r.y * f, r.w * f, r.h * f);
    }
  }
  if (b->showing != nullptr) wl_callback_destroy(b->showing);
  b->showing = wl_surface_frame(surface == state.layer ? state.layer : state.surfaceOnQueue);
  wl_callback_add_listener(b->showing, &kShownListener, b);
  wl_surface_commit(surface);
  // The window's own surface is shown (and sized) by its blank buffer, after the kit's has
  // something to show over it.
  if (surface == state.layer) {
    Back(state.width, state.height);
  } else if (state.backing.buffer != nullptr) {
    wl_buffer_destroy(state.backing.buffer);
    state.backing = Backing{};
  }
  wl_display_flush(state.display);
  b->held = true;
  b->shown = false;
  state.unsent.Clear();
}

int standInFile = -1;  // the stand-in for the Vulkan loader, while SDL loads it

}  // namespace

extern const unsigned char kVulkanStandIn[];
extern const std::size_t kVulkanStandInSize;

Uint32 WithoutOpenGL() {
  WindowMade();
  const int fd = memfd_create("quillmoss-vulkan-stand-in", MFD_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < kVulkanStandInSize) {
    const ssize_t n = write(fd, kVulkanStandIn + written, kVulkanStandInSize - written);
    if (n <= 0) {
      close(fd);
      return 0;
    }
    written += static_cast<std::size_t>(n);
  }
  // SDL loads the stand-in as its Vulkan loader, instead of the system's, and the window made for
  // Vulkan next takes it as already loaded.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (SDL_Vulkan_LoadLibrary(path.c_str()) != 0) {
    close(fd);
    return 0;
  }
  standInFile = fd;
  return SDL_WINDOW_VULKAN;
}

void WindowMade() {
  if (standInFile < 0) return;
  // The window holds the loader for as long as it lives: the kit's own hold on it goes.
  SDL_Vulkan_UnloadLibrary();
  close(standInFile);
  standInFile = -1;
}

bool Begin(wl_display* display, wl_surface* surface) {
  Presenter& state = State();
  End();
  state.display = display;
  state.surface = surface;
  state.queue = wl_display_create_queue(display);
  state.displayOnQueue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  state.surfaceOnQueue = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
  if (state.queue == nullptr || state.displayOnQueue == nullptr ||
      state.surfaceOnQueue == nullptr) {
    End();
    return false;
  }
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(state.displayOnQueue), state.queue);
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(state.surfaceOnQueue), state.queue);
  state.registry = wl_display_get_registry(state.displayOnQueue);
  wl_registry_add_listener(state.registry, &kRegistryListener, nullptr);
  wl_display_roundtrip_queue(display, state.queue);
  if (state.shm == nullptr) {
    End();
    return false;
  }
  if (state.compositor != nullptr && state.subcompositor != nullptr) {
    // Made from proxies on the kit's queue, the surface and what it is told of are the kit's.
    state.layer = wl_compositor_create_surface(state.compositor);
    // The pointer's presses go through it to the window's surface, where SDL takes them.
    wl_region* none = wl_compositor_create_region(state.compositor);
    wl_surface_set_input_region(state.layer, none);
    wl_region_destroy(none);
    state.sublayer = wl_subcompositor_get_subsurface(state.subcompositor, state.layer, surface);
    // Its frames go on show as they are committed, without the window's surface.
    wl_subsurface_set_desync(state.sublayer);
  }
  return true;
}

void End() {
  Presenter& state = State();
  for (Buffer& b : state.buffers) Drop(b);
  if (state.sublayer != nullptr) wl_subsurface_destroy(state.sublayer);
  if (state.layer != nullptr) wl_surface_destroy(state.layer);
  if (state.backing.buffer != nullptr) wl_buffer_destroy(state.backing.buffer);
  if (state.subcompositor != nullptr) wl_subcompositor_destroy(state.subcompositor);
  if (state.compositor != nullptr) wl_compositor_destroy(state.compositor);
  if (state.shm != nullptr) wl_shm_destroy(state.shm);
  if (state.registry != nullptr) wl_registry_destroy(state.registry);
  if (state.displayOnQueue != nullptr) wl_proxy_wrapper_destroy(state.displayOnQueue);
  if (state.surfaceOnQueue != nullptr) wl_proxy_wrapper_destroy(state.surfaceOnQueue);
  if (state.queue != nullptr) wl_event_queue_destroy(state.queue);
  if (state.display != nullptr) wl_display_flush(state.display);
  state = Presenter{};
}

bool Begun() {
  return State().shm != nullptr;
}

void Show(const Canvas& canvas, const SDL_Rect* regions, int count, int width, int height,
          int factor, int units) {
  Presenter& state = State();
  if (state.shm == nullptr) return;
  state.canvas = &canvas;
  state.width = width;
  state.height = height;
  state.factor = factor;
  const int scale = units > 0 ? width / units : 0;
  state.scale = scale > 0 && scale * units == width && height % scale == 0 ? scale : 0;
  state.unsent.Add(regions, count);
  for (Buffer& b : state.buffers) {
    if (b.buffer != nullptr) b.owed.Add(regions, count);
  }
  SendUnsent();
}

void Settle() {
  Presenter& state = State();
  if (state.shm == nullptr) return;
  const Clock::time_point end = Clock::now() + kLongestSettle;
  SendUnsent();
  while (!state.unsent.Empty() && Clock::now() < end) {
    if (!WaitForABuffer(kKeptAfter)) return;
    SendUnsent();
  }
}

}  // namespace kit::wayland
