// Frames sent to the window: into a shared-memory image of the kit's own on X (x11_present),
// shared-memory buffers of its own on Wayland (wayland_present), the window's own pixels where X
// offers no shared memory, and SDL's software renderer elsewhere; only the changed regions,
// enlarged by the window's factor.
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client-core.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "kit/scale.h"
#include "wayland_present.h"
#include "window.h"
#include "x11_present.h"

namespace kit::backend {
namespace {

// Notes the size in pixels of what the window shows: once it changes, the window's pixels are
// made anew and hold nothing yet, so the frame is then marked to be sent whole.
void FollowPixelSize(int width, int height) {
  Backend& state = State();
  if (width != state.surfaceWidth || height != state.surfaceHeight) {
    state.surfaceWidth = width;
    state.surfaceHeight = height;
    state.stale = true;
  }
}

// Copies one region of the canvas into the window's pixels, each game pixel a factor×factor block
// at the top left, and gives back the window's region it became.
SDL_Rect EnlargeInto(SDL_Surface* surface, const Canvas& canvas, const SDL_Rect& r, int factor) {
  Backend& state = State();
  const std::uint32_t* from =
      canvas.pixels.data() + static_cast<std::size_t>(r.y) * canvas.pitch + r.x;
  const SDL_Rect to{r.x * factor, r.y * factor, r.w * factor, r.h * factor};
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels) +
                 static_cast<std::ptrdiff_t>(to.y) * surface->pitch +
                 static_cast<std::ptrdiff_t>(to.x) * surface->format->BytesPerPixel;
  // The canvas's own layout: X's usual 24-bit visual, where the top byte is not looked at.
  const Uint32 kind = surface->format->format;
  if (kind == SDL_PIXELFORMAT_RGB888 || kind == SDL_PIXELFORMAT_ARGB8888) {
    CopyEnlarged(from, canvas.pitch, reinterpret_cast<std::uint32_t*>(pixels),
                 surface->pitch / static_cast<int>(sizeof(std::uint32_t)), r.w, r.h, factor);
  } else {
    state.converted.resize(static_cast<std::size_t>(to.w) * to.h);
    CopyEnlarged(from, canvas.pitch, state.converted.data(), to.w, r.w, r.h, factor);
    SDL_ConvertPixels(to.w, to.h, SDL_PIXELFORMAT_RGB888, state.converted.data(),
                      to.w * static_cast<int>(sizeof(std::uint32_t)), kind, pixels, surface->pitch);
  }
  return to;
}

}  // namespace

// On X11 the window itself is enlarged by the whole factor the desktop's scale allows and the
// screen's usable area holds. (On Wayland the compositor gives the window a buffer at its
// output's scale, SDL_WINDOW_ALLOW_HIGHDPI, and presses arrive in the game's own units.)
void FitToDesktopScale(int width, int height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Backend& state = State();
  SDL_SysWMinfo info;
  if (!WindowOn(state.window, SDL_SYSWM_X11, info)) return;
  const int desktop =
      DesktopScale(std::getenv("GDK_SCALE"), XResourceManagerString(info.info.x11.display));
  SDL_Rect usable;
  if (desktop == 1 ||
      SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(state.window), &usable) != 0) {
    return;
  }
  const int factor = ChooseScale(desktop, width, height, usable.w, usable.h);
  if (factor == 1) return;
  SDL_SetWindowSize(state.window, width * factor, height * factor);
  SDL_SetWindowPosition(state.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
#else
  static_cast<void>(width);
  static_cast<void>(height);
#endif
}

// The window's own pixels, or nullptr where it has none.
SDL_Surface* WindowPixels() {
  SDL_Surface* surface = SDL_GetWindowSurface(State().window);
  if (surface != nullptr) FollowPixelSize(surface->w, surface->h);
  return surface;
}

