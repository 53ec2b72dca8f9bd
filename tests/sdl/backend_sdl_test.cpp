// The SDL backend's events, fed as SDL delivers them but without a display: what a press, a
// tap, a hidden or unfocused window, a failing wait and the pointer's moves do to the kit's loop.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <tuple>
#include <vector>

#include "kit/kit.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the kit's next waits for an event are answered with: an event, or a failure.
struct WaitAnswer {
  bool fails;
  std::uint8_t windowEvent;  // given when the wait does not fail and there is no `event`
  SDL_Event event{};         // given instead when its type is not 0
};
std::deque<WaitAnswer> waitAnswers;
std::vector<Clock::time_point> waitedAt;

SDL_Event WindowEvent(std::uint8_t what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  event.window.windowID = 1;
  return event;
}

}  // namespace

// The kit waits for events in the background through SDL_WaitEvent; this one answers from the
// test's script, so a test sees when the kit waits and can make a wait fail.
extern "C" int SDL_WaitEvent(SDL_Event* event) {
  waitedAt.push_back(Clock::now());
  if (waitAnswers.empty()) {
    ADD_FAILURE() << "the kit waits for more events than the test expects";
    *event = WindowEvent(SDL_WINDOWEVENT_CLOSE);
    return 1;
  }
  const WaitAnswer answer = waitAnswers.front();
  waitAnswers.pop_front();
  if (answer.fails) {
    SDL_SetError("the wait failed");
    return 0;
  }
  *event = answer.event.type != 0 ? answer.event : WindowEvent(answer.windowEvent);
  return 1;
}

namespace {

struct Press {
  int button, x, y;
  bool operator==(const Press& other) const {
    return std::tie(button, x, y) == std::tie(other.button, other.x, other.y);
  }
};

// A game for the kit's loop that only pumps the messages and takes the clicks: at rest or moving
// for its first `frames` frames as told, then it quits (or at once when the pump says so).
struct PumpingGame {
  kit::FrameEnd each = kit::FrameEnd::kMoving;
  int frames = 1;
  int ran = 0;
  std::vector<int> pumps;    // what each frame's pump gave
  std::vector<Press> taken;  // the presses the frames took, with the frame that took each
  std::vector<int> takenIn;
};

kit::FrameEnd PumpOnce(void* data) {
  PumpingGame& game = *static_cast<PumpingGame*>(data);
  ++game.ran;
  game.pumps.push_back(kit::PumpMessages());
  Press press{};
  while (kit::ReadClick(&press.button, &press.x, &press.y) == 0) {
    game.taken.push_back(press);
    game.takenIn.push_back(game.ran);
  }
  if (game.pumps.back() != 0 || game.ran > game.frames) return kit::FrameEnd::kQuit;
  return game.each;
}

int RunPumpingGame(PumpingGame& game) {
  kit::Game run;
  run.data = &game;
  run.start = [](void*) { return 0; };
  run.frame = PumpOnce;
  run.finish = [](void*) { return 0; };
  return kit::Run(run);
}

class SdlEvents : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    waitAnswers.clear();
    waitedAt.clear();
    // Any window state an earlier test left behind is let go: the window is shown and focused.
    Push(WindowEvent(SDL_WINDOWEVENT_SHOWN));
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    ASSERT_EQ(kit::PumpMessages(), 0);
    Presses();
  }
  void TearDown() override { SDL_Quit(); }

  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  static void PushMouse(Uint32 type, Uint32 which, Uint8 button, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.which = which;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    Push(event);
  }

  static void PushFinger(Uint32 type, SDL_TouchID touch, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = touch;
    event.tfinger.fingerId = 0;
    event.tfinger.x = x;
    event.tfinger.y = y;
    event.tfinger.pressure = 1.0f;
    Push(event);
  }

  static void PushKey(Uint32 type, SDL_Scancode code, Uint16 mod, bool repeat) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    event.key.keysym.mod = mod;
    Push(event);
  }

  // Everything in the click log, oldest first, which it empties.
  static std::vector<Press> Presses() {
    std::vector<Press> presses;
    Press press{};
    while (kit::ReadClick(&press.button, &press.x, &press.y) == 0) presses.push_back(press);
    return presses;
  }
};

