// Tests of the kit's operations as the game calls them, over the headless backend: starting and
// ending, images from files, text, the blend across frames, the click and key logs and the random
// numbers.
#include "kit/kit.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kit/backend.h"
#include "kit/canvas.h"
#include "kit/font.h"
#include "kit/headless.h"
#include "kit/png_io.h"
#include "support.h"

namespace {

using kittest::Hex;
using kittest::PrintTo;
using kittest::TempDir;
using kittest::WorkingDirectory;

namespace fs = std::filesystem;

using Pixel = std::uint32_t;

constexpr const char* kFontFile = "/usr/share/unifont/unifont_jp.hex";
constexpr int kWidth = 800;
constexpr int kHeight = 600;

Pixel Complement(Pixel colour) {
  return ~colour & 0xFFFFFFu;
}

const kit::Canvas& Screen() {
  return kit::headless::Screen();
}

// Compares every pixel of the screen, naming the first few that differ.
testing::AssertionResult ScreenIs(const std::function<Pixel(int, int)>& want) {
  return kittest::CanvasIs(Screen(), want, Hex);
}

testing::AssertionResult ScreenIsAll(Pixel colour) {
  return ScreenIs([colour](int, int) { return colour; });
}

// The game opens its images by paths relative to its working directory.
// A 3×2 image with opaque, translucent and clear pixels.
kit::Image SmallImage() {
  kit::Image image;
  image.width = 3;
  image.height = 2;
  image.argb = {0xFFFF0000, 0xFF00FF00, 0x800000FF, 0x00FFFFFF, 0xFF010203, 0xFFFFFFFF};
  image.anyTranslucent = true;
  return image;
}

kit::Image SolidImage(int width, int height, Pixel argb) {
  kit::Image image;
  image.width = width;
  image.height = height;
  image.argb.assign(static_cast<std::size_t>(width) * height, argb);
  return image;
}

// Writes the image as a PNG file and loads it through the kit; kNoImage when that fails.
int LoadThroughFile(const kit::Image& image, const TempDir& dir) {
  const std::string path = (dir.Path() / "image.png").string();
  if (!kit::WriteImagePng(path.c_str(), image)) return kit::kNoImage;
  return kit::LoadImage(path.c_str(), 0);
}

// The kit started afresh for each test and ended after it.
class KitTest : public testing::Test {
 protected:
  void SetUp() override {
    kit::SetWindowMode(true);
    kit::SetScreenMode(kWidth, kHeight, 32, 60);
    ASSERT_EQ(kit::Start(), 0);
  }
  void TearDown() override { kit::End(); }
};

// ---- Starting and ending ------------------------------------------------------------------

TEST(Start, FailsWithoutADisplayAndSucceedsOnceThereIsOne) {
  kit::headless::FailNextStart();
  EXPECT_EQ(kit::Start(), -1);
  EXPECT_EQ(kit::Start(), 0);
  kit::End();
}

TEST_F(KitTest, StartsWithABlackScreenAndTheNormalBlend) {
  ASSERT_EQ(Screen().width, kWidth);
  ASSERT_EQ(Screen().height, kHeight);
  EXPECT_TRUE(ScreenIsAll(0));
  EXPECT_EQ(kit::headless::BlendMode(), kit::kBlendNone);
  EXPECT_EQ(kit::headless::LoadedImages(), 0);
}

TEST_F(KitTest, EndForgetsImagesAndBlend) {
  TempDir dir;
  const int image = LoadThroughFile(SolidImage(2, 2, 0xFFFFFFFF), dir);
  ASSERT_NE(image, kit::kNoImage);
  kit::SetBlendMode(kit::kBlendComplement, 255);
  kit::End();
  ASSERT_EQ(kit::Start(), 0);

  EXPECT_EQ(kit::headless::LoadedImages(), 0);
  EXPECT_EQ(kit::headless::BlendMode(), kit::kBlendNone);
  kit::DrawStretched(0, 0, 10, 10, image, false);
  EXPECT_TRUE(ScreenIsAll(0));
}

// ---- Images from files ----------------------------------------------------------------------

struct PathCase {
  const char* name;
  const char* onDisk;  // UTF-8, as the file system names it
  const char* given;   // code page 932, as the game writes it
};

const PathCase kPaths[] = {
    {"Ascii", "img/plain.png", "img/plain.png"},
    {"Kanji", "img/修練.png", "img/\x8f\x43\x97\xfb.png"},
};

class LoadImageTest : public KitTest, public testing::WithParamInterface<PathCase> {};

TEST_P(LoadImageTest, OpensTheFileAndDrawsItsPixels) {
  const PathCase& c = GetParam();
  TempDir dir;
  fs::create_directory(dir.Path() / "img");
  const kit::Image written = SmallImage();
  ASSERT_TRUE(kit::WriteImagePng(
      (dir.Path() / fs::path(reinterpret_cast<const char8_t*>(c.onDisk))).string().c_str(),
      written));

  int image = kit::kNoImage;
  {
    WorkingDirectory inside(dir.Path());
    image = kit::LoadImage(c.given, 0);
  }
  ASSERT_NE(image, kit::kNoImage);
  EXPECT_EQ(kit::headless::LoadedImages(), 1);
  const kit::Image* loaded = kit::headless::ImageOf(image);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->width, 3);
  EXPECT_EQ(loaded->height, 2);
  EXPECT_EQ(loaded->argb, written.argb);

