// Keyboard play: where the cursor stands and goes on each screen, where Enter and Space press,
// its frame's pixels, and whole games played from the keys alone.
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "main/cursor.h"
#include "puzzle/board.h"
#include "puzzle/play.h"

namespace testgame {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr kit::Colour kWhite = 0xFFFFFF;
constexpr kit::Colour kBlack = 0x000000;

// ---- Where the cursor goes and where it presses ----------------------------------------------

struct Typed {
  int key;
  bool shift = false;
};
constexpr Typed kUp{kit::kKeyUp}, kDown{kit::kKeyDown}, kLeft{kit::kKeyLeft},
    kRight{kit::kKeyRight}, kTab{kit::kKeyTab}, kShiftTab{kit::kKeyTab, true};

enum class Scene { kTitle, kQuestion, kPlay3, kPlay4, kPlay5, kCleared, kFailed, kEnding };

GameState SceneState(Scene scene) {
  GameState state;
  switch (scene) {
    case Scene::kTitle:
      break;
    case Scene::kQuestion:
      state.eraseConfirm = true;
      break;
    case Scene::kPlay3:
    case Scene::kPlay4:
    case Scene::kPlay5:
      state.screen = kPlayScreen;
      state.boardSize = scene == Scene::kPlay3 ? 3 : scene == Scene::kPlay4 ? 4 : 5;
      state.cellSize = 540 / state.boardSize;
      break;
    case Scene::kCleared:
    case Scene::kFailed:
      state.screen = kResultScreen;
      state.cleared = scene == Scene::kCleared;
      break;
    case Scene::kEnding:
      state.screen = kEndingScreen;
      break;
  }
  return state;
}

// After a first key that only shows the cursor, `keys` move it; then Enter presses where it
// stands. The press points are worked out from the layout: a tile's centre (a 3×3 tile is 180
// pixels from x = 30, so its centres are at 120, 300 and 480), the centre of the drawn label
// and buttons beside the board, of the question's answer boxes, and the centre each image of the
// title and the result screens is drawn on.
struct PressCase {
  const char* name;
  Scene scene;
  std::vector<Typed> keys;
  int x, y;
};

const PressCase kPressCases[] = {
    // The title: continue (drawn on (250, 410)) and new story (on (550, 410)).
    {"TitleStartsOnContinue", Scene::kTitle, {}, 250, 410},
    {"TitleRightIsNewStory", Scene::kTitle, {kRight}, 550, 410},
    {"TitleRightStopsAtNewStory", Scene::kTitle, {kRight, kRight}, 550, 410},
    {"TitleUpAndDownGoNowhere", Scene::kTitle, {kUp, kDown}, 250, 410},
    {"TitleTabGoesRound", Scene::kTitle, {kTab, kTab}, 250, 410},
    {"TitleShiftTabGoesRoundBackwards", Scene::kTitle, {kShiftTab}, 550, 410},
    // The question: yes in 272..320 × 405..430, no in 443..505 × 405..430.
    {"QuestionStartsOnNo", Scene::kQuestion, {}, 474, 417},
    {"QuestionLeftIsYes", Scene::kQuestion, {kLeft}, 296, 417},
    {"QuestionTabFromNoGoesRoundToYes", Scene::kQuestion, {kTab}, 296, 417},
    // The 3×3 board, then the label (610..790 × 20..84), retry (620..690 × 500..550) and back to
    // the title (710..780 × 500..550).
    {"Board3StartsOnTheCentreTile", Scene::kPlay3, {}, 300, 300},
    {"Board3RightMovesOneTile", Scene::kPlay3, {kRight}, 480, 300},
    {"Board3RightStopsAtTheEdge", Scene::kPlay3, {kRight, kRight, kRight}, 480, 300},
    {"Board3UpStopsAtTheEdge", Scene::kPlay3, {kUp, kUp}, 300, 120},
    {"Board3LeftThenDown", Scene::kPlay3, {kLeft, kDown}, 120, 480},
    {"Board3TabReadsAlongARow", Scene::kPlay3, {kTab}, 480, 300},
    {"Board3TabFromARowsEndGoesToTheNextRow", Scene::kPlay3, {kTab, kTab}, 120, 480},
    {"Board3TabFromTheLastTileIsTheLabel", Scene::kPlay3, {kDown, kRight, kTab}, 700, 52},
    {"Board3TabAfterTheLabelIsRetry", Scene::kPlay3, {kDown, kRight, kTab, kTab}, 655, 525},
    {"Board3TabAfterRetryIsTitle", Scene::kPlay3, {kDown, kRight, kTab, kTab, kTab}, 745, 525},
    {"Board3TabAfterTitleIsTheFirstTile",
     Scene::kPlay3,
     {kDown, kRight, kTab, kTab, kTab, kTab},
     120,
     120},
    {"Board3ShiftTabFromTheFirstTileIsTitle", Scene::kPlay3, {kUp, kLeft, kShiftTab}, 745, 525},
    {"Board3ShiftTabFromTheLabelIsTheLastTile",
     Scene::kPlay3,
     {kDown, kRight, kTab, kShiftTab},
     480,
     480},
    {"Board3DownFromTheLabelIsRetry", Scene::kPlay3, {kDown, kRight, kTab, kDown}, 655, 525},
    {"Board3RightFromRetryIsTitle", Scene::kPlay3, {kDown, kRight, kTab, kDown, kRight}, 745, 525},
    {"Board3UpFromTitleIsTheLabel", Scene::kPlay3, {kUp, kLeft, kShiftTab, kUp}, 700, 52},
    {"Board3LeftFromTitleIsRetry", Scene::kPlay3, {kUp, kLeft, kShiftTab, kLeft}, 655, 525},
    {"Board3LeftFromRetryIsTheNearestTile",
     Scene::kPlay3,
     {kDown, kRight, kTab, kTab, kLeft},
     480,
     480},
    {"Board3LeftFromTheLabelIsTheTopRightTile",
     Scene::kPlay3,
     {kDown, kRight, kTab, kLeft},
     480,
     120},
    {"Board3RightFromTheLabelGoesNowhere", Scene::kPlay3, {kDown, kRight, kTab, kRight}, 700, 52},
    // The 4×4 board: tiles of 135 from x = 30, centres at 97, 232, 367 and 502; its label is
    // drawn 32 pixels high.
    {"Board4StartsRightOfAndBelowTheMiddle", Scene::kPlay4, {}, 367, 367},
    {"Board4DownTwiceStopsAtTheEdge", Scene::kPlay4, {kDown, kDown}, 367, 502},
    {"Board4LabelIsItsDrawnHalf", Scene::kPlay4, {kDown, kRight, kTab}, 700, 36},
    // The 5×5 board: tiles of 108 from x = 30, centres at 84, 192, 300, 408 and 516.
    {"Board5StartsOnTheCentreTile", Scene::kPlay5, {}, 300, 300},
    {"Board5LeftTwiceIsTheEdge", Scene::kPlay5, {kLeft, kLeft, kLeft}, 84, 300},
    // The result screens and the ending, on their images.
    {"ClearedIsNext", Scene::kCleared, {kTab, kRight}, 400, 200},
    {"FailedStartsOnRetry", Scene::kFailed, {}, 250, 400},
    {"FailedRightIsTitle", Scene::kFailed, {kRight}, 550, 400},
    {"FailedShiftTabIsTitle", Scene::kFailed, {kShiftTab}, 550, 400},
    {"EndingIsBackToTitle", Scene::kEnding, {kDown}, 400, 250},
};

class CursorPress : public testing::TestWithParam<PressCase> {
 protected:
  void SetUp() override { ASSERT_EQ(kit::Start(), 0); }
  void TearDown() override { kit::End(); }
};
INSTANTIATE_TEST_SUITE_P(Places, CursorPress, testing::ValuesIn(kPressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CursorPress, EnterPressesWhereTheKeysTookTheCursor) {
  const PressCase& c = GetParam();
  GameState state = SceneState(c.scene);
  std::vector<Typed> keys = {kDown};  // only shows the cursor
  keys.insert(keys.end(), c.keys.begin(), c.keys.end());
  keys.push_back({kit::kKeyEnter});
  for (const Typed& typed : keys) {
    ASSERT_TRUE(kit::headless::Type(typed.key, typed.shift));
    ASSERT_TRUE(TakeKey(state));
  }
  int button = 0, x = 0, y = 0;
  ASSERT_EQ(kit::ReadClick(&button, &x, &y), 0) << "Enter logs a press";
  EXPECT_EQ(button, kit::kButtonLeft);
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, c.y);
  EXPECT_EQ(kit::ClickFromKeys(), 1);
  EXPECT_EQ(kit::ReadClick(&button, &x, &y), -1) << "one Enter, one press";
}

TEST(Cursor, TheFirstKeyOnlyShowsTheCursorWhereItStands) {
  for (const int key : {kit::kKeyEnter, kit::kKeySpace, kit::kKeyRight, kit::kKeyTab}) {
    ASSERT_EQ(kit::Start(), 0);
    GameState state = SceneState(Scene::kPlay3);
    ASSERT_TRUE(kit::headless::Type(key));
    ASSERT_TRUE(TakeKey(state));
    EXPECT_TRUE(state.cursor.shown) << key;
    EXPECT_EQ(kit::headless::PendingClicks(), 0) << "key " << key << " pressed unseen";
    ASSERT_TRUE(kit::headless::Type(kit::kKeySpace));
    ASSERT_TRUE(TakeKey(state));
    int button = 0, x = 0, y = 0;
    ASSERT_EQ(kit::ReadClick(&button, &x, &y), 0);
    EXPECT_EQ(x, 300) << "key " << key << " moved the cursor it showed";
    EXPECT_EQ(y, 300) << "key " << key << " moved the cursor it showed";
    kit::End();
  }
}

// ---- Whole games from the keys ---------------------------------------------------------------

class KeyPlay : public GameTest {
 protected:
  // A key pressed before the next frame, then that frame.
  void Key(int key, bool shift = false) {
    ASSERT_TRUE(kit::headless::Type(key, shift));
    Frame();
  }
  void Keys(int key, int times) {
    for (int i = 0; i < times; ++i) Key(key);
  }
  // From the title, with the cursor hidden: shows it on continue and continues.
  void ContinueByKeys() {
    Key(kit::kKeyEnter);
    ASSERT_EQ(state_.screen, kTitleScreen) << "the first key only shows the cursor";
    Key(kit::kKeyEnter);
    ASSERT_EQ(state_.screen, kPlayScreen);
    col_ = row_ = state_.boardSize / 2;
  }
  // Walks the cursor over the board to tile (c, r) with the arrows.
  void WalkTo(int c, int r) {
    Keys(c > col_ ? kit::kKeyRight : kit::kKeyLeft, std::abs(c - col_));
    Keys(r > row_ ? kit::kKeyDown : kit::kKeyUp, std::abs(r - row_));
    col_ = c;
    row_ = r;
  }
  // Walks to every scramble centre and presses there, waiting out each flip: the puzzle is
  // solved, and judged in the next frame.
  void SolveByKeys() {
    const GameState puzzle = state_;
    for (int j = 0; j < puzzle.scrambles; ++j) {
      WalkTo(puzzle.scrambleCol[j], puzzle.scrambleRow[j]);
      Key(j % 2 == 0 ? kit::kKeyEnter : kit::kKeySpace);
      ASSERT_TRUE(state_.flipping);
      Frames(kFlipFrames - 1);
    }
  }

