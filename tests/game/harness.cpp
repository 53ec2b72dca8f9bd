// A whole game on the headless kit, in a folder of its own, with images of known colours.
#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "kit/canvas.h"
#include "kit/font.h"
#include "kit/system.h"
#include "puzzle/play.h"
#include "temp_folder.h"

namespace testgame {
namespace {

// The image files as the game names them on disk ("img/修練.png" in UTF-8).
const char* const kImageFiles[kImageCount] = {
    "ura.png",     "omote.png",  "quillmoss2.png", "easy.png",     "normal.png", "hard.png",
    "clear.png",   "failed.png", "retry.png",      "title.png",    "修練.png",   "thank.png",
    "present.png", "heya.png",   "continue.png",   "newstory.png", "hosi.png"};

// Paths are relative, so the current folder must already be the test's own. The assertion on a
// failed write leaves only this function.
void WriteFixtureImages() {
  std::filesystem::create_directory("img");
  for (int slot = 0; slot < kImageCount; ++slot) {
    kit::Image image;
    image.width = image.height = kFixtureImageSide;
    // The top byte makes every pixel opaque; the low 24 bits are the slot's colour.
    image.argb.assign(kFixtureImageSide * kFixtureImageSide, 0xFF000000u | SlotColour(slot));
    const std::string path = std::string("img/") + kImageFiles[slot];
    ASSERT_TRUE(kit::WriteImagePng(path.c_str(), image)) << path;
  }
}

}  // namespace

// Each pair is a draw's upper bound and the value it gives. These twelve are two tries of three
// channels for cell 0, then two for cell 1. The sums 300 and 379 are refused, and 380 is accepted
// both times.
std::vector<kit::headless::ScriptedDraw> MosaicColourDraws() {
  std::vector<kit::headless::ScriptedDraw> draws = {{255, 100}, {255, 100}, {255, 100}, {255, 200},
                                                    {255, 100}, {255, 80},  {255, 255}, {255, 0},
                                                    {255, 124}, {255, 0},   {255, 255}, {255, 125}};
  // The last two channels alone add up to 500, so each of these cells is settled at its first try
  // and takes exactly three draws.
  for (int cell = 2; cell < kMosaicCells; ++cell) {
    draws.insert(draws.end(), {{255, cell % 256}, {255, 250}, {255, 250}});
  }
  return draws;
}

// Must agree with MosaicColourDraws: 0xC86450 is (200, 100, 80) and 0x00FF7D is (0, 255, 125).
// Cell 300 gives 300 % 256 = 44, so 0x2CFAFA.
kit::Colour ScriptedMosaicColour(int cell) {
  if (cell == 0) return 0xC86450;
  if (cell == 1) return 0x00FF7D;
  return static_cast<kit::Colour>(cell % 256) << 16 | 0xFAFA;
}

// The bounds 31 and 23 are the last column and row. Cell (5, 7) is 5 * 24 + 7 = 127; these cells,
// without the repeat, are kScriptLitCells.
std::vector<kit::headless::ScriptedDraw> MosaicLightDraws() {
  // Cells are column * 24 + row.
  const int cells[][2] = {{5, 7}, {5, 7},   {31, 23}, {0, 0}, {23, 5},
                          {2, 1}, {10, 20}, {30, 0},  {0, 23}};
  std::vector<kit::headless::ScriptedDraw> draws;
  for (const auto& cell : cells) draws.insert(draws.end(), {{31, cell[0]}, {23, cell[1]}});
  return draws;
}

// Both checks are needed: a script can run without a problem and still have draws left over.
void ExpectScriptFollowed() {
  EXPECT_EQ(kit::headless::ScriptProblem(), "");
  EXPECT_EQ(kit::headless::ScriptedDrawsLeft(), 0);
}

// The scan collects cells in ascending order, so sorting the copy lets callers list them in any
// order. A cell listed twice would fail.
void ExpectLitCells(const MosaicState& mosaic, std::vector<int> lit) {
  std::sort(lit.begin(), lit.end());
  std::vector<int> litNow;
  for (int cell = 0; cell < kMosaicCells; ++cell) {
    if (mosaic.mosaicLit[cell] != 0) litNow.push_back(cell);
  }
  EXPECT_EQ(litNow, lit);
}

void ExpectScriptedColours(const MosaicState& mosaic) {
  int wrong = 0;
  for (int cell = 0; cell < kMosaicCells; ++cell) {
    // The counter rises only on a mismatch. The first four are printed in detail, and the final
    // check gives the total.
    if (mosaic.mosaicColour[cell] != ScriptedMosaicColour(cell) && ++wrong <= 4) {
      ADD_FAILURE() << "cell " << cell << " has colour " << std::hex << mosaic.mosaicColour[cell]
                    << ", want " << ScriptedMosaicColour(cell);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Compares the whole arrays, so the order of the centres counts, as do entries beyond the current
// number of scrambles.
bool SameScramble(const GameState& a, const GameState& b) {
  return std::memcmp(a.scrambleCol, b.scrambleCol, sizeof a.scrambleCol) == 0 &&
         std::memcmp(a.scrambleRow, b.scrambleRow, sizeof a.scrambleRow) == 0;
}

kit::Canvas WithSaveFailureMessage(kit::Canvas canvas) {
  // One code point per character; the loop's limit of 16 must match this list.
  const std::uint32_t message[] = {0x30BB, 0x30FC, 0x30D6, 0x30D5, 0x30A1, 0x30A4, 0x30EB, 0x3092,
                                   0x958B, 0x3051, 0x307E, 0x305B, 0x3093, 0x3067, 0x3057, 0x305F};
  kit::Font font;
  // An emptied canvas cannot equal a real screen, so a missing font fails the comparison instead
  // of passing unnoticed.
  if (!kit::LoadFont("/usr/share/unifont/unifont_jp.hex", font)) canvas.pixels.clear();
  for (int i = 0; i < 16 && font.loaded; ++i) {
    const kit::Glyph* glyph = kit::FindGlyph(font, message[i]);
    if (glyph == nullptr) {
      canvas.pixels.clear();
      break;
    }
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 16; ++column) {
        // Bit 15 is the leftmost pixel of a row.
        if (glyph->rows[row] >> (15 - column) & 1) {
          canvas.pixels[(10 + row) * canvas.pitch + 10 + 16 * i + column] = 0xFFFFFF;
        }
      }
    }
  }
  return canvas;
}

// Nothing is clipped: the text must fit inside the canvas from (x, y).
kit::Canvas WithText(kit::Canvas canvas, int x, int y, const std::u32string& text) {
  kit::Font font;
  if (!kit::LoadFont("/usr/share/unifont/unifont_jp.hex", font)) canvas.pixels.clear();
  for (std::size_t i = 0; i < text.size() && font.loaded; ++i) {
    const kit::Glyph* glyph = kit::FindGlyph(font, text[i]);
    if (glyph == nullptr) {
      canvas.pixels.clear();
      break;
    }
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < glyph->width; ++column) {
        // A row's bits are aligned to the right, so the leftmost pixel is bit 7 in an 8-pixel
        // glyph and bit 15 in a 16-pixel one.
        if (glyph->rows[row] >> (glyph->width - 1 - column) & 1) {
          canvas.pixels[(y + row) * canvas.pitch + x + column] = 0xFFFFFF;
        }
      }
    }
    x += glyph->width;
  }
  return canvas;
}

