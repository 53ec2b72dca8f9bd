// The SDL backend's events, fed as SDL delivers them but without a display: what a press, a
// tap, a hidden or unfocused window and a failing wait do to the kit.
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
  std::uint8_t windowEvent;  // given when the wait does not fail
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
  *event = WindowEvent(answer.windowEvent);
  return 1;
}

namespace {

struct Press {
  int button, x, y;
  bool operator==(const Press& other) const {
    return std::tie(button, x, y) == std::tie(other.button, other.x, other.y);
  }
};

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
  ASSERT_EQ(kit::PumpMessages(), 0);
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
  PushMouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 5, 6);
  waitAnswers = {{false, SDL_WINDOWEVENT_FOCUS_GAINED}};
  ASSERT_EQ(kit::PumpMessages(), 0);
  EXPECT_EQ(Presses(), (std::vector<Press>{{1, 5, 6}}));
}

using SdlEventsDeathTest = SdlEvents;

// Closes the window while it is minimised; exits 0 when the kit then reports it closed, for
// good, after one wait.
void CloseInTheBackground() {
  SDL_Event minimised = WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  SDL_PushEvent(&minimised);
  waitAnswers.push_back({false, SDL_WINDOWEVENT_CLOSE});
  const int first = kit::PumpMessages();
  const int second = kit::PumpMessages();
  std::exit(first != 0 && second != 0 && waitedAt.size() == 1 ? 0 : 1);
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
  ASSERT_EQ(kit::PumpMessages(), 0);
  ASSERT_EQ(waitedAt.size(), static_cast<std::size_t>(kFailures + 1));
  for (int i = 1; i <= kFailures; ++i) {
    EXPECT_GE(waitedAt[i] - waitedAt[i - 1], kShortestPause) << "after failure " << i;
  }
}

}  // namespace