  int col_ = 0, row_ = 0;  // the tile the cursor stands on
};

TEST_F(KeyPlay, TheEraseQuestionIsAnsweredAndAStageClearedFromTheKeysAlone) {
  WriteSaveBytes({4, 4});
  Start(7);
  Key(kit::kKeyTab);  // shows the cursor on continue
  Key(kit::kKeyTab);  // new story
  Key(kit::kKeySpace);
  ASSERT_TRUE(state_.eraseConfirm);
  Key(kit::kKeyLeft);  // from no to yes
  EXPECT_TRUE(state_.eraseConfirm);
  Key(kit::kKeyEnter);
  EXPECT_FALSE(state_.eraseConfirm);
  EXPECT_EQ(state_.screen, kTitleScreen);
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1}));

  Key(kit::kKeyEnter);  // continue, where the cursor starts again
  ASSERT_EQ(state_.screen, kPlayScreen);
  ASSERT_EQ(state_.boardSize, 3);
  ASSERT_EQ(state_.scrambles, 1);
  col_ = row_ = 1;
  SolveByKeys();
  EXPECT_EQ(state_.moves, 1);
  Frame();
  ASSERT_EQ(state_.screen, kResultScreen);
  ASSERT_TRUE(state_.cleared);
  Key(kit::kKeySpace);  // next
  EXPECT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(state_.boardSize, 3);
  EXPECT_EQ(state_.scrambles, 2);
  EXPECT_EQ(SaveBytes(), (Bytes{3, 2}));
}

