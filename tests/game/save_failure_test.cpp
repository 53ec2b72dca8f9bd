// A save that cannot be read or written while the window is up: the game's message stays alone
// on the screen, nothing more is read or written, and the player's click, Escape or closing the
// window ends the run with status 1.
#include "screens/save_failure.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

#include "harness.h"
#include "kit/headless.h"
#include "puzzle/stages.h"

namespace testgame {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Where the player stands when the save fails.
enum class Where { kTitle, kEraseQuestion, kClearScreen, kFailedScreen };

// How the save comes to fail: where, the save's bytes all along, the cause, the failing click and
// what the line on stderr says was tried.
struct Failure {
  const char* name;
  Bytes saved;
  Where where;
  bool unreadable;  // else the new save cannot be written
  int x, y;
  const char* tried;
};

void PrintTo(const Failure& failure, std::ostream* out) {
  *out << failure.name;
}

// What the player does to the message at last.
enum class Ending { kLeftClick, kEscape, kEscapeTapped, kClosing };
const char* const kEndingNames[] = {"LeftClick", "Escape", "EscapeTapped", "Closing"};

void PrintTo(Ending ending, std::ostream* out) {
  *out << kEndingNames[static_cast<int>(ending)];
}

const Failure kFailures[] = {
    {"ContinueOnAnUnreadableSave", {4, 2}, Where::kTitle, true, 100, 300, "read"},
    {"YesToErasingThatCannotWrite", {4, 2}, Where::kEraseQuestion, false, 300, 420, "write"},
    {"NextStageThatCannotWrite", {3, 1}, Where::kClearScreen, false, 400, 300, "write"},
    {"NextStageOnAnUnreadableSave", {3, 1}, Where::kClearScreen, true, 400, 300, "read"},
    {"RetryOnAnUnreadableSave", {3, 2}, Where::kFailedScreen, true, 100, 300, "read"},
    {"BackToTheTitleOnAnUnreadableSave", {3, 2}, Where::kFailedScreen, true, 600, 300, "read"},
};

class SaveFailureTest : public GameTest,
                        public testing::WithParamInterface<std::tuple<Failure, Ending>> {
 protected:
  void Reach(Where where) {
    if (where == Where::kTitle || where == Where::kEraseQuestion) {
      Start();
      Frame();
      if (where == Where::kEraseQuestion) Click(600, 300);
      return;
    }
    StartPlaying();
    if (where == Where::kClearScreen) {
      Solve();
    } else {
      Fail();
    }
    Frame();
    ASSERT_EQ(state_.screen, kResultScreen);
    ASSERT_EQ(state_.cleared, where == Where::kClearScreen);
  }
};

kit::Canvas Black() {
  kit::Canvas canvas = kit::headless::Screen();
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
  return canvas;
}

TEST_P(SaveFailureTest, TheMessageStaysAloneUntilThePlayerEndsTheRunWithStatusOne) {
  const auto& [failure, ending] = GetParam();
  WriteSaveBytes(failure.saved);
  Reach(failure.where);
  if (failure.unreadable) {
    kit::headless::RefuseFileReads(kSaveFile);
  } else {
    // A folder where the new save would go: its writing fails, in place as well.
    ASSERT_TRUE(fs::create_directory(kSaveFileDraft));
  }

  testing::internal::CaptureStderr();
  ASSERT_TRUE(kit::headless::Press(kit::kButtonLeft, failure.x, failure.y));
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kMoving);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "quillmoss: cannot " + std::string(failure.tried) + " " +
                      (folder_ / "save.txt").string() + "\n");
  ASSERT_EQ(state_.screen, kSaveFailureScreen);
  const kit::Canvas message = WithSaveFailureMessage(Black());
  ASSERT_FALSE(message.pixels.empty()) << "the font cannot be read";
  EXPECT_TRUE(kit::headless::Screen().pixels == message.pixels)
      << "the message is not alone on the black screen";

  // A write from here on would work: none may happen.
  if (!failure.unreadable) fs::remove(kSaveFileDraft);
  // It stays, at rest, whatever other buttons and keys are pressed, on any point of the screen.
  const int buttons[] = {kit::kButtonRight, kit::kButtonMiddle};
  const int keys[] = {kit::kKeyEnter, kit::kKeySpace, kit::kKeyTab, kit::kKeyDown};
  for (int frame = 0; frame < 300; ++frame) {
    if (frame % 50 == 7) {
      ASSERT_TRUE(kit::headless::Press(buttons[frame / 50 % 2], failure.x, failure.y));
    }
    if (frame % 50 == 31) {
      ASSERT_TRUE(kit::headless::Type(keys[frame / 50 % 4]));
    }
    const FrameEnd end = StepFrame(state_, mosaic_);
    ASSERT_NE(end, FrameEnd::kQuit) << "frame " << frame;
    if (frame % 50 != 7 && frame % 50 != 31) {
      ASSERT_EQ(end, FrameEnd::kAtRest) << "frame " << frame;
    }
    ASSERT_EQ(state_.screen, kSaveFailureScreen) << "frame " << frame;
    ASSERT_TRUE(kit::headless::Screen().pixels == message.pixels) << "frame " << frame;
  }

  switch (ending) {
    case Ending::kLeftClick:
      ASSERT_TRUE(kit::headless::Press(kit::kButtonLeft, failure.x, failure.y));
      break;
    case Ending::kEscape:
      kit::headless::HoldEscape(true);
      break;
    case Ending::kEscapeTapped:  // pressed and let go before the frame
      kit::headless::TapEscape();
      break;
    case Ending::kClosing:
      kit::headless::RequestQuit();
      break;
  }
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kQuit);
  EXPECT_EQ(ExitStatus(state_), 1);
  EXPECT_EQ(SaveBytes(), failure.saved);
  EXPECT_FALSE(fs::exists(kSaveFileDraft));
}

std::string CaseName(const testing::TestParamInfo<std::tuple<Failure, Ending>>& info) {
  return std::string(std::get<0>(info.param).name) + "_EndedBy" +
         kEndingNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFailureTest,
                         testing::Combine(testing::ValuesIn(kFailures),
                                          testing::Values(Ending::kLeftClick, Ending::kEscape,
                                                          Ending::kEscapeTapped, Ending::kClosing)),
                         CaseName);

using SaveFailureStatusTest = GameTest;

TEST_F(SaveFailureStatusTest, ARunThatEndsAnywhereElseEndsWithZero) {
  Start();
  for (int screen : {kTitleScreen, kPlayScreen, kResultScreen, kEndingScreen}) {
    GameState state = state_;
    state.screen = screen;
    EXPECT_EQ(ExitStatus(state), 0) << "screen " << screen;
  }
}

}  // namespace
}  // namespace testgame