TEST_F(SdlEvents, MouseButtonsAreLoggedAsTheKitsButtonCodesAndOthersAreNot) {
  PushMouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 10, 20);
  PushMouse(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, 10, 20);
  PushMouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_RIGHT, 30, 40);
  PushMouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_MIDDLE, 799, 599);
  PushMouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_X1, 50, 60);
  ASSERT_EQ(kit::PumpMessages(), 0);
  EXPECT_EQ(Presses(), (std::vector<Press>{{1, 10, 20}, {2, 30, 40}, {4, 799, 599}}));
}

// A tap reaches the kit as SDL delivers it: the finger's own events, with a left press and
// release at the tap's position in between.
TEST_F(SdlEvents, ATapIsOneLeftPressAtItsPosition) {
  PushFinger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  PushMouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 400, 150);
  PushFinger(SDL_FINGERUP, 7, 0.5f, 0.25f);
  PushMouse(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 400, 150);
  ASSERT_EQ(kit::PumpMessages(), 0);
  EXPECT_EQ(Presses(), (std::vector<Press>{{1, 400, 150}}));
}

TEST_F(SdlEvents, TwoTapsAndAClickAreThreePressesInTheirOrder) {
  PushFinger(SDL_FINGERDOWN, 7, 0.1f, 0.1f);
  PushMouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 80, 60);
  PushFinger(SDL_FINGERUP, 7, 0.1f, 0.1f);
  PushMouse(SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 80, 60);
  PushMouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 300, 200);
  PushFinger(SDL_FINGERDOWN, 7, 0.9f, 0.9f);
  PushMouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 720, 540);
  ASSERT_EQ(kit::PumpMessages(), 0);
  EXPECT_EQ(Presses(), (std::vector<Press>{{1, 80, 60}, {1, 300, 200}, {1, 720, 540}}));
}

struct Key {
  int key;
  bool shift;
  bool operator==(const Key& other) const {
    return std::tie(key, shift) == std::tie(other.key, other.shift);
  }
};

// Everything in the key log, oldest first, which it empties.
std::vector<Key> Keys() {
  std::vector<Key> keys;
  Key key{};
  while (kit::ReadKey(&key.key, &key.shift) == 0) keys.push_back(key);
  return keys;
}

// Presses of the game's keys are logged, either Enter, with either Shift; a held key's repeats
// are logged for the arrows and Tab, never for Enter and Space; releases and other keys are not.
TEST_F(SdlEvents, KeyPressesAreLoggedAsTheKitsKeys) {
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, KMOD_NONE, false);
  PushKey(SDL_KEYUP, SDL_SCANCODE_RIGHT, KMOD_NONE, false);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_DOWN, KMOD_NONE, false);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_DOWN, KMOD_NONE, true);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_LEFT, KMOD_NUM, true);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_UP, KMOD_NONE, false);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_TAB, KMOD_LSHIFT, false);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_TAB, KMOD_RSHIFT, true);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_NONE, false);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_NONE, true);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_NONE, false);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE, KMOD_LSHIFT, false);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE, KMOD_LSHIFT, true);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_NONE, false);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_8, KMOD_NONE, false);
  ASSERT_EQ(kit::PumpMessages(), 0);
  EXPECT_EQ(Keys(), (std::vector<Key>{{kit::kKeyRight, false},
                                      {kit::kKeyDown, false},
                                      {kit::kKeyDown, false},
                                      {kit::kKeyLeft, false},
                                      {kit::kKeyUp, false},
                                      {kit::kKeyTab, true},
                                      {kit::kKeyTab, true},
                                      {kit::kKeyEnter, false},
                                      {kit::kKeyEnter, false},
                                      {kit::kKeySpace, true}}));
  EXPECT_TRUE(Presses().empty()) << "a key is no click";
}

