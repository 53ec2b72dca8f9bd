// The loop at rest: when it may sleep until input, and that sleeping changes no frame the player
// sees after input arrives.
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <vector>

#include "harness.h"
#include "puzzle/board.h"

namespace testgame {
namespace {

using RestingLoop = GameTest;

// The middle of a tile on the screen.
int Middle(const GameState& state, int index) {
  return 30 + index * state.cellSize + state.cellSize / 2;
}

TEST_F(RestingLoop, AnIdlePlayScreenRestsFromItsSecondFrame) {
  StartPlaying();
  // The frame of the click changed the record; the next shows the same board again.
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kAtRest);
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kAtRest);
}

TEST_F(RestingLoop, EveryFrameOfAFlipMovesAndTheBoardRestsOnceShownWhole) {
  StartPlaying();
  Click(700, 200);  // the next stage: two scrambles, so one move leaves the puzzle open
  ASSERT_EQ(state_.scrambles, 2);
  // A tile that is no scramble centre cannot clear the board.
  int tile = 0;
  while (tile == state_.scrambleCol[0] * 4 + state_.scrambleRow[0] ||
         tile == state_.scrambleCol[1] * 4 + state_.scrambleRow[1]) {
    ++tile;
  }
  ASSERT_TRUE(
      kit::headless::Press(kit::kButtonLeft, Middle(state_, tile / 4), Middle(state_, tile % 4)));
  for (int frame = 1; frame <= 60; ++frame) {  // a flip runs 60 frames
    EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kMoving) << "flip frame " << frame;
  }
  EXPECT_FALSE(state_.flipping);
  // The last flip frame narrows the turned tiles by a hair, which truncates to a column, so the
  // frame after it shows them whole again: a change. From then on the board is at rest.
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kMoving);
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kAtRest);
  EXPECT_EQ(state_.screen, kPlayScreen);
}

TEST_F(RestingLoop, AFrameThatReadAClickMovesEvenWhenTheClickChangedNothing) {
  StartPlaying();
  Frame();
  ASSERT_TRUE(kit::headless::Press(kit::kButtonRight, 300, 300));
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kMoving);
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kAtRest);
}

TEST_F(RestingLoop, ResultAndEndingScreensRest) {
  StartPlaying();
  Solve();
  Frame();
  ASSERT_EQ(state_.screen, kResultScreen);
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kAtRest);
}

TEST_F(RestingLoop, TheTitleNeverRestsThroughTwoMosaicCycles) {
  Start();
  // The bars stand still for several frames at a time, but the mosaic counts every frame of its
  // 320-frame cycle.
  for (int frame = 0; frame < 2 * 320; ++frame) {
    ASSERT_EQ(StepFrame(state_, mosaic_), FrameEnd::kMoving) << "frame " << frame;
  }
  state_.eraseConfirm = true;
  for (int frame = 0; frame < 320; ++frame) {
    ASSERT_EQ(StepFrame(state_, mosaic_), FrameEnd::kMoving) << "question frame " << frame;
  }
}

// ---- One input script, played by the loop at 60 frames a second and by the loop that sleeps --

struct ScriptedPress {
  long tick;  // the 60 Hz frame that reads it
  int button, x, y;
};

// What the player has in front of them after a frame; the picture as a 64-bit FNV-1a hash of
// its pixels, since a few hundred whole canvases would not fit in a test's memory.
struct Seen {
  GameState state;
  MosaicState mosaic;
  std::uint64_t picture;
};

std::uint64_t PictureHash() {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint32_t pixel : kit::headless::Screen().pixels) {
    hash = (hash ^ pixel) * 0x100000001b3ull;
  }
  return hash;
}

constexpr long kTicks = 24000;  // under seven minutes of play

// Places the script presses at: each kind of place the screens tell apart.
constexpr std::pair<int, int> kPlaces[] = {
    {100, 300},  // continue; the failed screen's retry half
    {600, 300},  // new story; the failed screen's title half
    {290, 415},  // the question's yes box
    {470, 415},  // the question's no box
    {700, 200},  // beside the board: the next stage
    {650, 530},  // retry
    {750, 530},  // back to the title
    {300, 300},  // a board's middle
};

class Player {
 public:
  explicit Player(std::uint32_t seed) : random_(seed) {}

