// Missing and damaged resources, and a flood of clicks: the game runs on through all of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "kit/headless.h"
#include "kit/kit.h"
#include "puzzle/board.h"
#include "puzzle/play.h"
#include "reliability/invariants.h"

namespace testgame {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultFont = "/usr/share/unifont/unifont_jp.hex";

// The image files in the order of the slots, as they are named on disk.
const char* const kImageFiles[kImageCount] = {
    "ura.png",     "omote.png",  "quillmoss2.png", "easy.png",     "normal.png", "hard.png",
    "clear.png",   "failed.png", "retry.png",      "title.png",    "修練.png",   "thank.png",
    "present.png", "heya.png",   "continue.png",   "newstory.png", "hosi.png"};

std::string ImagePath(int slot) {
  return std::string("img/") + kImageFiles[slot];
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ---- Images -----------------------------------------------------------------------------------

enum class Damage { kMissing, kEmpty, kTruncated, kNotAPng };

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::kMissing:
      return "Missing";
    case Damage::kEmpty:
      return "Empty";
    case Damage::kTruncated:
      return "Truncated";
    case Damage::kNotAPng:
      return "NotAPng";
  }
  return "?";
}

void DamageImage(int slot, Damage damage) {
  const std::string path = ImagePath(slot);
  const std::string bytes = ReadAll(path);
  ASSERT_GT(bytes.size(), 16u) << path;
  switch (damage) {
    case Damage::kMissing:
      ASSERT_TRUE(fs::remove(path)) << path;
      break;
    case Damage::kEmpty:
      WriteAll(path, "");
      break;
    case Damage::kTruncated:
      WriteAll(path, bytes.substr(0, bytes.size() / 2));
      break;
    case Damage::kNotAPng:
      WriteAll(path, "GIF89a: this is no PNG, only named like one\n");
      break;
  }
}

// The slots whose colour shows somewhere on the screen.
std::set<int> SlotsShown() {
  kit::Colour colours[kImageCount];
  for (int slot = 0; slot < kImageCount; ++slot) colours[slot] = SlotColour(slot);
  std::set<int> shown;
  const kit::Pixels& pixels = kit::headless::Screen().pixels;
  std::uint32_t last = 0xFF000000u;  // no pixel of the canvas: its top byte is unused
  for (std::uint32_t pixel : pixels) {
    if (pixel == last) continue;  // the screen is mostly runs of one colour
    last = pixel;
    for (int slot = 0; slot < kImageCount; ++slot) {
      if (pixel == colours[slot]) shown.insert(slot);
    }
  }
  return shown;
}

// What each stop of the tour showed, in order.
using Tour = std::vector<std::pair<std::string, std::set<int>>>;

class Resources : public GameTest {
 protected:
  void TearDown() override {
    GameTest::TearDown();
    kit::headless::UseFontFile(kDefaultFont);
  }

  void Stop(Tour& tour, const char* where) { tour.emplace_back(where, SlotsShown()); }

  // Title, question, the play screen on each board size, the failed and cleared results.
  Tour TakeTheTour() {
    Tour tour;
    Start(3);
    Frame();
    Stop(tour, "title");
    Click(600, 300);
    Stop(tour, "question");
    Click(460, 420);  // no
    Click(100, 300);  // continue: (3, 1)
    Stop(tour, "play 3x3");
    Click(580, 100);  // (4, 2)
    Stop(tour, "play 4x4");
    Click(580, 100);  // (5, 3)
    Stop(tour, "play 5x5");
    // Stage cycling comes back to (3, 1) after 21 clicks in all.
    for (int i = 0; i < 19; ++i) Click(580, 100);
    EXPECT_EQ(state_.boardSize, 3);
    EXPECT_EQ(state_.scrambles, 1);
    Fail();
    Frame();
    Stop(tour, "failed");
    Click(100, 300);  // retry
    Solve();
    Frame();
    Stop(tour, "cleared");
    Click(300, 300);  // on to (3, 2)
    Stop(tour, "play after the clear");
    Click(750, 550);  // back to the title
    Stop(tour, "title again");
    EXPECT_EQ(state_.screen, kTitleScreen);
    return tour;
  }
};

struct ImageCase {
  int slot;
  Damage damage;
};

class DamagedImage : public Resources, public testing::WithParamInterface<ImageCase> {
 protected:
  // The tour with every image whole, taken once.
  static const Tour& WholeTour() {
    static const Tour tour = [] {
      class Whole : public Resources {
       public:
        void TestBody() override {}
        Tour Take() {
          SetUp();
          Tour taken = TakeTheTour();
          TearDown();
          return taken;
        }
      } whole;
      return whole.Take();
    }();
    return tour;
  }
};

TEST_P(DamagedImage, OnlyThatSlotsDrawsShowNothing) {
  const Tour& whole = WholeTour();
  const int damagedSlot = GetParam().slot;
  DamageImage(damagedSlot, GetParam().damage);
  const Tour tour = TakeTheTour();

  EXPECT_EQ(state_.images[damagedSlot], kit::kNoImage);
  EXPECT_EQ(kit::headless::LoadedImages(), kImageCount - 1);
  for (int slot = 0; slot < kImageCount; ++slot) {
    if (slot == damagedSlot) continue;
    const kit::Image* image = kit::headless::ImageOf(state_.images[slot]);
    ASSERT_NE(image, nullptr) << "slot " << slot;
    EXPECT_EQ(image->argb[0] & 0xFFFFFFu, SlotColour(slot)) << "slot " << slot;
  }
  ASSERT_EQ(tour.size(), whole.size());
  for (std::size_t stop = 0; stop < tour.size(); ++stop) {
    std::set<int> expected = whole[stop].second;
    expected.erase(damagedSlot);
    EXPECT_EQ(tour[stop].second, expected) << tour[stop].first;
  }
}

