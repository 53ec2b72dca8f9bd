// How large a window shows the game on a dense display: a whole factor, so that every game
// pixel is a sharp block of screen pixels, and presses are mapped back to game pixels.
#pragma once

namespace kit {

// The density at which one game pixel is one screen pixel (a 100 % desktop).
inline constexpr int kBaseDpi = 96;

// The largest whole factor the density asks for (2 at 192 dots per inch, a 200 % desktop)
// whose window, a client area of width × height times the factor plus a frame of
// frameWidth × frameHeight, fits the usable area; at least 1.
constexpr int WholeScale(int dpi, int usableWidth, int usableHeight, int width, int height,
                         int frameWidth, int frameHeight) {
  int scale = dpi / kBaseDpi;
  while (scale > 1 && (width * scale + frameWidth > usableWidth ||
                       height * scale + frameHeight > usableHeight)) {
    --scale;
  }
  return scale < 1 ? 1 : scale;
}

// The game pixel under a press at window pixel `position`: the whole block is that pixel.
constexpr int GamePixel(int position, int scale) {
  return position >= 0 ? position / scale : -((-position + scale - 1) / scale);
}

}  // namespace kit
