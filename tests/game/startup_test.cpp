// Start-up and the loop's ways out: the save file's bootstrap, the image set, exit statuses.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "kit/headless.h"
#include "screens/title.h"

namespace testgame {
namespace {

using StartUpTest = GameTest;
using StartUpDeathTest = GameTest;

// The test folder starts without a save, so the bytes 3 and 1 on disk and the same stage in the
// state both come from start-up.
TEST_F(StartUpTest, CreatesAMissingSaveHoldingTheFirstStage) {
  Start();
  EXPECT_EQ(SaveBytes(), (std::vector<unsigned char>{3, 1}));
  EXPECT_EQ(state_.boardSize, 3);
  EXPECT_EQ(state_.scrambles, 1);
  EXPECT_EQ(state_.screen, kTitleScreen);
}

TEST_F(StartUpTest, ReadsTheSavedStage) {
  WriteSaveBytes({4, 5});
  Start();
  EXPECT_EQ(state_.boardSize, 4);
  EXPECT_EQ(state_.scrambles, 5);
  EXPECT_EQ(SaveBytes(), (std::vector<unsigned char>{4, 5}));
}

// Each slot's first pixel is compared with the colour the harness gives that slot, so two images
// loaded in swapped order would show. The mask drops the alpha byte.
TEST_F(StartUpTest, LoadsTheSeventeenImagesInTheirOrder) {
  Start();
  for (int slot = 0; slot < kImageCount; ++slot) {
    const kit::Image* image = kit::headless::ImageOf(state_.images[slot]);
    ASSERT_NE(image, nullptr) << "slot " << slot;
    EXPECT_EQ(image->argb[0] & 0xFFFFFFu, SlotColour(slot)) << "slot " << slot;
  }
}

TEST_F(StartUpTest, AMissingImageOnlyBlanksItsOwnDraws) {
  // The file must go before the game starts, since images are loaded during start-up. The failed
  // load leaves kNoImage in its slot and black where the star would be, while the retry image
  // still draws.
  std::remove("img/hosi.png");
  StartPlaying();
  EXPECT_EQ(state_.images[starImage], kit::kNoImage);
  EXPECT_EQ(Pixel(700, 100), 0u);
  EXPECT_EQ(Pixel(650, 520), SlotColour(retryImage));
}

// The script fixes the order of the random draws: the colour draws come first and the cell draws
// are appended after them. Frame 0 shows that start-up prepares the mosaic without stepping it.
TEST_F(StartUpTest, PreparesTheMosaicColoursFirstThenEightLitCells) {
  auto draws = MosaicColourDraws();
  const auto cells = MosaicLightDraws();
  draws.insert(draws.end(), cells.begin(), cells.end());
  kit::headless::ScriptRandom(draws);
  Start();
  EXPECT_EQ(mosaic_.mosaicFrame, 0);
  ExpectScriptFollowed();
  ExpectLitCells(mosaic_, std::vector<int>(std::begin(kScriptLitCells), std::end(kScriptLitCells)));
  ExpectScriptedColours(mosaic_);
}

TEST_F(StartUpTest, KitThatCannotStartEndsTheRunWithMinusOne) {
  kit::headless::FailNextStart();
  EXPECT_EQ(RunGame(), -1);
  EXPECT_TRUE(SaveBytes().empty()) << "nothing else of start-up runs";
}

TEST_F(StartUpTest, EscapeOrClosingEndsTheRunWithZero) {
  kit::headless::HoldEscape(true);
  EXPECT_EQ(RunGame(), 0);
  kit::headless::RequestQuit();
  EXPECT_EQ(RunGame(), 0);
}

TEST_F(StartUpTest, EscapeIsSeenAtTheNextFramesKeyTest) {
  Start();
  Frames(3);
  // Escape is released again before the quit request, so the second false comes from the request
  // alone.
  kit::headless::HoldEscape(true);
  EXPECT_FALSE(RunFrame(state_, mosaic_));
  kit::headless::HoldEscape(false);
  kit::headless::RequestQuit();
  EXPECT_FALSE(RunFrame(state_, mosaic_));
}

// Pressed and let go between two frames' key tests, Escape still ends the run at the next one.
TEST_F(StartUpTest, ATapOfEscapeBetweenTwoFramesIsSeenAtTheNextFramesKeyTest) {
  Start();
  Frames(3);
  kit::headless::TapEscape();
  EXPECT_FALSE(RunFrame(state_, mosaic_));
}

TEST_F(StartUpTest, ClicksAreTakenOnePerFrameOldestFirst) {
  Start();
  for (int i = 0; i < 40; ++i) kit::headless::Press(kit::kButtonRight, i, i);
  EXPECT_EQ(kit::headless::PendingClicks(), 32) << "a 33rd press is lost";
  Frame();
  EXPECT_EQ(kit::headless::PendingClicks(), 31);
  EXPECT_EQ(state_.clickX, 0);
  Frame();
  EXPECT_EQ(state_.clickX, 1);
}

// A save start-up cannot read or repair, on any system: the run ends with status 1 before any
// image is loaded and before the window has shown, the kit ended (a flip shows nothing), and the
// reason is said on stderr and told to the player in a sentence.
struct EarlyFailure {
  const char* name;
  std::vector<unsigned char> saved;  // none: no save.txt
  bool refuseReads;
  bool blockWriting;   // a folder where the new save would go
  const char* reason;  // after "cannot ", with SAVE for save.txt's absolute path
  std::vector<unsigned char> after;
};

const EarlyFailure kEarlyFailures[] = {
    {"CreatedButStillUnreadable",
     {},
     true,
     false,
     "read SAVE once it was made: Permission denied",
     {3, 1}},
    {"DamagedAndCannotBeRepaired", {0, 0}, false, true, "write SAVE", {0, 0}},
};

void PrintTo(const EarlyFailure& c, std::ostream* out) {
  *out << c.name;
}

class EarlyFailureTest : public GameTest, public testing::WithParamInterface<EarlyFailure> {};

TEST_P(EarlyFailureTest, EndsWithStatusOneBeforeTheWindowShowsAndTellsThePlayer) {
  const EarlyFailure& c = GetParam();
  if (!c.saved.empty()) WriteSaveBytes(c.saved);
  if (c.refuseReads) kit::headless::RefuseFileReads("save.txt");
  if (c.blockWriting) {
    ASSERT_TRUE(std::filesystem::create_directory("save.txt.tmp"));
  }
  std::string reason = c.reason;
  reason.replace(reason.find("SAVE"), 4, (folder_ / "save.txt").string());

  testing::internal::CaptureStderr();
  EXPECT_EQ(StartUp(state_, mosaic_), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "quillmoss: cannot " + reason + "\n");
  EXPECT_EQ(kit::headless::ToldPlayer(),
            (std::vector<std::string>{"Quillmoss cannot " + reason + "."}));
  EXPECT_EQ(kit::headless::LoadedImages(), 0);
  EXPECT_EQ(kit::headless::Frames(), 0);
  kit::Flip();
  EXPECT_EQ(kit::headless::Frames(), 0) << "the kit was not ended";
  EXPECT_EQ(SaveBytes(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlyFailureTest, testing::ValuesIn(kEarlyFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, ASaveStartUpCannotReadEndsTheRunWithOne) {
  kit::headless::RefuseFileReads("save.txt");
  EXPECT_EQ(RunGame(), 1);
  EXPECT_EQ(kit::headless::ToldPlayer().size(), 1u);
}

TEST_F(StartUpTest, ARunThatStartsTellsThePlayerNothing) {
  Start();
  Frames(3);
  EXPECT_TRUE(kit::headless::ToldPlayer().empty());
}

// Folder and file permissions as POSIX systems keep them; Windows has tests of its own.
#ifndef _WIN32
// In each case start-up ends the run with status 1 before any image is loaded and before the
// window has shown (no frame), says why on stderr, and tells the player the same in a sentence.
TEST_F(StartUpDeathTest, SaveThatCannotBeCreatedEndsWithStatusOneBeforeTheImages) {
  // A folder the game may not write: as root, the run drops to an unprivileged user.
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  ASSERT_EQ(mkdir("locked", 0555), 0);
  ASSERT_EQ(system("cp -r img locked/ 2>/dev/null; chmod 0555 locked"), 0);
  const std::string save = (folder_ / "locked" / "save.txt").string();
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::exit(3);
        if (chdir("locked") != 0) std::exit(4);
        ReportStartUpAtExit();
        std::exit(StartUp(state_, mosaic_));
      },
      testing::ExitedWithCode(1),
      "^quillmoss: cannot create " + save + "\nimages=0 frames=0\ntold: Quillmoss cannot create " +
          save + "\\.\n$");
  EXPECT_EQ(access("locked/save.txt", F_OK), -1);
}

// Another user's save, readable by its owner alone, in a folder everyone may write: the game run
// by someone else must neither read nor replace it.
TEST_F(StartUpDeathTest, ASaveThatExistsButCannotBeReadIsLeftAsItWasAndTheRunEndsWithOne) {
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
  WriteSaveBytes({4, 2});
  ASSERT_EQ(chmod("save.txt", 0600), 0);
  struct stat before {};
  ASSERT_EQ(stat("save.txt", &before), 0);
  const std::string save = (folder_ / "save.txt").string();
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::exit(3);
        if (access("save.txt", R_OK) == 0) std::exit(4);  // the case would prove nothing
        ReportStartUpAtExit();
        std::exit(StartUp(state_, mosaic_));
      },
      testing::ExitedWithCode(1),
      "^quillmoss: cannot read " + save +
          ": Permission denied\nimages=0 frames=0\ntold: Quillmoss cannot read " + save +
          ": Permission denied\\.\n$");
  struct stat after {};
  ASSERT_EQ(stat("save.txt", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the save was replaced";
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(SaveBytes(), (std::vector<unsigned char>{4, 2}));
  EXPECT_FALSE(std::filesystem::exists("save.txt.tmp"));
}

#endif

}  // namespace
}  // namespace testgame