// Sends the window the regions in state.rects of `canvas`, or all of it when the window lost what
// it showed.
void Send(const Canvas& canvas) {
  Backend& state = State();
  state.shown = &canvas;
  const SDL_Rect whole{0, 0, canvas.width, canvas.height};
  if (state.renderer == nullptr) {
    SDL_Surface* surface = nullptr;
    int width = 0, height = 0;
    if (wayland::Begun() || x11::Begun()) {
      SDL_GetWindowSizeInPixels(state.window, &width, &height);
      FollowPixelSize(width, height);
    } else {
      surface = WindowPixels();
      if (surface == nullptr) return;
      width = surface->w;
      height = surface->h;
    }
    if (state.stale) state.rects.assign(1, whole);
    if (state.rects.empty() && !wayland::Begun()) return;
    const int factor = std::max(1, std::min(width / canvas.width, height / canvas.height));
    // A window made smaller than the game shows its top left part.
    const SDL_Rect seen{0, 0, std::min(canvas.width, width / factor),
                        std::min(canvas.height, height / factor)};
    std::size_t sent = 0;
    for (const SDL_Rect r : state.rects) {
      if (SDL_IntersectRect(&r, &seen, &state.rects[sent])) ++sent;
    }
    if (wayland::Begun()) {
      // Even a frame the same as the one before lets a frame that waited for a buffer go out.
      int units = 0;
      SDL_GetWindowSize(state.window, &units, nullptr);
      wayland::Show(canvas, state.rects.data(), static_cast<int>(sent), width, height, factor,
                    units);
    } else if (x11::Begun()) {
      if (!x11::Show(canvas, state.rects.data(), static_cast<int>(sent), width, height, factor)) {
        // No image of the window's size could be made: the window's own pixels from now on.
        x11::End();
        state.stale = true;
        Send(canvas);
        return;
      }
    } else {
      for (std::size_t i = 0; i < sent; ++i) {
        state.rects[i] = EnlargeInto(surface, canvas, state.rects[i], factor);
      }
      if (sent > 0) {
        SDL_UpdateWindowSurfaceRects(state.window, state.rects.data(), static_cast<int>(sent));
      }
    }
  } else {
    if (state.stale) state.rects.assign(1, whole);
    if (state.rects.empty()) return;
    // Only the changed regions are uploaded; SDL's software renderer then sends the window whole.
    for (const SDL_Rect& r : state.rects) {
      SDL_UpdateTexture(state.texture, &r,
                        canvas.pixels.data() + static_cast<std::size_t>(r.y) * canvas.pitch + r.x,
                        canvas.pitch * static_cast<int>(sizeof(canvas.pixels[0])));
    }
    SDL_RenderCopy(state.renderer, state.texture, nullptr, nullptr);
    SDL_RenderPresent(state.renderer);
  }
  state.stale = false;
}

bool WindowOn(SDL_Window* window, SDL_SYSWM_TYPE subsystem, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == subsystem;
}

// The window's X connection, or nullptr when it is not on X.
void* XDisplayOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (WindowOn(window, SDL_SYSWM_X11, info)) return info.info.x11.display;
#else
  (void)window;
#endif
  return nullptr;
}

// On X the kit presents through a shared-memory image of its own where the server offers one.
void PresentOnX(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (WindowOn(window, SDL_SYSWM_X11, info))
    x11::Begin(info.info.x11.display, info.info.x11.window);
#else
  (void)window;
#endif
}

// On Wayland SDL 2 gives a window no pixels of its own, so the kit presents through
// shared-memory buffers of its own on the window's surface.
void PresentOnWayland(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  if (WindowOn(window, SDL_SYSWM_WAYLAND, info)) {
    wayland::Begin(info.info.wl.display, info.info.wl.surface);
  }
#else
  (void)window;
#endif
}

// The window's Wayland connection, or -1 when it is not on Wayland.
int WaylandFdOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  if (WindowOn(window, SDL_SYSWM_WAYLAND, info)) return wl_display_get_fd(info.info.wl.display);
#else
  (void)window;
#endif
  return -1;
}

}  // namespace kit::backend