void ReportStartUpAtExit() {
  // The kit's record is made first, so that it is destroyed only after the report has read it.
  kit::headless::ToldPlayer();
  // The counts are read when the process exits, not when this is registered.
  std::atexit([] {
    std::fprintf(stderr, "images=%d frames=%ld\n", kit::headless::LoadedImages(),
                 kit::headless::Frames());
    for (const std::string& reason : kit::headless::ToldPlayer()) {
      std::fprintf(stderr, "told: %s\n", reason.c_str());
    }
  });
}

// A missing file gives an empty vector, just as an empty file does.
std::vector<unsigned char> SaveBytes() {
  std::ifstream file("save.txt", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. Write it before Start for the game to begin from it: {3, 2} continues
// on a 3x3 board with two scrambles.
void WriteSaveBytes(const std::vector<unsigned char>& bytes) {
  std::ofstream file("save.txt", std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The old folder is noted before leaving it, and the images are written only after entering the
// new one, since "img" and "save.txt" are relative paths.
void GameTest::SetUp() {
  previous_ = std::filesystem::current_path();
  folder_ = testing_support::MakeTempFolder("quillmoss-test-");
  std::filesystem::current_path(folder_);
  WriteFixtureImages();
}

void GameTest::TearDown() {
  kit::End();
  kit::SetBlendMode(kit::kBlendNone, 255);
  // Step out of the folder before deleting it.
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(folder_);
}

// Seeding comes first so that draws made during start-up follow the seed too.
void GameTest::Start(std::uint64_t seed) {
  kit::headless::SeedRandom(seed);
  ASSERT_EQ(StartUp(state_, mosaic_), 0);
}

void GameTest::StartPlaying(std::uint64_t seed) {
  Start(seed);
  Click(100, 300);
  ASSERT_EQ(state_.screen, kPlayScreen);
}

// RunFrame returns false when the game quits, as on Escape, so a test of quitting must call it
// directly.
void GameTest::Frame() {
  ASSERT_TRUE(RunFrame(state_, mosaic_));
}

void GameTest::Frames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

void GameTest::Click(int x, int y, int button) {
  ASSERT_TRUE(kit::headless::Press(button, x, y));
  Frame();
}

// The board starts at (30, 30). On a 3x3 board with 180-pixel cells, tile (2, 0) is clicked at
// (480, 120).
void GameTest::Play(int c, int r) {
  const int half = state_.cellSize / 2;
  Click(30 + c * state_.cellSize + half, 30 + r * state_.cellSize + half);
  // Click has already run the first frame of the flip.
  Frames(kFlipFrames - 1);
}

// Works from a copy of the puzzle, as playing changes state_. The result screen comes only with
// the next Frame.
void GameTest::Solve() {
  const GameState puzzle = state_;
  for (int j = 0; j < puzzle.scrambles; ++j) Play(puzzle.scrambleCol[j], puzzle.scrambleRow[j]);
}

void GameTest::Fail() {
  // Moves on a tile that is no scramble centre never clear a 3x3 or 4x4 board: they either
  // cancel in pairs or add one more distinct block to the scramble.
  const GameState puzzle = state_;
  int col = 0, row = 0;
  // Tiles are numbered down each column: on a 3x3 board, tile 5 is column 1, row 2. The search
  // stops at the first tile that is no centre.
  for (int tile = 0; tile < puzzle.boardSize * puzzle.boardSize; ++tile) {
    col = tile / puzzle.boardSize;
    row = tile % puzzle.boardSize;
    bool centre = false;
    for (int j = 0; j < puzzle.scrambles; ++j) {
      centre |= puzzle.scrambleCol[j] == col && puzzle.scrambleRow[j] == row;
    }
    if (!centre) break;
  }
  while (state_.moves < state_.scrambles) Play(col, row);
}

kit::Colour GameTest::Pixel(int x, int y) const {
  return kit::headless::Screen().At(x, y);
}

}  // namespace testgame
