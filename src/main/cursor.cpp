// The keyboard cursor: taking key presses, walking the screens' places, pressing and drawing.
#include "main/cursor.h"

#include <climits>
#include <cstdlib>

#include "kit/kit.h"
#include "main/screens.h"
#include "screens/description.h"

namespace {

// The frame is two one-pixel rings, white outside and black inside, so that one of them shows
// on any picture, light or dark, and on the complemented title as on the normal one.
constexpr int kFrameWidth = 2;

// The nearest place from `from` in the direction (dx, dy), within 45 degrees of it, counting
// distance across the direction twice; `from` itself when there is none. From a tile only tiles
// count, so the arrows stop at the board's edges.
int Nearest(const Places& places, int from, int dx, int dy) {
  const Place& here = places.place[from];
  int nearest = from;
  int nearestScore = INT_MAX;
  for (int i = 0; i < places.count; ++i) {
    const Place& there = places.place[i];
    if (i == from || (here.tile && !there.tile)) continue;
    const int along = (there.x - here.x) * dx + (there.y - here.y) * dy;
    const int across = std::abs((there.x - here.x) * dy - (there.y - here.y) * dx);
    if (along <= 0 || across > along) continue;
    const int score = along + 2 * across;
    if (score < nearestScore) {
      nearest = i;
      nearestScore = score;
    }
  }
  return nearest;
}

// Where a key takes the cursor from `at`, pressing at its place for Enter and Space.
int Act(const Places& places, int at, int key, bool shift) {
  switch (key) {
    case kit::kKeyUp:
      return Nearest(places, at, 0, -1);
    case kit::kKeyDown:
      return Nearest(places, at, 0, 1);
    case kit::kKeyLeft:
      return Nearest(places, at, -1, 0);
    case kit::kKeyRight:
      return Nearest(places, at, 1, 0);
    case kit::kKeyTab:
      return (at + (shift ? places.count - 1 : 1)) % places.count;
    case kit::kKeyEnter:
    case kit::kKeySpace:
      kit::PressFromKeys(places.place[at].x, places.place[at].y);
      return at;
  }
  return at;
}

}  // namespace

Places PlacesOf(const GameState& state) {
  Places places;
  for (const ScreenSteps* steps : Screens()) {
    if (steps->screen == state.screen && steps->places != nullptr) steps->places(state, places);
  }
  return places;
}

int CursorIndex(const GameState& state, const Places& places) {
  if (state.cursor.screen == state.screen) {
    for (int i = 0; i < places.count; ++i) {
      if (places.place[i].id == state.cursor.place) return i;
    }
  }
  return places.start;
}

bool TakeKey(GameState& state) {
  int key = 0;
  bool shift = false;
  if (kit::ReadKey(&key, &shift) != 0) return false;
  const Places places = PlacesOf(state);
  if (places.count == 0) return true;
  int at = CursorIndex(state, places);
  const int last = shift ? 0 : places.count - 1;
  if (state.cursor.away && key == kit::kKeyTab) {
    // The keyboard comes back from the page: Tab to the first place, Shift+Tab to the last.
    at = places.count - 1 - last;
  } else if (state.cursor.shown && key == kit::kKeyTab && at == last && kit::LetKeysLeave(shift)) {
    state.cursor = {false, state.screen, places.place[at].id, true};
    return true;
  } else if (state.cursor.shown) {
    at = Act(places, at, key, shift);
  }
  // A hidden cursor is only shown: no key acts on a place the player cannot see.
  state.cursor = {true, state.screen, places.place[at].id, false};
  return true;
}

void FollowClick(GameState& state) {
  if (kit::ClickFromKeys() == 0) state.cursor.shown = false;
}

void DrawCursor(const GameState& state) {
  if (!state.cursor.shown) return;
  const Places places = PlacesOf(state);
  if (places.count == 0) return;
  const Place& place = places.place[CursorIndex(state, places)];
  // Tiles abut, so a tile's frame lies inside its cell; any other place's lies just outside it
  // and leaves it whole.
  Box frame = place.area;
  if (!place.tile) {
    frame = {frame.x1 - kFrameWidth, frame.y1 - kFrameWidth, frame.x2 + kFrameWidth,
             frame.y2 + kFrameWidth};
  }
  kit::DrawBox(frame.x1, frame.y1, frame.x2, frame.y2, kit::ColourOf(255, 255, 255), false);
  kit::DrawBox(frame.x1 + 1, frame.y1 + 1, frame.x2 - 1, frame.y2 - 1, kit::ColourOf(0, 0, 0),
               false);
}

void TellWhatShows(const GameState& state) {
  int place = kHiddenCursor;
  if (state.cursor.shown) {
    const Places places = PlacesOf(state);
    if (places.count > 0) place = places.place[CursorIndex(state, places)].id;
  }
  kit::Describe(DescribeScreen(state, place).c_str());
}
