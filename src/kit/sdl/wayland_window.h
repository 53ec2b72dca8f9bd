// A window SDL makes on Wayland without OpenGL, whatever the SDL 2 it runs on.
#pragma once

#include <SDL_version.h>
#include <SDL_video.h>

namespace kit::wayland {

// Whether that SDL makes every Wayland window an OpenGL (EGL) one unless it is made for Vulkan,
// loading EGL and a GPU driver for it: every SDL 2 before 2.30.0 does. (SDL 2.30.0 makes one
// only when asked, or when a renderer that draws with OpenGL is made for the window.)
bool MakesEveryWindowOpenGL(const SDL_version& running);

// Readies the next window SDL makes on Wayland to be made without OpenGL: where the SDL running
// makes every window an OpenGL one, by loading the stand-in for the Vulkan loader
// (vulkan_stand_in.cpp) as its Vulkan library. The window flags to make it with: 0 where SDL
// needs none of that, or where it cannot be done.
Uint32 WithoutOpenGL();
// Lets go of what that took, once the window is made (or could not be).
void WindowMade();

}  // namespace kit::wayland
