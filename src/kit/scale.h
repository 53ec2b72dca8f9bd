// Whole-factor enlargement of the window on high-density desktops, and presses mapped back.
#pragma once

#include <cstdint>

namespace kit {

// The density at which one game pixel is one screen pixel (a 100 % desktop).
inline constexpr int kBaseDpi = 96;

// The largest desktop scale taken: larger values are treated as mistakes, not as screens.
inline constexpr int kMaxDesktopScale = 8;

// The scale a desktop asks for, as a whole factor of at least 1: GDK_SCALE when it holds a whole
// number (it overrides the resources, as it does for GTK), else Xft.dpi from the X resource
// string divided by 96 and rounded down, else 1. Either argument may be null.
int DesktopScale(const char* gdkScale, const char* xResources);

// The largest factor up to `desktopScale` at which a width×height picture fits the usable area;
// 1 when none does.
int ChooseScale(int desktopScale, int width, int height, int usableWidth, int usableHeight);

// The game pixel under a window pixel, when each game pixel is a factor×factor block.
int ToGamePixel(int windowCoordinate, int factor);

// Copies width×height pixels, each becoming a factor×factor block at `to`: for a window that
// takes its pixels straight from the kit. Pitches count pixels.
void CopyEnlarged(const std::uint32_t* from, int fromPitch, std::uint32_t* to, int toPitch,
                  int width, int height, int factor);

}  // namespace kit
