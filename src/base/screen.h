// What a screen gives the frame: one row of the table the frame, the keyboard cursor and the
// benchmarks walk in the frame's fixed order.
#pragma once

#include "base/places.h"
#include "base/record.h"

struct ScreenSteps {
  int screen;  // the `screen` value this row runs on
  // Handles the frame's click (clickButton, clickX, clickY) and clears it.
  void (*click)(GameState& state);
  // Draws the screen; changes nothing but its own animation's counter.
  void (*draw)(GameState& state, MosaicState& mosaic);
  // Lists the keyboard cursor's places; null for a screen that has none.
  void (*places)(const GameState& state, Places& places);
};