TEST_F(KeyPlay, TheQuestionStartsOnNoWhichKeepsTheSave) {
  WriteSaveBytes({4, 4});
  Start();
  Key(kit::kKeyRight);  // shows the cursor
  Key(kit::kKeyRight);
  Key(kit::kKeyEnter);
  ASSERT_TRUE(state_.eraseConfirm);
  Key(kit::kKeyEnter);
  EXPECT_FALSE(state_.eraseConfirm);
  EXPECT_EQ(SaveBytes(), (Bytes{4, 4}));
  Key(kit::kKeyEnter);  // the cursor is back on continue
  EXPECT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(state_.boardSize, 4);
}

TEST_F(KeyPlay, TheLastStageAndTheEndingFromTheKeys) {
  WriteSaveBytes({5, 7});
  Start(3);
  ContinueByKeys();
  ASSERT_EQ(state_.scrambles, 7);
  SolveByKeys();
  Frame();
  ASSERT_TRUE(state_.cleared);
  Key(kit::kKeyEnter);
  ASSERT_EQ(state_.screen, kEndingScreen);
  Key(kit::kKeySpace);
  EXPECT_EQ(state_.screen, kTitleScreen);
}

// What Enter on each place beside the board does is what a click there does.
struct BesideCase {
  const char* name;
  int tabs;  // from the last tile
  int screen, boardSize, scrambles;
};
const BesideCase kBesideCases[] = {
    {"LabelCyclesTheStage", 1, kPlayScreen, 4, 3},
    {"RetryMakesANewPuzzle", 2, kPlayScreen, 3, 2},
    {"TitleGoesBack", 3, kTitleScreen, 3, 2},
};
class BesideTheBoard : public KeyPlay, public testing::WithParamInterface<BesideCase> {};
INSTANTIATE_TEST_SUITE_P(Keys, BesideTheBoard, testing::ValuesIn(kBesideCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(BesideTheBoard, EnterActsAsAClickThere) {
  const BesideCase& c = GetParam();
  WriteSaveBytes({3, 2});
  Start(11);
  ContinueByKeys();
  WalkTo(2, 2);
  Key(kit::kKeyEnter);  // a move, so that a retry shows; one move never solves two scrambles
  Frames(kFlipFrames - 1);
  Keys(kit::kKeyTab, c.tabs);
  ASSERT_EQ(state_.screen, kPlayScreen);
  ASSERT_EQ(state_.moves, 1);
  Key(kit::kKeyEnter);
  EXPECT_EQ(state_.screen, c.screen);
  EXPECT_EQ(state_.boardSize, c.boardSize);
  EXPECT_EQ(state_.scrambles, c.scrambles);
  if (c.screen == kPlayScreen) {
    EXPECT_EQ(state_.moves, 0);
  }
}

TEST_F(KeyPlay, TheFailedScreenRetriesOrGoesBackFromTheKeys) {
  Start(5);
  ContinueByKeys();
  Fail();
  Frame();
  ASSERT_EQ(state_.screen, kResultScreen);
  ASSERT_FALSE(state_.cleared);
  Key(kit::kKeyDown);  // the mouse hid the cursor: this shows it again, on retry
  Key(kit::kKeyEnter);
  ASSERT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(state_.moves, 0);
  Fail();
  Frame();
  ASSERT_EQ(state_.screen, kResultScreen);
  Key(kit::kKeyDown);
  Key(kit::kKeyRight);
  Key(kit::kKeyEnter);
  EXPECT_EQ(state_.screen, kTitleScreen);
}

// A press made during the flip waits in the record, as a click does, and acts once.
TEST_F(KeyPlay, EnterDuringTheFlipWaitsAsAClickDoes) {
  WriteSaveBytes({4, 2});
  Start(2);
  ContinueByKeys();
  Key(kit::kKeyEnter);  // flip frame 1
  ASSERT_EQ(state_.moves, 1);
  Key(kit::kKeyLeft);   // frame 2: the cursor moves on during the flip
  Key(kit::kKeyEnter);  // frame 3
  EXPECT_EQ(state_.moves, 1);
  EXPECT_EQ(state_.clickButton, kit::kButtonLeft);
  EXPECT_EQ(state_.clickX, 232);  // the centre of tile (1, 2): 30 + 135 + 67
  EXPECT_EQ(state_.clickY, 367);  // 30 + 2 * 135 + 67
  Frames(kFlipFrames - 3);
  ASSERT_FALSE(state_.flipping);
  EXPECT_EQ(state_.moves, 1);
  Frame();
  ASSERT_EQ(state_.screen, kPlayScreen) << "the seed's puzzle is not solved by one move";
  EXPECT_EQ(state_.moves, 2);
  EXPECT_EQ(state_.hitCol, 1);
  EXPECT_EQ(state_.hitRow, 2);
  Frames(kFlipFrames + 5);
  EXPECT_EQ(state_.moves, 2) << "one Enter is one press";
}

TEST_F(KeyPlay, EscapeStillQuitsAtOnce) {
  Start();
  ASSERT_TRUE(kit::headless::Type(kit::kKeyEnter));
  kit::headless::HoldEscape(true);
  EXPECT_FALSE(RunFrame(state_, mosaic_));
  kit::headless::HoldEscape(false);
  EXPECT_FALSE(state_.cursor.shown);
}

// ---- The cursor's frame -------------------------------------------------------------------

struct Expected {
  int x, y;
  kit::Colour colour;
};

void ExpectPixels(const std::vector<Expected>& pixels, const char* where) {
  for (const Expected& e : pixels) {
    EXPECT_EQ(kit::headless::Screen().At(e.x, e.y), e.colour)
        << where << ": pixel (" << e.x << ", " << e.y << ")";
  }
}

// A 3×3 board's cells are 180 pixels: tile (1, 1) covers 210..389 both ways, tile (2, 1)
// 390..569 across. The frame is the cell's two outermost pixels, white outside, black inside.
TEST_F(KeyPlay, TheFrameShowsOnBothFacesOfATile) {
  Start();
  ContinueByKeys();
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) state_.board[c][r] = c == 2 ? kFrontFace : kBackFace;
  }
  Frame();
  const kit::Colour back = SlotColour(backImage);
  const kit::Colour front = SlotColour(frontImage);
  ExpectPixels({{210, 300, kWhite},
                {211, 300, kBlack},
                {212, 300, back},
                {389, 300, kWhite},
                {388, 300, kBlack},
                {387, 300, back},
                {300, 210, kWhite},
                {300, 211, kBlack},
                {300, 212, back},
                {300, 389, kWhite},
                {300, 388, kBlack},
                {300, 387, back},
                {209, 300, back},
                {390, 300, front}},
               "on a back face");
  Key(kit::kKeyRight);
  ExpectPixels({{390, 300, kWhite},
                {391, 300, kBlack},
                {392, 300, front},
                {569, 300, kWhite},
                {568, 300, kBlack},
                {567, 300, front},
                {480, 210, kWhite},
                {480, 211, kBlack},
                {480, 212, front},
                {480, 389, kWhite},
                {480, 388, kBlack},
                {389, 300, back},
                {210, 300, back}},
               "on a front face");
}

