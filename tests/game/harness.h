// A whole game on the headless kit, in a folder of its own, with images of known colours.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/canvas.h"
#include "kit/headless.h"
#include "kit/kit.h"
#include "main/shell.h"

namespace testgame {

// Each image slot is a solid square of its own colour, so a pixel tells which image is there.
inline kit::Colour SlotColour(int slot) {
  return kit::ColourOf(40 + slot * 12, 200 - slot * 9, 30 + (slot * 37) % 200);
}
inline constexpr int kFixtureImageSide = 20;

// Random draws for the title mosaic's set-up steps, and what they must give. The colour draws
// cover every cell: cell 0 first draws a dull (100, 100, 100) and then (200, 100, 80), whose sum
// is just bright enough; cell 1 draws (255, 0, 124), one short, then (0, 255, 125); every later
// cell k draws (k % 256, 250, 250).
std::vector<kit::headless::ScriptedDraw> MosaicColourDraws();
kit::Colour ScriptedMosaicColour(int cell);
// Column then row for nine cells, the first drawn twice: eight cells to light.
std::vector<kit::headless::ScriptedDraw> MosaicLightDraws();
inline constexpr int kScriptLitCells[] = {0, 23, 49, 127, 260, 557, 720, 767};
// The random draws went as scripted, to the script's end.
void ExpectScriptFollowed();
// The mosaic lights exactly these cells.
void ExpectLitCells(const MosaicState& mosaic, std::vector<int> lit);
// The mosaic holds the colours of MosaicColourDraws.
void ExpectScriptedColours(const MosaicState& mosaic);

// Whether two puzzles were scrambled around the same centres.
bool SameScramble(const GameState& a, const GameState& b);

// `canvas` with "セーブファイルを開けませんでした" written over it in white at (10, 10), one
// 16-pixel glyph of the system's font after another; a canvas without pixels when the font
// cannot be read.
kit::Canvas WithSaveFailureMessage(kit::Canvas canvas);
// `canvas` with `text` written over it in white from (x, y), one glyph of the system's font after
// another (8 pixels wide for a half-width character, 16 for a full-width one); a canvas without
// pixels when the font cannot be read or lacks one of them.
kit::Canvas WithText(kit::Canvas canvas, int x, int y, const std::u32string& text);

// For a child that runs start-up and exits: from now on, its exit reports on stderr what
// start-up had done by then ("images=N frames=N") and then each thing the player was told
// outside the window, a line "told: REASON" each.
void ReportStartUpAtExit();

// The bytes of save.txt, or what is left of it.
std::vector<unsigned char> SaveBytes();
void WriteSaveBytes(const std::vector<unsigned char>& bytes);

class GameTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Start-up as the program does it; the run begins on the title.
  void Start(std::uint64_t seed = 1);
  // Start-up, then a left click on continue: the saved stage's puzzle on the play screen.
  void StartPlaying(std::uint64_t seed = 1);
  void Frame();
  void Frames(int count);
  // A press logged before the next frame, then that frame.
  void Click(int x, int y, int button = kit::kButtonLeft);
  // Clicks the tile (c, r) of the current board and waits out the flip animation.
  void Play(int c, int r);
  // Clicks every scramble centre and waits out each flip: the puzzle is solved.
  void Solve();
  // Spends the whole budget without clearing the board (3x3 and 4x4 boards).
  void Fail();
  kit::Colour Pixel(int x, int y) const;

  std::filesystem::path folder_;
  GameState state_;
  MosaicState mosaic_;

 private:
  std::filesystem::path previous_;
};

}  // namespace testgame