  // The presses that reach the game before the frame of `tick`, chosen from what it shows.
  std::vector<ScriptedPress> At(long tick, const GameState& state) {
    std::vector<ScriptedPress> presses;
    if (tick < next_) return presses;
    if (!planned_.empty()) {
      if (state.screen != kPlayScreen) {
        planned_.clear();
      } else if (!state.flipping) {
        presses.push_back(
            {tick, kit::kButtonLeft, planned_.front().first, planned_.front().second});
        planned_.pop_front();
        next_ = tick + Between(1, 90);
        return presses;
      }
    }
    if (state.screen == kPlayScreen && state.moves == 0 && !state.flipping && Between(1, 3) == 1) {
      // The player solves this one, tile after tile, now and then before a flip ends.
      for (int j = 0; j < state.scrambles; ++j) {
        planned_.emplace_back(Middle(state, state.scrambleCol[j]),
                              Middle(state, state.scrambleRow[j]));
      }
      next_ = tick + Between(1, 200);
      return presses;
    }
    const int count = Between(1, 8) == 1 ? Between(2, 4) : 1;
    for (int i = 0; i < count; ++i) {
      const int button = Between(1, 6) == 1 ? kit::kButtonRight : kit::kButtonLeft;
      const auto [x, y] = Between(1, 4) == 1
                              ? std::pair{Between(0, 799), Between(0, 599)}
                              : kPlaces[Between(0, static_cast<int>(std::size(kPlaces)) - 1)];
      presses.push_back({tick, button, x, y});
    }
    // Mostly a pause of some seconds; sometimes a press within a flip or the same frame.
    next_ = tick + (Between(1, 4) == 1 ? Between(1, 70) : Between(70, 600));
    return presses;
  }

 private:
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::mt19937 random_;
  long next_ = 30;
  std::deque<std::pair<int, int>> planned_;
};

Seen Look(const GameState& state, const MosaicState& mosaic) {
  return {state, mosaic, PictureHash()};
}

TEST_F(RestingLoop, SleepingAtRestShowsTheTickingLoopsFramesWheneverInputArrives) {
  const std::vector<unsigned char> save = SaveBytes();
  constexpr std::uint64_t kSeed = 77;

  // At 60 frames a second, every tick runs a frame; the player's presses make the script.
  Start(kSeed);
  Player player(kSeed);
  std::vector<ScriptedPress> script;
  std::map<long, Seen> ticking;
  long titleTicks = 0, playTicks = 0, resultTicks = 0, questionTicks = 0;
  for (long tick = 0; tick < kTicks; ++tick) {
    const std::vector<ScriptedPress> presses = player.At(tick, state_);
    for (const ScriptedPress& press : presses) {
      ASSERT_TRUE(kit::headless::Press(press.button, press.x, press.y));
      script.push_back(press);
    }
    ASSERT_EQ(StepFrame(state_, mosaic_) == FrameEnd::kQuit, false);
    if (!presses.empty()) ticking.emplace(tick, Look(state_, mosaic_));
    titleTicks += state_.screen == kTitleScreen;
    playTicks += state_.screen == kPlayScreen;
    resultTicks += state_.screen == kResultScreen;
    questionTicks += state_.eraseConfirm;
  }
  const Seen tickingEnd = Look(state_, mosaic_);
  // The script reaches every screen and the question, for long stretches.
  ASSERT_GT(titleTicks, kTicks / 20);
  ASSERT_GT(playTicks, kTicks / 5);
  ASSERT_GT(resultTicks, kTicks / 20);
  ASSERT_GT(questionTicks, 0);
  kit::End();

  // The sleeping loop, from the same save file and seed: at rest it sleeps until the tick of
  // the next press.
  WriteSaveBytes(save);
  state_ = GameState{};
  mosaic_ = MosaicState{};
  Start(kSeed);
  std::size_t next = 0;
  long frames = 0, compared = 0;
  for (long tick = 0; tick < kTicks;) {
    const bool input = next < script.size() && script[next].tick == tick;
    for (; next < script.size() && script[next].tick == tick; ++next) {
      ASSERT_TRUE(kit::headless::Press(script[next].button, script[next].x, script[next].y));
    }
    const FrameEnd end = StepFrame(state_, mosaic_);
    ASSERT_NE(end, FrameEnd::kQuit);
    ++frames;
    if (input) {
      const Seen& expected = ticking.at(tick);
      ASSERT_TRUE(state_ == expected.state) << "the record differs at tick " << tick;
      ASSERT_TRUE(mosaic_ == expected.mosaic) << "the mosaic differs at tick " << tick;
      ASSERT_EQ(PictureHash(), expected.picture) << "the picture differs at tick " << tick;
      ++compared;
    }
    if (end == FrameEnd::kAtRest) {
      tick = next < script.size() ? script[next].tick : kTicks;
    } else {
      ++tick;
    }
  }
  EXPECT_EQ(compared, static_cast<long>(ticking.size()));
  // Whatever rests at the end, the game stands where the ticking loop left it.
  EXPECT_TRUE(state_ == tickingEnd.state);
  EXPECT_TRUE(mosaic_ == tickingEnd.mosaic);
  EXPECT_EQ(PictureHash(), tickingEnd.picture);
  // The sleeping loop skipped the frames of the resting screens, and nothing else.
  EXPECT_LT(frames, titleTicks + (kTicks - titleTicks) / 2);
  EXPECT_GE(frames, titleTicks);
}

}  // namespace
}  // namespace testgame