// Escape's press and release in one batch of events, as a quick tap, a remote desktop or an
// on-screen keyboard makes them: SDL's keyboard state has it up again by the time the frame
// looks, and still the key test sees the press, once.
struct KeyMove {
  Uint32 type;  // SDL_KEYDOWN or SDL_KEYUP
  SDL_Scancode code;
  bool repeat;  // a press the system repeats while the key is held
};

struct EscapeEvents {
  const char* what;
  std::vector<KeyMove> moves;
  int seen;  // what the key test of Escape gives after them
};

class EscapeInOneBatch : public SdlEvents, public testing::WithParamInterface<EscapeEvents> {};

TEST_P(EscapeInOneBatch, IsSeenByTheNextKeyTestAlone) {
  for (const KeyMove& move : GetParam().moves)
    PushKey(move.type, move.code, KMOD_NONE, move.repeat);
  ASSERT_EQ(kit::PumpMessages(), 0);
  EXPECT_EQ(kit::KeyHeld(kit::kEscapeKey), GetParam().seen);
  ASSERT_EQ(kit::PumpMessages(), 0);
  EXPECT_EQ(kit::KeyHeld(kit::kEscapeKey), 0) << "one press, seen twice";
}

constexpr KeyMove kEscapeDown{SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, false};
constexpr KeyMove kEscapeUp{SDL_KEYUP, SDL_SCANCODE_ESCAPE, false};

