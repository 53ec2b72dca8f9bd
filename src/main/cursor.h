// The keyboard cursor: a layer over the click log that walks each screen's places with the
// arrows and Tab and presses the one it stands on with Enter or Space.
#pragma once

#include "base/places.h"
#include "base/record.h"

// The current screen's places.
Places PlacesOf(const GameState& state);
// Where on `places` the cursor stands: its place, or the starting place when it was last moved
// on another screen or its place is gone.
int CursorIndex(const GameState& state, const Places& places);

// Takes the oldest key press, if one waits, before the frame reads its click: the first key shows
// the cursor where it stands, later ones move it or, with Enter or Space, log a left press at its
// place; Tab past the last place (Shift+Tab before the first) lets the keyboard leave the game
// where the kit has somewhere for it to go, and goes round where not. True when a key was taken.
bool TakeKey(GameState& state);
// After the frame has read its click: a press of the mouse hides the cursor.
void FollowClick(GameState& state);
// The cursor's frame over the finished frame, while it is shown.
void DrawCursor(const GameState& state);
// The screen in words, with where the cursor stands, to the kit (kit::Describe).
void TellWhatShows(const GameState& state);
