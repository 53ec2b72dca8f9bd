// Files the game reads that are not regular files: a FIFO or a folder where the save, an image or
// the font should be is refused at once, never waited on.
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "harness.h"
#include "kit/headless.h"
#include "screens/title.h"

namespace testgame {
namespace {

namespace fs = std::filesystem;

enum class Odd { kFifo, kFolder };

void PrintTo(Odd odd, std::ostream* out) {
  *out << (odd == Odd::kFifo ? "a FIFO" : "a folder");
}

void MakeOdd(const fs::path& path, Odd odd) {
  fs::remove(path);
  if (odd == Odd::kFolder) {
    fs::create_directory(path);
    return;
  }
#ifndef _WIN32
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
#endif
}

bool StillOdd(const fs::path& path, Odd odd) {
  return odd == Odd::kFolder ? fs::is_directory(path) && fs::is_empty(path) : fs::is_fifo(path);
}

// Opening a FIFO nobody writes to waits for a writer for ever: a test that would wait so is
// ended with this status, its cause on stderr, long after one that does not wait is done.
constexpr int kWaitedStatus = 97;
#ifndef _WIN32
constexpr unsigned kWatchdogSeconds = 60;
void OnWatchdog(int) {
  static const char kSaid[] = "the game waited on a file that is not a regular file\n";
  if (write(2, kSaid, sizeof kSaid - 1) < 0) {
  }
  _exit(kWaitedStatus);
}
class Watchdog {
 public:
  Watchdog() {
    signal(SIGALRM, OnWatchdog);
    alarm(kWatchdogSeconds);
  }
  ~Watchdog() { alarm(0); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
};
#else
// Windows has no FIFOs: nothing there can wait so.
struct Watchdog {
  Watchdog() {}  // user-provided, so that an unused one draws no warning
};
#endif

class OddFileTest : public GameTest, public testing::WithParamInterface<Odd> {};
using OddFileDeathTest = OddFileTest;

std::string OddName(const testing::TestParamInfo<Odd>& info) {
  return info.param == Odd::kFifo ? "Fifo" : "Folder";
}

#ifndef _WIN32
const Odd kOdds[] = {Odd::kFifo, Odd::kFolder};
// The stderr line of a save that is there but cannot be read, what start-up had done, and the
// same said to the player.
constexpr const char* kUnreadableSave =
    "quillmoss: cannot read /[^\n]*/save\\.txt: (Is a directory|not a regular file)\n"
    "(.|\n)*images=0 frames=0\n"
    "told: Quillmoss cannot read /[^\n]*/save\\.txt: (Is a directory|not a regular file)\\.\n$";
#else
const Odd kOdds[] = {Odd::kFolder};
constexpr const char* kUnreadableSave = "cannot read .*save\\.txt: ";
#endif

TEST_P(OddFileDeathTest, ASaveThatIsNoRegularFileIsLeftAloneAndTheRunEndsWithOne) {
  MakeOdd("save.txt", GetParam());
  EXPECT_EXIT(
      {
        Watchdog watchdog;
        ReportStartUpAtExit();
        std::exit(StartUp(state_, mosaic_));
      },
      testing::ExitedWithCode(1), kUnreadableSave);
  EXPECT_TRUE(StillOdd("save.txt", GetParam()));
  EXPECT_FALSE(fs::exists("save.txt.tmp"));
}

TEST_P(OddFileTest, AnImageThatIsNoRegularFileDrawsNothingInItsSlot) {
  MakeOdd("img/hosi.png", GetParam());
  {
    Watchdog watchdog;
    StartPlaying();
  }
  EXPECT_EQ(state_.images[starImage], kit::kNoImage);
  EXPECT_EQ(kit::headless::LoadedImages(), kImageCount - 1);
  // The first star's place on the play screen stays black; the retry button beside it is drawn.
  EXPECT_EQ(Pixel(700, 100), 0u);
  EXPECT_EQ(Pixel(650, 520), SlotColour(retryImage));
  EXPECT_TRUE(StillOdd("img/hosi.png", GetParam()));
}

// Whether (x, y) lies on the one-pixel frame of the box x1 <= x < x2, y1 <= y < y2.
bool OnFrame(int x, int y, int x1, int y1, int x2, int y2) {
  const bool inside = x >= x1 && x < x2 && y >= y1 && y < y2;
  return inside && (x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1);
}

// The erase question draws three texts a frame in white inside its black dialog: without a
// font its dialog is black but for the two answers' frames, and the player's stderr says so
// once, not once a text or a frame.
TEST_P(OddFileTest, AFontThatIsNoRegularFileDrawsNoTextAndSaysSoOnce) {
  const fs::path font = folder_ / "font.hex";
  MakeOdd(font, GetParam());
  kit::headless::UseFontFile(font.string().c_str());
  testing::internal::CaptureStderr();
  {
    Watchdog watchdog;
    Start();
    Click(600, 300);
    Frames(2);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  kit::headless::UseFontFile(nullptr);
  ASSERT_TRUE(state_.eraseConfirm);
  const std::string line = "cannot read the font " + font.string() + "; texts are not drawn";
  std::size_t times = 0;
  for (auto at = said.find(line); at != std::string::npos; at = said.find(line, at + 1)) ++times;
  EXPECT_EQ(times, 1u) << said;
  int stray = 0;
  for (int y = 330; y < 460; ++y) {
    for (int x = 150; x < 650; ++x) {
      const bool frame = OnFrame(x, y, 272, 405, 320, 430) || OnFrame(x, y, 443, 405, 505, 430);
      stray += Pixel(x, y) != (frame ? 0xFFFFFFu : 0u);
    }
  }
  EXPECT_EQ(stray, 0);
  EXPECT_TRUE(StillOdd(font, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddFileDeathTest, testing::ValuesIn(kOdds), OddName);
INSTANTIATE_TEST_SUITE_P(Kinds, OddFileTest, testing::ValuesIn(kOdds), OddName);

}  // namespace
}  // namespace testgame