INSTANTIATE_TEST_SUITE_P(
    Batches, EscapeInOneBatch,
    testing::Values(
        EscapeEvents{"pressed and let go", {kEscapeDown, kEscapeUp}, 1},
        EscapeEvents{"held, repeated and let go",
                     {kEscapeDown, {SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, true}, kEscapeUp},
                     1},
        EscapeEvents{"tapped twice", {kEscapeDown, kEscapeUp, kEscapeDown, kEscapeUp}, 1},
        EscapeEvents{"let go only", {kEscapeUp}, 0},
        EscapeEvents{"another key tapped",
                     {{SDL_KEYDOWN, SDL_SCANCODE_Q, false}, {SDL_KEYUP, SDL_SCANCODE_Q, false}},
                     0}),
    [](const testing::TestParamInfo<EscapeEvents>& info) {
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

// A game that ends on Escape as the game does; Escape's press and release arrive together just
// after its first frame's key test, and the frames run at rest or moving.
struct EscapingGame {
  kit::FrameEnd each;
  int ran = 0;
};

kit::FrameEnd EndOnEscape(void* data) {
  EscapingGame& game = *static_cast<EscapingGame*>(data);
  ++game.ran;
  if (kit::PumpMessages() != 0 || kit::KeyHeld(kit::kEscapeKey) != 0) return kit::FrameEnd::kQuit;
  if (game.ran == 1) {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event{};
      event.type = type;
      event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
      SDL_PushEvent(&event);
    }
  }
  // A kit that missed the tap is stopped here all the same.
  return game.ran >= 5 ? kit::FrameEnd::kQuit : game.each;
}

class EscapeBetweenFrames : public SdlEvents, public testing::WithParamInterface<kit::FrameEnd> {};

TEST_P(EscapeBetweenFrames, EndsTheRunAtTheNextFrame) {
  EscapingGame game{GetParam()};
  kit::Game run;
  run.data = &game;
  run.start = [](void*) { return 0; };
  run.frame = EndOnEscape;
  run.finish = [](void*) { return 0; };
  ASSERT_EQ(kit::Run(run), 0);
  EXPECT_EQ(game.ran, 2);
  EXPECT_TRUE(waitedAt.empty()) << "the tap must wake the resting game without a wait";
}

INSTANTIATE_TEST_SUITE_P(Frames, EscapeBetweenFrames,
                         testing::Values(kit::FrameEnd::kAtRest, kit::FrameEnd::kMoving),
                         [](const testing::TestParamInfo<kit::FrameEnd>& info) {
                           return info.param == kit::FrameEnd::kAtRest ? "AtRest" : "Moving";
                         });

// Whether the kit stands still after the window goes through these events: it then waits for
// the window system, and here the wait answers with the focus coming back.
struct WindowCase {
  const char* what;
  std::vector<std::uint8_t> events;
  bool standsStill;
};

class WindowStates : public SdlEvents, public testing::WithParamInterface<WindowCase> {};

TEST_P(WindowStates, TheGameStandsStillOnlyWhileTheWindowIsHiddenOrUnfocused) {
  for (std::uint8_t event : GetParam().events) Push(WindowEvent(event));
  waitAnswers = {{false, SDL_WINDOWEVENT_SHOWN}, {false, SDL_WINDOWEVENT_FOCUS_GAINED}};
  PumpingGame game;
  ASSERT_EQ(RunPumpingGame(game), 0);
  EXPECT_EQ(game.ran, 2) << "the frame after the window's events must still run";
  EXPECT_EQ(!waitedAt.empty(), GetParam().standsStill);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, WindowStates,
    testing::Values(WindowCase{"shown and focused", {}, false},
                    WindowCase{"focus lost", {SDL_WINDOWEVENT_FOCUS_LOST}, true},
                    WindowCase{"minimised", {SDL_WINDOWEVENT_MINIMIZED}, true},
                    WindowCase{"hidden", {SDL_WINDOWEVENT_HIDDEN}, true},
                    WindowCase{"hidden, then shown with its focus",
                               {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
                               false},
                    WindowCase{"minimised, then restored with its focus",
                               {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                               false},
                    WindowCase{
                        "focus lost, then shown without it",
                        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN},
                        true},
                    WindowCase{"focus lost, then restored without it",
                               {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED,
                                SDL_WINDOWEVENT_RESTORED},
                               true},
                    WindowCase{"focus lost and gained again",
                               {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
                               false}),
    [](const testing::TestParamInfo<WindowCase>& info) {
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

TEST_F(SdlEvents, PressesWhileStandingStillAreKeptForLater) {
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.state = SDL_PRESSED;
  press.button.x = 5;
  press.button.y = 6;
  waitAnswers = {{false, 0, press}, {false, SDL_WINDOWEVENT_FOCUS_GAINED}};
  PumpingGame game;
  ASSERT_EQ(RunPumpingGame(game), 0);
  EXPECT_EQ(game.taken, (std::vector<Press>{{1, 5, 6}}));
  EXPECT_EQ(game.takenIn, std::vector<int>{2}) << "taken by the frame after the wait";
}

// The loop's look at the window system just before a frame stands for that frame's own pump,
// and for that one alone: a pump after the loop has ended takes what arrived since.
TEST_F(SdlEvents, APumpAfterTheLoopTakesWhatArrivedSince) {
  PumpingGame game;
  ASSERT_EQ(RunPumpingGame(game), 0);
  ASSERT_EQ(game.ran, 2);
  PushMouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 10, 20);
  ASSERT_EQ(kit::PumpMessages(), 0);
  EXPECT_EQ(Presses(), (std::vector<Press>{{1, 10, 20}}));
}

SDL_Event Motion(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

SDL_Event Button(Uint32 type, Uint8 button) {
  SDL_Event event{};
  event.type = type;
  event.button.button = button;
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = 100;
  event.button.y = 200;
  return event;
}

SDL_Event KeyEvent(Uint32 type, SDL_Scancode code) {
  SDL_Event event{};
  event.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = code;
  return event;
}

// At rest the game sleeps through what it does not act on: a hundred moves of the pointer, the
// pointer coming and going, the window moved, a release, a key it has no use for. The press
// that follows runs the next frame, which takes it.
TEST_F(SdlEvents, AtRestOnlyWhatTheGameActsOnRunsAFrame) {
  constexpr int kMoves = 100;
  for (int i = 0; i < kMoves; ++i) waitAnswers.push_back({false, 0, Motion(300 + i, 300)});
  for (const std::uint8_t what :
       {SDL_WINDOWEVENT_ENTER, SDL_WINDOWEVENT_LEAVE, SDL_WINDOWEVENT_MOVED}) {
    waitAnswers.push_back({false, what});
  }
  waitAnswers.push_back({false, 0, Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)});
  waitAnswers.push_back({false, 0, KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A)});
  waitAnswers.push_back({false, 0, KeyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE)});
  waitAnswers.push_back({false, 0, Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)});
  PumpingGame game;
  game.each = kit::FrameEnd::kAtRest;
  ASSERT_EQ(RunPumpingGame(game), 0);
  EXPECT_EQ(game.ran, 2) << "one frame at rest, then the one the press woke";
  EXPECT_EQ(waitedAt.size(), static_cast<std::size_t>(kMoves + 7));
  EXPECT_EQ(game.taken, (std::vector<Press>{{1, 100, 200}}));
  EXPECT_TRUE(waitAnswers.empty());
}

struct WakeCase {
  const char* what;
  SDL_Event event;
};

class WhatWakes : public SdlEvents, public testing::WithParamInterface<WakeCase> {};

// Each of these, arriving at rest, runs the next frame after that one wait.
TEST_P(WhatWakes, TheGameAtRest) {
  waitAnswers = {{false, 0, GetParam().event}};
  PumpingGame game;
  game.each = kit::FrameEnd::kAtRest;
  ASSERT_EQ(RunPumpingGame(game), 0);
  EXPECT_EQ(game.ran, 2);
  EXPECT_EQ(waitedAt.size(), 1u);
}

SDL_Event OfWindow(std::uint8_t what) {
  return WindowEvent(what);
}

SDL_Event Quit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  return event;
}