// The continue button, a 20-pixel image at scale 0.45, is 9 pixels wide about (250, 410): it
// covers 245.5..254.5, so 245..254 and 405..414 (y 405.5..414.5), and its frame's rings lie just
// outside: white at 243 and 256 (y 403 and 416), black at 244 and 255 (y 404 and 415). Mosaic
// cell column 10, row 16 spans 250..274 × 400..424; in frame 239 of the cycle its bar is the
// cell's colour and nearly the whole cell wide (cos 239π/160 ≈ −0.0196, so its edges are
// 250.25 and 274.75: pixels 250..273).
TEST_F(KeyPlay, TheFrameShowsOnTheMosaic) {
  Start();
  const int cell = 10 * kMosaicRows + 16;
  const kit::Colour green = 0x00FF00;
  for (int& lit : mosaic_.mosaicLit) lit = 0;
  mosaic_.mosaicLit[cell] = 1;
  mosaic_.mosaicColour[cell] = green;
  mosaic_.mosaicFrame = 237;
  Frame();  // draws frame 238, with no key: no frame
  ExpectPixels({{256, 410, green}, {243, 410, kBlack}, {250, 403, green}}, "before any key");
  Key(kit::kKeyDown);  // draws frame 239
  ExpectPixels({{256, 410, kWhite},
                {255, 410, kBlack},
                {257, 410, green},
                {243, 410, kWhite},
                {244, 410, kBlack},
                {242, 410, kBlack},
                {252, 403, kWhite},
                {252, 404, kBlack},
                {252, 402, green},
                {252, 416, kWhite},
                {252, 415, kBlack},
                {252, 417, green}},
               "on continue over a lit cell");
}