  // Drawn at its own size without transparency: the file's colours exactly.
  kit::DrawStretched(10, 20, 13, 22, image, false);
  EXPECT_TRUE(ScreenIs([&](int x, int y) -> Pixel {
    if (x < 10 || x >= 13 || y < 20 || y >= 22) return 0;
    return written.argb[(y - 20) * 3 + (x - 10)] & 0xFFFFFFu;
  }));
}

INSTANTIATE_TEST_SUITE_P(Paths, LoadImageTest, testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadFileCase {
  const char* name;
  std::function<void(const fs::path&)> make;
};

const BadFileCase kBadFiles[] = {
    {"Missing", [](const fs::path&) {}},
    {"Empty", [](const fs::path& path) { std::ofstream{path}; }},
    {"NotAPng", [](const fs::path& path) { std::ofstream{path} << "not an image\n"; }},
    {"Directory", [](const fs::path& path) { fs::create_directory(path); }},
};

class BadFileTest : public KitTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, GivesNoImage) {
  TempDir dir;
  const fs::path path = dir.Path() / "picture.png";
  GetParam().make(path);
  EXPECT_EQ(kit::LoadImage(path.string().c_str(), 0), kit::kNoImage);
  EXPECT_EQ(kit::headless::LoadedImages(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// An image stretched to the same size frame after frame (as the board's tiles are) samples the
// same source pixels every time: destination column i takes source column
// floor((2i + 1) * width / (2 * drawn width)). Three columns over 33 give 11 of each; two rows
// over 40 give 20 of each. The box moves 50 pixels right each frame, so every frame draws it.
// Three by two pixels of six colours, to stretch into blocks.
kit::Image SixColours() {
  kit::Image image;
  image.width = 3;
  image.height = 2;
  image.argb = {0xFFC01010, 0xFF10C010, 0xFF1010C0, 0xFF606060, 0xFFA0A0A0, 0xFFE0E0E0};
  return image;
}

TEST_F(KitTest, AnImageStretchedAgainAndAgainKeepsItsSampling) {
  TempDir dir;
  const kit::Image image = SixColours();
  const int handle = LoadThroughFile(image, dir);
  ASSERT_NE(handle, kit::kNoImage);
  for (int frame = 0; frame < 4; ++frame) {
    const int left = 100 + 50 * frame;
    kit::ClearScreen();
    kit::DrawStretched(left, 50, left + 33, 90, handle, true);
    kit::Flip();
    EXPECT_TRUE(ScreenIs([&](int x, int y) -> Pixel {
      if (x < left || x >= left + 33 || y < 50 || y >= 90) return 0;
      return image.argb[(y - 50) / 20 * 3 + (x - left) / 11] & 0xFFFFFFu;
    })) << "frame "
        << frame;
  }
}

// Six tile sizes of about 180 KB each, each stretched twice a frame, one size a frame, three
// times round: the kit keeps what it resamples within 512 KB, lets the least recent go, and every
// frame still shows each block of the image where it belongs.
TEST_F(KitTest, ResampledSizesStayWithinTheirBudgetAndKeepTheirSampling) {
  TempDir dir;
  const kit::Image image = SixColours();
  const int handle = LoadThroughFile(image, dir);
  ASSERT_NE(handle, kit::kNoImage);
  constexpr int kBlockHeight = 100;
  constexpr std::size_t kBudget = 512 * 1024;
  std::size_t most = 0;
  for (int frame = 0; frame < 18; ++frame) {
    const int block = 70 + 2 * (frame % 6);  // 210 to 240 pixels wide, 200 high
    const int width = 3 * block;
    kit::ClearScreen();
    kit::DrawStretched(0, 0, width, 2 * kBlockHeight, handle, true);
    kit::DrawStretched(400, 300, 400 + width, 300 + 2 * kBlockHeight, handle, true);
    kit::Flip();
    EXPECT_TRUE(ScreenIs([&](int x, int y) -> Pixel {
      for (const auto& [left, top] : {std::pair{0, 0}, std::pair{400, 300}}) {
        if (x >= left && x < left + width && y >= top && y < top + 2 * kBlockHeight) {
          return image.argb[(y - top) / kBlockHeight * 3 + (x - left) / block] & 0xFFFFFFu;
        }
      }
      return 0;
    })) << "frame "
        << frame;
    const std::size_t kept = kit::headless::ResampledBytes();
    EXPECT_LE(kept, kBudget) << "frame " << frame;
    most = std::max(most, kept);
  }
  // The sizes drawn twice a frame are kept at all: at least two of them at once.
  EXPECT_GE(most, 2u * 3 * 70 * 2 * kBlockHeight * 4);
}

TEST_F(KitTest, HandlesOfNoImageDrawNothing) {
  TempDir dir;
  ASSERT_EQ(LoadThroughFile(SolidImage(4, 4, 0xFFFFFFFF), dir), 0);
  for (const int handle : {kit::kNoImage, kit::kBackBuffer, 1, 1000, INT_MIN}) {
    kit::DrawStretched(0, 0, 50, 50, handle, false);
    kit::DrawRotated(100, 100, 2, 0, handle, false, false);
    EXPECT_TRUE(ScreenIsAll(0)) << "handle " << handle;
  }
}

struct RotatedCase {
  const char* name;
  double scale;
  int first, last;  // the covered columns and rows, inclusive
};

const RotatedCase kRotated[] = {
    {"ScaleOne", 1, 90, 109},
    {"Halved", 0.5, 95, 104},
    {"Doubled", 2, 80, 119},
};

class DrawRotatedTest : public KitTest, public testing::WithParamInterface<RotatedCase> {};

TEST_P(DrawRotatedTest, CoversTheScaledImageAroundItsCentre) {
  const RotatedCase& c = GetParam();
  TempDir dir;
  const int image = LoadThroughFile(SolidImage(20, 20, 0xFF336699), dir);
  ASSERT_NE(image, kit::kNoImage);
  kit::DrawRotated(100, 100, c.scale, 0, image, true, false);
  EXPECT_TRUE(ScreenIs([&c](int x, int y) -> Pixel {
    return c.first <= x && x <= c.last && c.first <= y && y <= c.last ? 0x336699 : 0;
  }));
}

INSTANTIATE_TEST_SUITE_P(Scales, DrawRotatedTest, testing::ValuesIn(kRotated),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Boxes, clearing and the blend mode -----------------------------------------------------

TEST_F(KitTest, BoxIsFilledOrOutlined) {
  constexpr Pixel kColour = 0x0A0B0C;
  for (const bool filled : {true, false}) {
    kit::ClearScreen();
    kit::DrawBox(10, 20, 15, 24, kColour, filled);
    EXPECT_TRUE(ScreenIs([filled](int x, int y) -> Pixel {
      const bool inside = 10 <= x && x < 15 && 20 <= y && y < 24;
      const bool onFrame = x == 10 || x == 14 || y == 20 || y == 23;
      return inside && (filled || onFrame) ? kColour : 0;
    })) << (filled ? "filled" : "outline");
  }
}

TEST_F(KitTest, BlendModeHoldsAcrossFramesUntilSetAgain) {
  constexpr Pixel kColour = 0x336699;
  kit::SetBlendMode(kit::kBlendComplement, 255);
  for (int frame = 0; frame < 3; ++frame) {
    kit::ClearScreen();
    kit::DrawBox(0, 0, 2, 2, kColour, true);
    EXPECT_EQ(kit::headless::BlendMode(), kit::kBlendComplement) << "frame " << frame;
    EXPECT_EQ(Hex(Screen().At(1, 1)), Hex(Complement(kColour))) << "frame " << frame;
    kit::Flip();
  }
  EXPECT_EQ(kit::headless::Frames(), 3);

  kit::SetBlendMode(kit::kBlendNone, 255);
  kit::Flip();
  kit::DrawBox(0, 0, 2, 2, kColour, true);
  EXPECT_EQ(kit::headless::BlendMode(), kit::kBlendNone);
  EXPECT_EQ(Hex(Screen().At(1, 1)), Hex(kColour));
}

TEST_F(KitTest, ClearScreenIsBlackWhateverTheBlend) {
  const struct {
    int mode, parameter;
  } blends[] = {{kit::kBlendNone, 255},
                {kit::kBlendNone, 128},
                {kit::kBlendComplement, 255},
                {kit::kBlendComplement, 128},
                {kit::kBlendComplement, 0}};
  for (const auto& blend : blends) {
    kit::SetBlendMode(kit::kBlendNone, 255);
    kit::DrawBox(0, 0, kWidth, kHeight, 0x808080, true);
    kit::SetBlendMode(blend.mode, blend.parameter);
    kit::ClearScreen();
    EXPECT_TRUE(ScreenIsAll(0)) << "mode " << blend.mode << ", parameter " << blend.parameter;
  }
}

// ---- One frame after another ----------------------------------------------------------------

// A filled box of one frame, drawn under the complement or the normal blend.
struct FrameBox {
  int x1, y1, x2, y2;
  Pixel colour;
  bool complement = false;
};

struct FramePairCase {
  const char* name;
  std::vector<FrameBox> first, second;
  bool secondClears = true;  // the second frame starts with a clear; else it draws over the first
};

void DrawFrameBoxes(const std::vector<FrameBox>& boxes) {
  for (const FrameBox& box : boxes) {
    kit::SetBlendMode(box.complement ? kit::kBlendComplement : kit::kBlendNone, 255);
    kit::DrawBox(box.x1, box.y1, box.x2, box.y2, box.colour, true);
  }
  kit::SetBlendMode(kit::kBlendNone, 255);
}

// Opaque boxes painted in order: the last one holding the pixel gives its colour (complemented
// under the complement).
Pixel Painted(const std::vector<FrameBox>& boxes, int x, int y, Pixel under) {
  for (const FrameBox& box : boxes) {
    if (box.x1 <= x && x < box.x2 && box.y1 <= y && y < box.y2) {
      under = box.complement ? Complement(box.colour) : box.colour;
    }
  }
  return under;
}

constexpr Pixel kRed = 0xC01010, kGreen = 0x10C010, kBlue = 0x1010C0, kGrey = 0x606060;

const FramePairCase kFramePairs[] = {
    {"TheSameFrameAgain",
     {{10, 10, 60, 40, kRed}, {30, 20, 90, 70, kBlue}},
     {{10, 10, 60, 40, kRed}, {30, 20, 90, 70, kBlue}}},
    {"ABoxChangesColourInPlace",
     {{10, 10, 60, 40, kRed}, {30, 20, 90, 70, kBlue}},
     {{10, 10, 60, 40, kGreen}, {30, 20, 90, 70, kBlue}}},
    {"ABoxGrowsByAColumn", {{10, 10, 60, 40, kRed}}, {{10, 10, 61, 40, kRed}}},
    {"ABoxShrinksByAColumnOnEachSide", {{10, 10, 60, 40, kRed}}, {{11, 10, 59, 40, kRed}}},
    {"ABoxMovesDown", {{10, 10, 60, 40, kRed}}, {{10, 30, 60, 60, kRed}}},
    {"ABoxIsLeftOut",
     {{10, 10, 60, 40, kRed}, {30, 20, 90, 70, kGreen}, {50, 50, 120, 80, kBlue}},
     {{10, 10, 60, 40, kRed}, {50, 50, 120, 80, kBlue}}},
    {"ABoxIsAddedBetween",
     {{10, 10, 60, 40, kRed}, {50, 50, 120, 80, kBlue}},
     {{10, 10, 60, 40, kRed}, {30, 20, 90, 70, kGreen}, {50, 50, 120, 80, kBlue}}},
    {"TheLastBoxIsGone",
     {{10, 10, 60, 40, kRed}, {30, 20, 90, 70, kBlue}},
     {{10, 10, 60, 40, kRed}}},
    {"TheSameBoxUnderTheComplement", {{10, 10, 60, 40, kRed}}, {{10, 10, 60, 40, kRed, true}}},
    {"ABoxHiddenUnderAnotherChanges",
     {{20, 20, 40, 40, kRed}, {10, 10, 60, 60, kGrey}},
     {{20, 20, 40, 40, kGreen}, {10, 10, 60, 60, kGrey}}},
    {"ABoxHalfUnderAnotherChanges",
     {{20, 20, 80, 40, kRed}, {10, 10, 60, 60, kGrey}},
     {{20, 20, 80, 40, kGreen}, {10, 10, 60, 60, kGrey}}},
    {"ABoxUnderAnotherMoves",
     {{0, 0, 800, 600, kGrey}, {100, 100, 300, 300, kRed}, {150, 150, 250, 250, kBlue}},
     {{0, 0, 800, 600, kGrey}, {120, 100, 320, 300, kRed}, {150, 150, 250, 250, kBlue}}},
    {"DrawnOverTheLastFrame", {{10, 10, 60, 40, kRed}}, {{30, 20, 90, 70, kBlue}}, false},
};

class FramePairTest : public KitTest, public testing::WithParamInterface<FramePairCase> {};

// However little or much the second frame changes, the screen shows exactly its pixels.
TEST_P(FramePairTest, ScreenShowsTheSecondFrame) {
  const FramePairCase& c = GetParam();
  kit::ClearScreen();
  DrawFrameBoxes(c.first);
  kit::Flip();
  if (c.secondClears) kit::ClearScreen();
  DrawFrameBoxes(c.second);
  kit::Flip();
  EXPECT_TRUE(ScreenIs([&c](int x, int y) {
    const Pixel under = c.secondClears ? 0 : Painted(c.first, x, y, 0);
    return Painted(c.second, x, y, under);
  }));
}

// ---- Frames drawn straight into memory a backend lends --------------------------------------

// A colour none of these frames draws: memory the kit has not written to still holds it.
constexpr Pixel kUnwritten = 0xABCDEF;

// The lent memory as a backend's `beforeWriting` found it, at each call.
std::vector<std::vector<Pixel>> lentSeen;
const std::vector<Pixel>* lentWatched = nullptr;
void NoteLentMemory() {
  lentSeen.push_back(*lentWatched);
}

testing::AssertionResult MemoryIs(const std::vector<Pixel>& memory,
                                  const std::function<Pixel(int, int)>& want) {
  kit::Canvas canvas = kit::MakeCanvas(kWidth, kHeight);
  std::copy(memory.begin(), memory.end(), canvas.pixels.begin());
  return kittest::CanvasIs(canvas, want, Hex);
}

// Lent between two frames the memory a display reads, the kit copies the first frame there and
// draws the second there too, telling the backend before it writes anything (the display may
// still be reading the first); a frame that changes pixels cannot go untold. Once the memory is
// taken back, frames are drawn on the canvas's own pixels again, and the memory is left alone.
TEST_P(FramePairTest, MemoryLentToTheCanvasShowsTheSecondFrame) {
  const FramePairCase& c = GetParam();
  std::vector<Pixel> memory(static_cast<std::size_t>(kWidth) * kHeight, kUnwritten);
  lentWatched = &memory;
  kit::ClearScreen();
  DrawFrameBoxes(c.first);
  kit::Flip();
  ASSERT_TRUE(kit::LendCanvas(memory.data(), kWidth, kHeight, NoteLentMemory));
  const auto first = [&c](int x, int y) { return Painted(c.first, x, y, 0); };
  const auto second = [&c](int x, int y) {
    return Painted(c.second, x, y, c.secondClears ? 0 : Painted(c.first, x, y, 0));
  };
  EXPECT_TRUE(MemoryIs(memory, first)) << "as lent";

  lentSeen.clear();
  if (c.secondClears) kit::ClearScreen();
  DrawFrameBoxes(c.second);
  kit::Flip();
  EXPECT_TRUE(MemoryIs(memory, second)) << "after the second frame";
  if (!lentSeen.empty()) {
    EXPECT_TRUE(MemoryIs(lentSeen.front(), first)) << "when first told";
  }
  bool changed = false;
  for (int y = 0; y < kHeight && !changed; ++y) {
    for (int x = 0; x < kWidth && !changed; ++x) changed = first(x, y) != second(x, y);
  }
  if (changed) {
    EXPECT_FALSE(lentSeen.empty()) << "the backend was never told";
  }

  kit::TakeBackCanvas(memory.data());
  lentSeen.clear();
  kit::ClearScreen();
  kit::Flip();
  EXPECT_TRUE(ScreenIsAll(0)) << "taken back";
  EXPECT_TRUE(MemoryIs(memory, second)) << "taken back";
  EXPECT_TRUE(lentSeen.empty()) << "taken back";
  lentWatched = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Changes, FramePairTest, testing::ValuesIn(kFramePairs),
                         [](const auto& info) { return std::string(info.param.name); });

// Memory of another size than the canvas is refused, and never written.
TEST_F(KitTest, MemoryOfAnotherSizeIsNotLent) {
  const struct {
    const char* name;
    int width, height;
  } cases[] = {
      {"narrower", kWidth - 1, kHeight},
      {"wider", kWidth + 1, kHeight},
      {"shorter", kWidth, kHeight - 1},
  };
  for (const auto& c : cases) {
    std::vector<Pixel> memory(static_cast<std::size_t>(kWidth + 1) * (kHeight + 1), kUnwritten);
    lentWatched = &memory;
    lentSeen.clear();
    EXPECT_FALSE(kit::LendCanvas(memory.data(), c.width, c.height, NoteLentMemory)) << c.name;
    kit::ClearScreen();
    kit::DrawBox(10, 20, 15, 24, kRed, true);
    kit::Flip();
    EXPECT_EQ(std::count(memory.begin(), memory.end(), kUnwritten),
              static_cast<long>(memory.size()))
        << c.name;
    EXPECT_TRUE(lentSeen.empty()) << c.name;
    EXPECT_EQ(Hex(Screen().At(10, 20)), Hex(kRed)) << c.name;
  }
  lentWatched = nullptr;
}

// The kit's end ends a loan: the canvas of the next start is its own, and a late take-back of the
// memory changes nothing.
TEST_F(KitTest, EndEndsALoan) {
  std::vector<Pixel> memory(static_cast<std::size_t>(kWidth) * kHeight, kUnwritten);
  lentWatched = &memory;
  lentSeen.clear();
  kit::ClearScreen();
  kit::Flip();
  ASSERT_TRUE(kit::LendCanvas(memory.data(), kWidth, kHeight, NoteLentMemory));
  kit::End();
  ASSERT_EQ(kit::Start(), 0);
  lentSeen.clear();
  kit::ClearScreen();
  kit::DrawBox(10, 20, 15, 24, kRed, true);
  kit::Flip();
  EXPECT_EQ(std::count(memory.begin(), memory.end(), Pixel{0}), static_cast<long>(memory.size()));
  EXPECT_TRUE(lentSeen.empty());
  kit::TakeBackCanvas(memory.data());
  EXPECT_EQ(Hex(Screen().At(10, 20)), Hex(kRed));
  EXPECT_EQ(Hex(Screen().At(9, 20)), Hex(0));
  lentWatched = nullptr;
}

// ---- Text -----------------------------------------------------------------------------------

// The glyph as the font file itself gives it.
kit::Glyph FontFileGlyph(std::uint32_t codepoint) {
  char key[16];
  std::snprintf(key, sizeof key, "%04X:", static_cast<unsigned>(codepoint));
  std::ifstream file(kFontFile);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::uint32_t parsed = 0;
    kit::Glyph glyph;
    if (kit::ParseGlyphLine(line, parsed, glyph)) return glyph;
  }
  ADD_FAILURE() << "no glyph " << key << " in " << kFontFile;
  return {};
}

struct TextCase {
  const char* name;
  const char* text;  // code page 932
  std::vector<std::uint32_t> codepoints;
  std::vector<int> widths;
  int mode;
};

const TextCase kTexts[] = {
    {"HalfWidthA", "A", {0x41}, {8}, kit::kBlendNone},
    {"FullWidthHa", "\x83\x6E", {0x30CF}, {16}, kit::kBlendNone},
    {"MixedWidths",
     "A\x83\x6E"
     "A",
     {0x41, 0x30CF, 0x41},
     {8, 16, 8},
     kit::kBlendNone},
    {"ComplementA", "A", {0x41}, {8}, kit::kBlendComplement},
};

class DrawTextTest : public KitTest, public testing::WithParamInterface<TextCase> {};

TEST_P(DrawTextTest, ColoursExactlyTheFontsGlyphPixels) {
  const TextCase& c = GetParam();
  constexpr Pixel kBackground = 0x203040;
  constexpr Pixel kColour = 0xF0E0D0;
  constexpr int kX = 37;
  constexpr int kY = 50;

  // The cells laid out from the font file: each starts where the one before it ends.
  struct Cell {
    int left;
    kit::Glyph glyph;
  };
  std::vector<Cell> cells;
  int left = kX;
  for (std::size_t i = 0; i < c.codepoints.size(); ++i) {
    const kit::Glyph glyph = FontFileGlyph(c.codepoints[i]);
    ASSERT_EQ(glyph.width, c.widths[i]) << "character " << i;
    cells.push_back({left, glyph});
    left += glyph.width;
  }

  kit::DrawBox(0, 0, kWidth, kHeight, kBackground, true);
  kit::SetBlendMode(c.mode, 255);
  kit::DrawText(kX, kY, kColour, c.text);

  const Pixel ink = c.mode == kit::kBlendComplement ? Complement(kColour) : kColour;
  EXPECT_TRUE(ScreenIs([&](int x, int y) {
    if (y < kY || y >= kY + kit::kGlyphHeight) return kBackground;
    for (const Cell& cell : cells) {
      const int column = x - cell.left;
      if (column < 0 || column >= cell.glyph.width) continue;
      const bool set = (cell.glyph.rows[y - kY] >> (cell.glyph.width - 1 - column) & 1) != 0;
      return set ? ink : kBackground;
    }
    return kBackground;
  }));
}

INSTANTIATE_TEST_SUITE_P(Glyphs, DrawTextTest, testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// A text decodes to code points of code page 932 alone, so of a font the kit keeps only those
// glyphs (and U+FFFD, which stands for bytes that do not decode): the rest could never be drawn.
TEST_F(KitTest, KeepsOnlyTheGlyphsATextCanAskFor) {
  TempDir dir;
  const std::string path = dir.File("font.hex");
  const std::string solid8(32, 'F'), solid16(64, 'F');
  {
    std::ofstream file(path);
    file << "0041:" << solid8 << "\n"     // A
         << "00E9:" << solid8 << "\n"     // é: not in code page 932
         << "0E01:" << solid8 << "\n"     // a Thai letter: not in it either
         << "3042:" << solid16 << "\n"    // あ, 0x82 0xA0
         << "FF71:" << solid8 << "\n"     // half-width ｱ, 0xB1
         << "FFFD:" << solid16 << "\n"    // what a stray byte becomes
         << "1F600:" << solid16 << "\n";  // beyond the 16-bit code points
  }
  kit::headless::UseFontFile(path.c_str());
  EXPECT_EQ(kit::headless::FontGlyphs(), 4u);
  // Each kept glyph is a solid block: A (8), あ (16), ｱ (8) and a stray 0x80 (16) side by side.
  kit::DrawText(0, 0, 0xFFFFFF, "A\x82\xA0\xB1\x80");
  EXPECT_TRUE(ScreenIs([](int x, int y) -> Pixel { return y < 16 && x < 48 ? 0xFFFFFF : 0; }));
  kit::headless::UseFontFile(kFontFile);
}

// ---- Click log ------------------------------------------------------------------------------

TEST_F(KitTest, EmptyClickLogLeavesTheOutputsAlone) {
  int button = 7, x = 8, y = 9;
  EXPECT_EQ(kit::ReadClick(&button, &x, &y), -1);
  EXPECT_EQ(button, 7);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 9);
}

// Presses numbered from `first`: the button cycles, x is the number, y follows it.
void Press(int first, int last) {
  const int buttons[] = {kit::kButtonLeft, kit::kButtonRight, kit::kButtonMiddle};
  for (int i = first; i <= last; ++i) {
    EXPECT_TRUE(kit::headless::Press(buttons[i % 3], i, 1000 + i)) << "press " << i;
  }
}

void ExpectReads(int first, int last) {
  const int buttons[] = {kit::kButtonLeft, kit::kButtonRight, kit::kButtonMiddle};
  for (int i = first; i <= last; ++i) {
    int button = 0, x = 0, y = 0;
    ASSERT_EQ(kit::ReadClick(&button, &x, &y), 0) << "read " << i;
    EXPECT_EQ(button, buttons[i % 3]) << "read " << i;
    EXPECT_EQ(x, i) << "read " << i;
    EXPECT_EQ(y, 1000 + i) << "read " << i;
  }
}

TEST_F(KitTest, ClickLogKeepsTheOldest32InOrder) {
  Press(0, 31);
  EXPECT_FALSE(kit::headless::Press(kit::kButtonLeft, 32, 1032));
  EXPECT_EQ(kit::headless::PendingClicks(), 32);
  ExpectReads(0, 31);

  int button = -5, x = -6, y = -7;
  EXPECT_EQ(kit::ReadClick(&button, &x, &y), -1);
  EXPECT_EQ(button, -5);
  EXPECT_EQ(x, -6);
  EXPECT_EQ(y, -7);
}

TEST_F(KitTest, ClickLogMakesRoomAsItIsRead) {
  Press(0, 31);
  ExpectReads(0, 4);
  Press(32, 36);
  EXPECT_FALSE(kit::headless::Press(kit::kButtonLeft, 37, 1037));
  ExpectReads(5, 36);
  EXPECT_EQ(kit::headless::PendingClicks(), 0);
}

// ---- Keys and presses the keyboard makes -----------------------------------------------------

TEST_F(KitTest, EmptyKeyLogLeavesTheOutputsAlone) {
  int key = 7;
  bool shift = true;
  EXPECT_EQ(kit::ReadKey(&key, &shift), -1);
  EXPECT_EQ(key, 7);
  EXPECT_TRUE(shift);
}

// Which presses of which keys the log keeps: the game's seven keys, Shift noted; a held key's
// repeats for the arrows and Tab, never for Enter and Space.
struct TypedCase {
  const char* name;
  int key;
  bool shift, repeat;
  bool kept;
};
const TypedCase kTypedCases[] = {
    {"Up", kit::kKeyUp, false, false, true},
    {"DownRepeated", kit::kKeyDown, false, true, true},
    {"LeftRepeated", kit::kKeyLeft, false, true, true},
    {"Right", kit::kKeyRight, false, false, true},
    {"ShiftTab", kit::kKeyTab, true, false, true},
    {"TabRepeated", kit::kKeyTab, false, true, true},
    {"Enter", kit::kKeyEnter, false, false, true},
    {"EnterRepeated", kit::kKeyEnter, false, true, false},
    {"ShiftSpace", kit::kKeySpace, true, false, true},
    {"SpaceRepeated", kit::kKeySpace, false, true, false},
    {"Escape", kit::kEscapeKey, false, false, false},
    {"LetterA", 0x1E, false, false, false},
};
class TypedKeyTest : public KitTest, public testing::WithParamInterface<TypedCase> {};
INSTANTIATE_TEST_SUITE_P(Keys, TypedKeyTest, testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(TypedKeyTest, IsLoggedOnlyWhenTheGameReadsIt) {
  const TypedCase& c = GetParam();
  EXPECT_EQ(kit::headless::Type(c.key, c.shift, c.repeat), c.kept);
  int key = -1;
  bool shift = !c.shift;
  if (!c.kept) {
    EXPECT_EQ(kit::ReadKey(&key, &shift), -1);
    return;
  }
  ASSERT_EQ(kit::ReadKey(&key, &shift), 0);
  EXPECT_EQ(key, c.key);
  EXPECT_EQ(shift, c.shift);
  EXPECT_EQ(kit::ReadKey(&key, &shift), -1);
}

TEST_F(KitTest, KeyLogKeepsTheOldest32InOrderAndMakesRoomAsItIsRead) {
  const int keys[] = {kit::kKeyUp, kit::kKeyRight, kit::kKeyDown, kit::kKeyLeft};
  // Key i is keys[i % 4], with Shift on every third.
  const auto type = [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      EXPECT_TRUE(kit::headless::Type(keys[i % 4], i % 3 == 0)) << "key " << i;
    }
  };
  const auto expectReads = [&](int first, int last) {
    for (int i = first; i <= last; ++i) {
      int key = 0;
      bool shift = false;
      ASSERT_EQ(kit::ReadKey(&key, &shift), 0) << "read " << i;
      EXPECT_EQ(key, keys[i % 4]) << "read " << i;
      EXPECT_EQ(shift, i % 3 == 0) << "read " << i;
    }
  };
  type(0, 31);
  EXPECT_FALSE(kit::headless::Type(kit::kKeyTab));
  EXPECT_EQ(kit::headless::PendingKeys(), 32);
  expectReads(0, 2);
  type(32, 34);
  EXPECT_FALSE(kit::headless::Type(kit::kKeyTab));
  expectReads(3, 34);
  EXPECT_EQ(kit::headless::PendingKeys(), 0);
}

TEST_F(KitTest, EndLetsWaitingKeysAndPressesGo) {
  ASSERT_TRUE(kit::headless::Type(kit::kKeyUp));
  ASSERT_TRUE(kit::PressFromKeys(10, 20));
  kit::End();
  ASSERT_EQ(kit::Start(), 0);
  EXPECT_EQ(kit::headless::PendingKeys(), 0);
  EXPECT_EQ(kit::headless::PendingClicks(), 0);
}

// A press the keyboard makes is a left press in the same log as the mouse's, in the order made;
// each read tells which made the press it took.
// The key test of Escape: held now, or pressed since the test before (a tap whose press and
// release both came between two frames) gives 1; a tap is seen by one test, a held key by each.
struct EscapeCase {
  const char* name;
  bool held;
  int taps;
  int asked;  // the key the game tests
  int first, second;
};
const EscapeCase kEscapeCases[] = {
    {"Untouched", false, 0, kit::kEscapeKey, 0, 0},
    {"Held", true, 0, kit::kEscapeKey, 1, 1},
    {"Tapped", false, 1, kit::kEscapeKey, 1, 0},
    {"TappedTwice", false, 2, kit::kEscapeKey, 1, 0},
    {"TappedWhileHeld", true, 1, kit::kEscapeKey, 1, 1},
    {"TappedButAnotherKeyAskedFor", false, 1, kit::kKeyUp, 0, 0},
    {"HeldButAnotherKeyAskedFor", true, 0, 0x1E, 0, 0},
};
class EscapeKeyTest : public KitTest, public testing::WithParamInterface<EscapeCase> {};
INSTANTIATE_TEST_SUITE_P(Ways, EscapeKeyTest, testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(EscapeKeyTest, IsHeldOrWasPressedSinceTheTestBefore) {
  const EscapeCase& c = GetParam();
  kit::headless::HoldEscape(c.held);
  for (int i = 0; i < c.taps; ++i) kit::headless::TapEscape();
  EXPECT_EQ(kit::KeyHeld(c.asked), c.first);
  EXPECT_EQ(kit::KeyHeld(c.asked), c.second);
}

// Tested for another key first, a tap of Escape is still there for Escape's own test.
TEST_F(KitTest, ATapOfEscapeWaitsForEscapesOwnTest) {
  kit::headless::TapEscape();
  EXPECT_EQ(kit::KeyHeld(kit::kKeyEnter), 0);
  EXPECT_EQ(kit::KeyHeld(kit::kEscapeKey), 1);
}

TEST_F(KitTest, EndLetsATapOfEscapeGo) {
  kit::headless::TapEscape();
  kit::End();
  ASSERT_EQ(kit::Start(), 0);
  EXPECT_EQ(kit::KeyHeld(kit::kEscapeKey), 0);
}

TEST_F(KitTest, KeyboardPressesShareTheClickLogAndAreToldApart) {
  ASSERT_TRUE(kit::headless::Press(kit::kButtonRight, 1, 2));
  ASSERT_TRUE(kit::PressFromKeys(3, 4));
  ASSERT_TRUE(kit::headless::Press(kit::kButtonLeft, 5, 6));
  struct Read {
    int button, x, y, fromKeys;
  };
  const Read want[] = {
      {kit::kButtonRight, 1, 2, 0}, {kit::kButtonLeft, 3, 4, 1}, {kit::kButtonLeft, 5, 6, 0}};
  for (const Read& w : want) {
    int button = 0, x = 0, y = 0;
    ASSERT_EQ(kit::ReadClick(&button, &x, &y), 0);
    EXPECT_EQ(button, w.button);
    EXPECT_EQ(x, w.x);
    EXPECT_EQ(y, w.y);
    EXPECT_EQ(kit::ClickFromKeys(), w.fromKeys) << "press at " << w.x;
  }
  // A read that finds the log empty took no press the keyboard made.
  int button = 0, x = 0, y = 0;
  ASSERT_TRUE(kit::PressFromKeys(7, 8));
  ASSERT_EQ(kit::ReadClick(&button, &x, &y), 0);
  EXPECT_EQ(kit::ReadClick(&button, &x, &y), -1);
  EXPECT_EQ(kit::ClickFromKeys(), 0);
}

TEST_F(KitTest, KeyboardPressesCountAgainstTheLogs32) {
  for (int i = 0; i < 31; ++i) ASSERT_TRUE(kit::headless::Press(kit::kButtonLeft, i, i));
  EXPECT_TRUE(kit::PressFromKeys(100, 100));
  EXPECT_FALSE(kit::PressFromKeys(101, 101));
  EXPECT_FALSE(kit::headless::Press(kit::kButtonLeft, 102, 102));
}

TEST_F(KitTest, ImageSizeIsThePixelSizeOfTheFile) {
  TempDir dir;
  const int image = LoadThroughFile(SolidImage(7, 3, 0xFFFFFFFF), dir);
  ASSERT_NE(image, kit::kNoImage);
  int width = 0, height = 0;
  ASSERT_EQ(kit::ImageSize(image, &width, &height), 0);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 3);
  width = height = -9;
  EXPECT_EQ(kit::ImageSize(kit::kNoImage, &width, &height), -1);
  EXPECT_EQ(kit::ImageSize(image + 1, &width, &height), -1);
  EXPECT_EQ(width, -9);
  EXPECT_EQ(height, -9);
}

// ---- Random numbers and colours -------------------------------------------------------------

class RandomRangeTest : public KitTest, public testing::WithParamInterface<int> {};

TEST_P(RandomRangeTest, GivesEveryValueFromZeroToNAndNoOther) {
  const int n = GetParam();
  kit::headless::SeedRandom(20240611);
  std::set<int> seen;
  for (int draw = 0; draw < (n + 1) * 64; ++draw) {
    const int value = kit::RandomInt(n);
    ASSERT_GE(value, 0) << "n " << n;
    ASSERT_LE(value, n) << "n " << n;
    seen.insert(value);
  }
  EXPECT_EQ(static_cast<int>(seen.size()), n + 1) << "n " << n;
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandomRangeTest, testing::Values(0, 1, 2, 23, 31, 255, 1000));

TEST_F(KitTest, RandomStaysInRangeForTheLargestN) {
  kit::headless::SeedRandom(5);
  for (int draw = 0; draw < 1000; ++draw) EXPECT_GE(kit::RandomInt(INT_MAX), 0);
}

std::vector<int> Draws() {
  std::vector<int> values;
  for (int i = 0; i < 64; ++i) values.push_back(kit::RandomInt(1000000));
  return values;
}

TEST_F(KitTest, SeededRandomRepeatsItsSequence) {
  kit::headless::SeedRandom(42);
  const std::vector<int> first = Draws();
  kit::headless::SeedRandom(42);
  EXPECT_EQ(Draws(), first);

  // The seed holds for later starts too.
  kit::End();
  ASSERT_EQ(kit::Start(), 0);
  EXPECT_EQ(Draws(), first);

  kit::headless::SeedRandom(43);
  EXPECT_NE(Draws(), first);
}

TEST_F(KitTest, ScriptedRandomGivesItsValuesInOrderAndReportsWhatWentAgainstIt) {
  kit::headless::SeedRandom(42);
  const std::vector<int> generated = Draws();
  kit::headless::ScriptRandom({{9, 9}});
  kit::End();
  EXPECT_EQ(kit::headless::ScriptedDrawsLeft(), 0) << "End forgets the script";
  kit::headless::SeedRandom(42);
  kit::headless::ScriptRandom({{31, 7}, {23, 0}, {2, 2}});
  ASSERT_EQ(kit::Start(), 0);  // the script lasts across a start
  EXPECT_EQ(kit::RandomInt(31), 7);
  EXPECT_EQ(kit::RandomInt(23), 0);
  EXPECT_EQ(kit::headless::ScriptedDrawsLeft(), 1);
  EXPECT_EQ(kit::headless::ScriptProblem(), "");
  EXPECT_EQ(kit::RandomInt(5), 2);
  EXPECT_EQ(kit::headless::ScriptProblem(), "draw 3 asked for 0..5, the script has 0..2");
  EXPECT_EQ(kit::headless::ScriptedDrawsLeft(), 0);

  kit::headless::ScriptRandom({{4, 1}});
  EXPECT_EQ(kit::RandomInt(4), 1);
  EXPECT_EQ(kit::headless::ScriptProblem(), "");
  // Once the script is used up, the generator takes over where it stood.
  EXPECT_EQ(Draws(), generated);
  EXPECT_EQ(kit::headless::ScriptProblem(), "a draw 0..1000000 after the script's 1 draws");
}

TEST(ColourOf, PacksRedGreenBlue) {
  const struct {
    int red, green, blue;
    kit::Colour want;
  } cases[] = {
      {0, 0, 0, 0x000000},   {255, 0, 0, 0xFF0000},        {0, 255, 0, 0x00FF00},
      {0, 0, 255, 0x0000FF}, {0x12, 0x34, 0x56, 0x123456}, {255, 255, 255, 0xFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(kit::ColourOf(c.red, c.green, c.blue)), Hex(c.want))
        << c.red << ", " << c.green << ", " << c.blue;
  }
}

}  // namespace
