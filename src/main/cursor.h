// The keyboard cursor: a layer over the click log that walks each screen's places with the
// arrows and Tab and presses the one it stands on with Enter or Space.
#pragma once

#include "main/game.h"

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

// The current screen's places.
Places PlacesOf(const GameState& state);
// Where on `places` the cursor stands: its place, or the starting place when it was last moved
// on another screen or its place is gone.
int CursorIndex(const GameState& state, const Places& places);

// Takes the oldest key press, if one waits, before the frame reads its click: the first key shows
// the cursor where it stands, later ones move it or, with Enter or Space, log a left press at its
// place. True when a key was taken.
bool TakeKey(GameState& state);
// After the frame has read its click: a press of the mouse hides the cursor.
void FollowClick(GameState& state);
// The cursor's frame over the finished frame, while it is shown.
void DrawCursor(const GameState& state);