// With the question open the title behind it is complemented and the answers stand on the
// dialog's black box. The no box is 443..505 × 405..430, drawn as a white outline along its
// inside (x 443 and 504); the cursor's frame lies just outside it: white at 441, black at 442.
// The yes box is 272..320, its outline at 272 and 319, its frame white at 270, black at 271.
TEST_F(KeyPlay, TheFrameShowsOnTheComplementedTitle) {
  Start();
  Click(600, 300);
  ASSERT_TRUE(state_.eraseConfirm);
  Key(kit::kKeyTab);  // shows the cursor on no
  ExpectPixels({{440, 417, kBlack},
                {441, 417, kWhite},
                {442, 417, kBlack},
                {443, 417, kWhite},
                {506, 417, kWhite},
                {505, 417, kBlack},
                {474, 403, kWhite},
                {474, 431, kWhite},
                {270, 417, kBlack}},
               "on no");
  Key(kit::kKeyLeft);
  ExpectPixels({{269, 417, kBlack},
                {270, 417, kWhite},
                {271, 417, kBlack},
                {272, 417, kWhite},
                {321, 417, kWhite},
                {296, 403, kWhite},
                {296, 431, kWhite},
                {441, 417, kBlack}},
               "on yes");
}

// A mouse press hides the cursor; the next key shows it again where it was, and only the one
// after moves it.
TEST_F(KeyPlay, AMousePressHidesTheCursorAndAKeyShowsItWhereItWas) {
  Start();
  ContinueByKeys();
  Key(kit::kKeyRight);  // tile (2, 1): 390..569 × 210..389
  ASSERT_EQ(Pixel(390, 300), kWhite);
  Click(700, 300, kit::kButtonRight);  // changes nothing on the board
  EXPECT_NE(Pixel(390, 300), kWhite);
  EXPECT_FALSE(state_.cursor.shown);
  Key(kit::kKeyDown);
  EXPECT_EQ(Pixel(390, 300), kWhite) << "shown again on tile (2, 1)";
  Key(kit::kKeyDown);  // tile (2, 2): 390..569 × 390..569
  EXPECT_NE(Pixel(390, 300), kWhite);
  EXPECT_EQ(Pixel(390, 480), kWhite);
}

// A key that changes nothing is a frame like any other: the game comes to rest after it.
TEST_F(KeyPlay, AKeyWakesTheGameAtRestForOneFrame) {
  Start();
  ContinueByKeys();
  Frame();
  ASSERT_EQ(StepFrame(state_, mosaic_), FrameEnd::kAtRest);
  ASSERT_TRUE(kit::headless::Type(kit::kKeyUp));
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kMoving);  // to tile (1, 0)
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kAtRest);
  ASSERT_TRUE(kit::headless::Type(kit::kKeyUp));
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kMoving) << "a key at the edge";
  EXPECT_EQ(StepFrame(state_, mosaic_), FrameEnd::kAtRest);
}

}  // namespace
}  // namespace testgame
