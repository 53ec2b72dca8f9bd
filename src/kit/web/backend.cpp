// The browser backend: frames run from the page's animation-frame callbacks at the game's pace,
// none at rest or in a hidden page, and only the changed regions go to the canvas.
#include "backend.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "folder_lock.h"
#include "pace.h"

// The page's side (backend.js).
extern "C" {
int quillmoss_web_open(int width, int height);
void quillmoss_web_close();
void quillmoss_web_present(const void* rgba, int x, int y, int width, int height);
void quillmoss_web_ended(int status);
int quillmoss_web_leave(int backwards);
}

// The screen in words, into the page's element that a screen reader reads out as it changes
// (#quillmoss-screen, where the page has one): a paragraph a line, and only the lines that
// changed are written, so that only those are read out.
EM_JS(void, quillmoss_web_describe, (const char* words), {
  var place = document.getElementById('quillmoss-screen');
  if (!place) return;
  var lines = UTF8ToString(words).split('\n');
  while (place.children.length > lines.length) place.removeChild(place.lastChild);
  for (var i = 0; i < lines.length; ++i) {
    var line = place.children[i];
    if (!line) line = place.appendChild(document.createElement('p'));
    if (line.textContent != lines[i]) line.textContent = lines[i];
  }
});

namespace kit {
namespace {

constexpr double kNanosPerMilli = 1e6;

// The page's key codes of the keys the game reads.
constexpr int kDomTab = 9;
constexpr int kDomEnter = 13;
constexpr int kDomEscape = 27;
constexpr int kDomSpace = 32;
constexpr int kDomLeft = 37;
constexpr int kDomUp = 38;
constexpr int kDomRight = 39;
constexpr int kDomDown = 40;

struct Web {
  bool open = false;
  Game game;
  bool running = false;    // between start and the frame that quit
  bool scheduled = false;  // an animation-frame callback is asked for
  bool moving = false;     // the last frame was not at rest: the next follows at the pace
  bool hidden = false;
  bool escape = false;
  Pace pace;
  long frames = 0;                  // run since the start
  std::vector<std::uint32_t> rgba;  // one region's pixels as the canvas takes them
};

Web& State() {
  static Web state;
  return state;
}

std::int64_t Now() {
  return static_cast<std::int64_t>(emscripten_get_now() * kNanosPerMilli);
}

EM_BOOL OnAnimationFrame(double time, void*);

void Schedule() {
  Web& state = State();
  if (state.scheduled || state.hidden || !state.running) return;
  state.scheduled = true;
  emscripten_request_animation_frame(OnAnimationFrame, nullptr);
}

// Something arrived: the frames go on from now, at once when the game was at rest.
void Wake() {
  Web& state = State();
  if (!state.running) return;
  if (!state.moving && !state.scheduled) RestartPace(state.pace, Now());
  Schedule();
}

void Finish() {
  Web& state = State();
  state.running = false;
  const int status = state.game.finish(state.game.data);
  quillmoss_web_ended(status);
}

EM_BOOL OnAnimationFrame(double time, void*) {
  Web& state = State();
  state.scheduled = false;
  if (!state.running || state.hidden) return EM_FALSE;
  const std::int64_t now = static_cast<std::int64_t>(time * kNanosPerMilli);
  for (int due = FramesDue(state.pace, now); due > 0; --due) {
    const FrameEnd end = state.game.frame(state.game.data);
    ++state.frames;
    if (end == FrameEnd::kQuit) {
      Finish();
      return EM_FALSE;
    }
    state.moving = end == FrameEnd::kMoving;
    if (!state.moving) return EM_FALSE;  // at rest: nothing until input
  }
  Schedule();
  return EM_FALSE;
}

int GameKey(int domKey) {
  switch (domKey) {
    case kDomTab:
      return kKeyTab;
    case kDomEnter:
      return kKeyEnter;
    case kDomSpace:
      return kKeySpace;
    case kDomLeft:
      return kKeyLeft;
    case kDomUp:
      return kKeyUp;
    case kDomRight:
      return kKeyRight;
    case kDomDown:
      return kKeyDown;
    default:
      return 0;
  }
}

}  // namespace

namespace backend {

int Open(int width, int height, int framesPerSecond) {
  Web& state = State();
  // The page holds the Web Locks API's lock before the program starts; without it another tab
  // plays and keeps the save.
  if (!LockAgainstASecondCopy()) {
    std::fprintf(stderr, "quillmoss: the game is open in another tab\n");
    return -1;
  }
  if (quillmoss_web_open(width, height) != 0) {
    std::fprintf(stderr, "quillmoss: the page has no canvas for the game\n");
    return -1;
  }
  state.open = true;
  state.escape = false;
  state.pace = MakePace(framesPerSecond, Now());
  return 0;
}

void Close() {
  Web& state = State();
  if (!state.open) return;
  state.open = false;
  state.escape = false;
  quillmoss_web_close();
  UnlockWorkingFolder();
}

// The page hands its events over as they come (see the exported functions below).
int Pump() {
  return 0;
}

bool EscapeHeld() {
  return State().escape;
}

void Present(const Canvas& canvas, const Rect* changed, int count) {
  Web& state = State();
  for (int i = 0; i < count; ++i) {
    const Rect area = Meet(changed[i], {0, 0, canvas.width, canvas.height});
    if (area.Empty()) continue;
    const int width = area.x2 - area.x1;
    const int height = area.y2 - area.y1;
    state.rgba.resize(static_cast<std::size_t>(width) * height);
    std::uint32_t* out = state.rgba.data();
    for (int y = area.y1; y < area.y2; ++y) {
      const std::uint32_t* row = canvas.pixels.data() + static_cast<std::size_t>(y) * canvas.pitch;
      for (int x = area.x1; x < area.x2; ++x) {
        // 0x00RRGGBB to the bytes R, G, B, A in memory (the page's ImageData order).
        const std::uint32_t pixel = row[x];
        *out++ = 0xFF000000u | (pixel & 0xFFu) << 16 | (pixel & 0xFF00u) | (pixel >> 16 & 0xFFu);
      }
    }
    quillmoss_web_present(state.rgba.data(), area.x1, area.y1, width, height);
  }
}

void Describe(const char* words) {
  quillmoss_web_describe(words);
}

bool LetKeysLeave(bool backwards) {
  return quillmoss_web_leave(backwards ? 1 : 0) != 0;
}

// The page runs the frames: Run starts the game and returns, and the callbacks do the rest.
int Run(const Game& game) {
  Web& state = State();
  state.game = game;
  const int status = game.start(game.data);
  if (status != 0) {
    quillmoss_web_ended(status);
    return status;
  }
  state.running = true;
  state.moving = true;
  state.frames = 0;
  RestartPace(state.pace, Now());
  // The first frame shows at once rather than at the display's next refresh; the others follow
  // from the callbacks.
  OnAnimationFrame(emscripten_get_now(), nullptr);
  return 0;
}

}  // namespace backend
}  // namespace kit

