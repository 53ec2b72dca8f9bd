// The places of a screen that the keyboard cursor can stand on, as each screen lists them.
#pragma once

#include "base/geometry.h"
#include "base/record.h"

// The board's tiles and the three places beside it.
inline constexpr int kMaxPlaces = kMaxBoardSize * kMaxBoardSize + 3;

// A place of a screen the cursor can stand on.
struct Place {
  int id;     // the screen's own number for it, the same from frame to frame
  int x, y;   // where Enter or Space presses: a point of the place's click region
  Box area;   // what the cursor's frame goes round
  bool tile;  // a tile of the board: arrows from it stop at the board's edges
};

// A screen's places in reading order, which Tab follows.
struct Places {
  Place place[kMaxPlaces];
  int count = 0;
  int start = 0;  // the place the cursor starts on: the one a player most likely wants first

  void Add(int id, int x, int y, Box area, bool tile = false) {
    if (count < kMaxPlaces) place[count++] = {id, x, y, area, tile};
  }
  // A place pressed at the centre of its area.
  void Add(int id, Box area, bool tile = false) {
    Add(id, (area.x1 + area.x2) / 2, (area.y1 + area.y2) / 2, area, tile);
  }
};

// What an image drawn with DrawRotated at (x, y), unturned, by `scale` covers; a missing image
// covers only the point.
Box ImageArea(int image, double x, double y, double scale);