std::vector<ImageCase> EveryImageEveryDamage() {
  std::vector<ImageCase> cases;
  for (int slot = 0; slot < kImageCount; ++slot) {
    for (Damage damage : {Damage::kMissing, Damage::kEmpty, Damage::kTruncated, Damage::kNotAPng}) {
      cases.push_back({slot, damage});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Slots, DamagedImage, testing::ValuesIn(EveryImageEveryDamage()),
                         [](const testing::TestParamInfo<ImageCase>& info) {
                           return "Slot" + std::to_string(info.param.slot) +
                                  DamageName(info.param.damage);
                         });

TEST_F(Resources, TheWholeTourShowsEveryImageOfTheTitlePlayAndResultScreens) {
  const Tour tour = TakeTheTour();
  std::set<int> everShown;
  for (const auto& [where, shown] : tour) everShown.insert(shown.begin(), shown.end());
  // The ending's two images belong to a screen the tour does not reach; one image is never drawn.
  for (int slot = 0; slot < kImageCount; ++slot) {
    const bool elsewhere = slot == trainingImage || slot == thankImage || slot == presentImage;
    EXPECT_EQ(everShown.count(slot), elsewhere ? 0u : 1u) << "slot " << slot;
  }
}

// ---- The font ---------------------------------------------------------------------------------

struct FontCase {
  const char* name;
  std::string contents;  // written to the font file, unless it is to be missing
  bool missing;
};

class DamagedFont : public Resources, public testing::WithParamInterface<FontCase> {};

bool InFrame(int x, int y, int x1, int y1, int x2, int y2) {
  const bool inside = x >= x1 && x < x2 && y >= y1 && y < y2;
  return inside && (x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1);
}

// The pixels of the question's box that are not plain black or on the two answer frames.
int StrayDialogPixels() {
  int stray = 0;
  for (int y = 330; y < 460; ++y) {
    for (int x = 150; x < 650; ++x) {
      const bool frame = InFrame(x, y, 272, 405, 320, 430) || InFrame(x, y, 443, 405, 505, 430);
      const kit::Colour expected = frame ? 0xFFFFFFu : 0u;
      stray += kit::headless::Screen().At(x, y) != expected;
    }
  }
  return stray;
}

TEST_P(DamagedFont, TheQuestionHasItsBoxAndFramesButNoTextAndTheKitSaysSoOnce) {
  const std::string path = (folder_ / "font.hex").string();
  if (!GetParam().missing) WriteAll(path, GetParam().contents);
  kit::headless::UseFontFile(path.c_str());

  testing::internal::CaptureStderr();
  Start();
  Frame();
  Click(600, 300);
  ASSERT_TRUE(state_.eraseConfirm);
  EXPECT_EQ(StrayDialogPixels(), 0);
  Frames(5);
  Click(460, 420);  // no
  Click(600, 300);
  Frames(5);
  EXPECT_EQ(StrayDialogPixels(), 0);
  Click(300, 420);  // yes: the run goes on
  Click(100, 300);
  EXPECT_EQ(state_.screen, kPlayScreen);
  const std::string said = testing::internal::GetCapturedStderr();

  const std::string message = "cannot read the font " + path;
  std::size_t times = 0;
  for (std::size_t at = said.find(message); at != std::string::npos;
       at = said.find(message, at + 1)) {
    ++times;
  }
  EXPECT_EQ(times, 1u) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFont,
    testing::Values(FontCase{"Missing", "", true}, FontCase{"Empty", "", false},
                    FontCase{"Garbage", std::string("\x89\x00\xff garbage\n\x01\x02", 14), false},
                    FontCase{"OnlyMalformedLines",
                             "30A2:00000000\nZZZZ:0000000000000000000000000000000000\n"
                             "110000:00000000000000000000000000000000\n",
                             false},
                    FontCase{"BinaryImage", std::string(4096, '\xA5'), false}),
    [](const testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

TEST_F(Resources, TheWholeFontWritesTheQuestion) {
  Start();
  Click(600, 300);
  EXPECT_GT(StrayDialogPixels(), 300) << "text pixels in the question";
}

// ---- A flood of clicks ------------------------------------------------------------------------

TEST_F(Resources, TenThousandPressesInOneFrameLeaveThirtyTwoTakenOnePerFrame) {
  StartPlaying();
  ASSERT_EQ(kit::headless::PendingClicks(), 0);
  int kept = 0;
  // Press i lands at x = 20 + i for the first 700: left of the board for the first ten.
  for (int i = 0; i < 10000; ++i) {
    const int button = i % 3 == 0 ? kit::kButtonLeft : i % 3 == 1 ? kit::kButtonRight : 4;
    kept += kit::headless::Press(button, 20 + i % 700, 100 + i % 400) ? 1 : 0;
  }
  EXPECT_EQ(kept, 32);
  EXPECT_EQ(kit::headless::PendingClicks(), 32);

  for (int frame = 1; frame <= 32 + kFlipFrames * 2; ++frame) {
    Frame();
    const int taken = std::min(frame, 32);
    EXPECT_EQ(kit::headless::PendingClicks(), 32 - taken) << "frame " << frame;
    // The coordinates stay those of the last press taken: the 33rd and later never arrive.
    EXPECT_EQ(state_.clickX, 20 + (taken - 1)) << "frame " << frame;
    const char* broken = reliability::BrokenInvariant(state_, mosaic_);
    EXPECT_EQ(broken, nullptr) << broken << " at frame " << frame;
    if (broken != nullptr) break;
  }
  EXPECT_EQ(reliability::BrokenSaveFile("save.txt"), nullptr);
}

}  // namespace
}  // namespace testgame