// What the page calls as its events arrive.
extern "C" {

EMSCRIPTEN_KEEPALIVE void quillmoss_web_press(int button, int x, int y) {
  kit::LogPress(button, x, y);
  kit::Wake();
}

// A key going down (or coming again while held: `repeat`) or up; true for the keys the game
// reads, whose own effect on the page is then stopped.
EMSCRIPTEN_KEEPALIVE int quillmoss_web_key(int domKey, int down, int shift, int repeat) {
  kit::Web& state = kit::State();
  if (domKey == kit::kDomEscape) {
    state.escape = down != 0;
    if (down != 0) {
      kit::LogEscapePress();  // seen even when the key is up again before the next frame
      kit::Wake();
    }
    return 1;
  }
  const int key = kit::GameKey(domKey);
  if (key == 0) return 0;
  if (down != 0) {
    kit::LogKey(key, shift != 0, repeat != 0);
    kit::Wake();
  }
  return 1;
}

// The page lost its focus: no key is held any longer.
EMSCRIPTEN_KEEPALIVE void quillmoss_web_blur() {
  kit::State().escape = false;
}

// Hidden, the game stands still; shown again, it goes on where it stood (the page shows the
// last frame again itself).
EMSCRIPTEN_KEEPALIVE void quillmoss_web_visible(int visible) {
  kit::Web& state = kit::State();
  state.hidden = visible == 0;
  if (state.hidden || !state.running) return;
  if (state.moving) {
    kit::RestartPace(state.pace, kit::Now());
    kit::Schedule();
  }
}

// How many frames have run since the start: for the page's tests and figures.
EMSCRIPTEN_KEEPALIVE double quillmoss_web_frames() {
  return static_cast<double>(kit::State().frames);
}

}  // extern "C"