INSTANTIATE_TEST_SUITE_P(
    Events, WhatWakes,
    testing::Values(WakeCase{"left press", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)},
                    WakeCase{"right press", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT)},
                    WakeCase{"middle press", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE)},
                    WakeCase{"an arrow", KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RIGHT)},
                    WakeCase{"Enter", KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN)},
                    WakeCase{"Escape", KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE)},
                    WakeCase{"window uncovered", OfWindow(SDL_WINDOWEVENT_EXPOSED)},
                    WakeCase{"window resized", OfWindow(SDL_WINDOWEVENT_SIZE_CHANGED)},
                    WakeCase{"window closed", OfWindow(SDL_WINDOWEVENT_CLOSE)},
                    WakeCase{"quit", Quit()}),
    [](const testing::TestParamInfo<WakeCase>& info) {
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

using SdlEventsDeathTest = SdlEvents;

// Closes the window while it is minimised; exits 0 when the kit then reports it closed, for
// good, after one wait.
void CloseInTheBackground() {
  SDL_Event minimised = WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  SDL_PushEvent(&minimised);
  waitAnswers.push_back({false, SDL_WINDOWEVENT_CLOSE});
  PumpingGame game;
  game.frames = 5;
  const int status = RunPumpingGame(game);
  const bool quitOnce = game.pumps == std::vector<int>{0, 1};
  std::exit(status == 0 && quitOnce && kit::PumpMessages() != 0 && waitedAt.size() == 1 ? 0 : 1);
}

// In a process of its own, since a closed window stays closed.
TEST_F(SdlEventsDeathTest, ClosingTheWindowInTheBackgroundEndsTheWait) {
  EXPECT_EXIT(CloseInTheBackground(), testing::ExitedWithCode(0), "");
}

// A wait that fails is tried again, but not at once: a failure that lasts must not turn the
// background wait into a loop that keeps a core busy.
TEST_F(SdlEvents, AFailedWaitIsTriedAgainOnlyAfterAPause) {
  constexpr int kFailures = 3;
  constexpr auto kShortestPause = std::chrono::milliseconds(20);
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  for (int i = 0; i < kFailures; ++i) waitAnswers.push_back({true, 0});
  waitAnswers.push_back({false, SDL_WINDOWEVENT_FOCUS_GAINED});
  PumpingGame game;
  ASSERT_EQ(RunPumpingGame(game), 0);
  ASSERT_EQ(waitedAt.size(), static_cast<std::size_t>(kFailures + 1));
  for (int i = 1; i <= kFailures; ++i) {
    EXPECT_GE(waitedAt[i] - waitedAt[i - 1], kShortestPause) << "after failure " << i;
  }
}

}  // namespace
