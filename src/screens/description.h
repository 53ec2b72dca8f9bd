// The screen in words, for a player who cannot see it: every word of it is in description.cpp.
#pragma once

#include <string>

#include "base/record.h"

// The place a hidden keyboard cursor stands on: none.
inline constexpr int kHiddenCursor = -1;

// The lines of a description, each in its own slot so that a line that did not change stays
// where it was (a screen reader then reads out only the lines that changed); a slot with nothing
// to say is an empty line.
enum DescriptionLine : int {
  kScreenLine,    // the screen, and on the play screen the stage and the stars left
  kPressLine,     // what the last press on the board did
  kCursorLine,    // where the keyboard cursor stands, and on what
  kFirstRowLine,  // the board's faces row by row from the top, one line a row
};

// What the screen of `state` shows, a line a slot, apart by '\n'. `place` is the place the
// keyboard cursor stands on (the screen's own number for it), or kHiddenCursor.
std::string DescribeScreen(const GameState& state, int place);

// Whether two states are told in the same words: false when a field the words come from
// differs. The flip's and the mosaic's frames are not among them.
bool DescribedAlike(const GameState& a, const GameState& b);
