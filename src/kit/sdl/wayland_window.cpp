// A window SDL makes on Wayland without OpenGL, whatever the SDL 2 it runs on.
//
// SDL before 2.30.0 makes every Wayland window an OpenGL one unless it is made for Vulkan, and
// loading EGL maps a GPU driver (on a machine without a GPU, Mesa's llvmpipe: some 100 MB, which
// RealWindow.GameOnWaylandMapsNoOpenGLAndPlaysAsOnX finds mapped without what follows). The kit
// presents through shared-memory buffers of its own (wayland_present.cpp) and needs neither, so
// on such an SDL it makes its window for Vulkan, with the stand-in for the loader the kit carries
// inside (vulkan_stand_in.cpp) loaded as SDL's Vulkan library. No Vulkan instance is ever made.
// Which SDL runs is asked when the window is made: the program built against one SDL runs on
// whichever the system has.
#include "wayland_window.h"

#include <SDL_vulkan.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace kit::wayland {
namespace {

int standInFile = -1;  // the stand-in for the Vulkan loader, while SDL loads it

}  // namespace

bool MakesEveryWindowOpenGL(const SDL_version& running) {
  return SDL_VERSIONNUM(running.major, running.minor, running.patch) < SDL_VERSIONNUM(2, 30, 0);
}

extern const unsigned char kVulkanStandIn[];
extern const std::size_t kVulkanStandInSize;

Uint32 WithoutOpenGL() {
  WindowMade();
  SDL_version running;
  SDL_GetVersion(&running);
  if (!MakesEveryWindowOpenGL(running)) return 0;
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

}  // namespace kit::wayland
