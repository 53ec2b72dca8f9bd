// The screen in words: what each screen says, line by line, and that the words reach the kit
// when they change and never during a flip or at rest.
#include "screens/description.h"

#include <string>
#include <vector>

#include "harness.h"
#include "kit/headless.h"
#include "main/cursor.h"
#include "puzzle/board.h"
#include "puzzle/play.h"
#include "screens/result.h"
#include "screens/title.h"

namespace testgame {
namespace {

// A 3×3 puzzle whose block around column 2, row 0 (the top right corner) is turned: rows 1 and 2
// show back on their last two tiles, row 3 is all front.
GameState CornerPuzzle(int scrambles, int moves) {
  GameState state;
  state.screen = kPlayScreen;
  state.boardSize = 3;
  state.cellSize = 180;
  state.scrambles = scrambles;
  state.moves = moves;
  for (int c = 0; c < kMaxBoardSize; ++c) {
    for (int r = 0; r < kMaxBoardSize; ++r) state.board[c][r] = c < 3 && r < 3 ? kFrontFace : -1;
  }
  for (int c = 1; c <= 2; ++c) {
    for (int r = 0; r <= 1; ++r) state.board[c][r] = kBackFace;
  }
  state.hitCol = 2;
  state.hitRow = 0;
  return state;
}

struct Told {
  const char* what;
  GameState state;
  int place;
  std::string words;
};

std::vector<Told> Cases() {
  GameState question;
  question.eraseConfirm = true;
  GameState cleared;
  cleared.screen = kResultScreen;
  cleared.cleared = true;
  GameState failed;
  failed.screen = kResultScreen;
  GameState ending;
  ending.screen = kEndingScreen;
  GameState saveFailure;
  saveFailure.screen = kSaveFailureScreen;
  GameState five;
  five.screen = kPlayScreen;
  five.boardSize = 5;
  five.scrambles = 7;
  for (int c = 0; c < 5; ++c) {
    for (int r = 0; r < 5; ++r) five.board[c][r] = kFrontFace;
  }
  five.board[4][0] = kBackFace;  // column 5, row 1

  const std::string cornerRows =
      "Row 1: front, back, back.\nRow 2: front, back, back.\nRow 3: front, front, front.";
  return {
      {"the title, the cursor hidden", GameState{}, kHiddenCursor,
       "Quillmoss, the title screen: continue the story, or start a new story.\n\n"},
      {"the title, the cursor on new story", GameState{}, kNewStoryPlace,
       "Quillmoss, the title screen: continue the story, or start a new story.\n\n"
       "The cursor is on new story."},
      {"the erase question, on no", question, kNoPlace,
       "Erase the save and start a new story from the first stage? Yes or no.\n\n"
       "The cursor is on no, keep the save."},
      {"the erase question, on yes", question, kYesPlace,
       "Erase the save and start a new story from the first stage? Yes or no.\n\n"
       "The cursor is on yes, erase the save."},
      {"a fresh 3x3 puzzle of three stars", CornerPuzzle(3, 0), kHiddenCursor,
       "A stage of 3 by 3 tiles; 3 of 3 stars left.\n\n\n" + cornerRows},
      {"after one press of three, the cursor on a back face", CornerPuzzle(3, 1),
       1 * kMaxBoardSize + 0,
       "A stage of 3 by 3 tiles; 2 of 3 stars left.\n"
       "The block around row 1, column 3 turned; 2 stars left.\n"
       "The cursor is on row 1, column 2: back.\n" +
           cornerRows},
      {"one star left, the cursor on a front face", CornerPuzzle(2, 1), 0 * kMaxBoardSize + 2,
       "A stage of 3 by 3 tiles; 1 of 2 stars left.\n"
       "The block around row 1, column 3 turned; 1 star left.\n"
       "The cursor is on row 3, column 1: front.\n" +
           cornerRows},
      {"the cursor on the stage's label", CornerPuzzle(3, 0), kStageCyclingPlace,
       "A stage of 3 by 3 tiles; 3 of 3 stars left.\n\n"
       "The cursor is on the stage's label, which changes the stage.\n" +
           cornerRows},
      {"the cursor on retry", CornerPuzzle(3, 0), kRetryPlace,
       "A stage of 3 by 3 tiles; 3 of 3 stars left.\n\n"
       "The cursor is on retry, a new puzzle of the same stage.\n" +
           cornerRows},
      {"the cursor on title", CornerPuzzle(3, 0), kBackToTitlePlace,
       "A stage of 3 by 3 tiles; 3 of 3 stars left.\n\n"
       "The cursor is on title, back to the title screen.\n" +
           cornerRows},
      {"a 5x5 board, its top right tile on its back", five, 4 * kMaxBoardSize + 0,
       "A stage of 5 by 5 tiles; 7 of 7 stars left.\n\n"
       "The cursor is on row 1, column 5: back.\n"
       "Row 1: front, front, front, front, back.\n"
       "Row 2: front, front, front, front, front.\n"
       "Row 3: front, front, front, front, front.\n"
       "Row 4: front, front, front, front, front.\n"
       "Row 5: front, front, front, front, front."},
      {"cleared, on next", cleared, kNextStagePlace,
       "Cleared! Press to go on to the next stage.\n\nThe cursor is on the next stage."},
      {"failed, on retry", failed, kRetryStagePlace,
       "Failed: no stars are left. Retry the stage with a new puzzle, or go back to the title.\n\n"
       "The cursor is on retry, a new puzzle of the same stage."},
      {"failed, on title", failed, kLeaveToTitlePlace,
       "Failed: no stars are left. Retry the stage with a new puzzle, or go back to the title.\n\n"
       "The cursor is on title, back to the title screen."},
      {"the ending", ending, kEndingPlace,
       "The end. Thank you for playing! Press to go back to the title.\n\n"
       "The cursor is on back to the title."},
      {"the save failure's message", saveFailure, kHiddenCursor,
       "The save file could not be opened. Press to end the game.\n\n"},
  };
}

TEST(Description, EachScreenIsToldLineByLine) {
  for (const Told& told : Cases()) {
    EXPECT_EQ(DescribeScreen(told.state, told.place), told.words) << told.what;
  }
}

// A field the words come from makes two states described apart; the flip's frame and the
// mosaic's do not.
TEST(Description, OnlyTheFieldsOfTheWordsTellStatesApart) {
  const GameState base = CornerPuzzle(3, 1);
  struct Change {
    const char* what;
    void (*change)(GameState&);
    bool alike;
  };
  const Change changes[] = {
      {"the flip's frame", [](GameState& s) { s.flipFrame = 30; }, true},
      {"the flip running", [](GameState& s) { s.flipping = true; }, true},
      {"the click waiting", [](GameState& s) { s.clickX = 5; }, true},
      {"a tile", [](GameState& s) { s.board[0][0] = kBackFace; }, false},
      {"the moves", [](GameState& s) { s.moves = 2; }, false},
      {"the tile pressed", [](GameState& s) { s.hitRow = 1; }, false},
      {"the stage", [](GameState& s) { s.scrambles = 4; }, false},
      {"the screen", [](GameState& s) { s.screen = kResultScreen; }, false},
      {"the cursor", [](GameState& s) { s.cursor.place = 3; }, false},
      {"the cursor shown", [](GameState& s) { s.cursor.shown = true; }, false},
  };
  for (const Change& c : changes) {
    GameState changed = base;
    c.change(changed);
    EXPECT_EQ(DescribedAlike(base, changed), c.alike) << c.what;
  }
}

using Words = GameTest;

// The kit hears the words once at the start, once for each change, and never during the flip's
// frames or at rest.
TEST_F(Words, TheKitHearsTheWordsOnlyWhenTheyChange) {
  const auto& told = kit::headless::Described();
  Start();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told.back().substr(0, told.back().find('\n')),
            "Quillmoss, the title screen: continue the story, or start a new story.");
  Frames(400);  // the mosaic's frames change the picture, not the words
  EXPECT_EQ(told.size(), 1u);

  Click(100, 300);  // continue: the saved first stage, 3x3 of one scramble
  ASSERT_EQ(state_.screen, kPlayScreen);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told.back().substr(0, told.back().find('\n')),
            "A stage of 3 by 3 tiles; 1 of 1 stars left.");

  const int c = state_.scrambleCol[0], r = state_.scrambleRow[0];
  Click(30 + c * 180 + 90, 30 + r * 180 + 90);
  ASSERT_EQ(told.size(), 3u);
  const std::string pressed = "The block around row " + std::to_string(r + 1) + ", column " +
                              std::to_string(c + 1) + " turned; 0 stars left.";
  EXPECT_NE(told.back().find("\n" + pressed + "\n"), std::string::npos) << told.back();
  Frames(kFlipFrames - 1);  // the rest of the flip
  EXPECT_EQ(told.size(), 3u);

  Frame();  // judged: cleared
  ASSERT_EQ(state_.screen, kResultScreen);
  ASSERT_EQ(told.size(), 4u);
  EXPECT_EQ(told.back(), "Cleared! Press to go on to the next stage.\n\n");
  Frames(30);  // at rest
  EXPECT_EQ(told.size(), 4u);

  ASSERT_TRUE(kit::headless::Type(kit::kKeyRight));  // shows the cursor on next
  Frame();
  ASSERT_EQ(told.size(), 5u);
  EXPECT_EQ(told.back(),
            "Cleared! Press to go on to the next stage.\n\nThe cursor is on the next stage.");
}

// Where the keyboard may leave the game, Tab past the last place hides the cursor and the next
// Tab comes back to the first place (Shift+Tab to the last); where it may not, Tab goes round.
TEST_F(Words, TabPastTheLastPlaceLeavesTheGameWhereTheKitLetsIt) {
  struct Case {
    bool mayLeave;
    bool shift;      // the way Tab goes
    bool hidden;     // after Tab at the far end
    int cameBackTo;  // the title's place after one more Tab (or Shift+Tab)
  };
  // The title's places: continue, then new story.
  const Case cases[] = {
      {true, false, true, kContinuePlace},
      {true, true, true, kNewStoryPlace},
      {false, false, false, kNewStoryPlace},
      {false, true, false, kContinuePlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mayLeave ? "may leave" : "may not leave") +
                 (c.shift ? ", Shift+Tab" : ", Tab"));
    Start();
    kit::headless::KeysMayLeave(c.mayLeave);
    const int farEnd = c.shift ? kContinuePlace : kNewStoryPlace;
    ASSERT_TRUE(kit::headless::Type(kit::kKeyTab, c.shift));  // shows the cursor on continue
    Frame();
    if (c.shift) {
      ASSERT_TRUE(kit::headless::Type(kit::kKeyTab));  // to new story, to go back from there
      Frame();
    }
    ASSERT_TRUE(kit::headless::Type(kit::kKeyTab, c.shift));  // to the far end
    Frame();
    ASSERT_TRUE(state_.cursor.shown);
    ASSERT_EQ(state_.cursor.place, farEnd);
    ASSERT_TRUE(kit::headless::Type(kit::kKeyTab, c.shift));  // past it
    Frame();
    EXPECT_EQ(!state_.cursor.shown, c.hidden);
    EXPECT_EQ(state_.cursor.away, c.hidden);
    if (c.hidden) {
      EXPECT_EQ(kit::headless::Described().back(),
                "Quillmoss, the title screen: continue the story, or start a new story.\n\n");
    }
    ASSERT_TRUE(kit::headless::Type(kit::kKeyTab, c.shift));
    Frame();
    EXPECT_TRUE(state_.cursor.shown);
    EXPECT_FALSE(state_.cursor.away);
    EXPECT_EQ(state_.cursor.place, c.cameBackTo);
    kit::End();
    state_ = GameState{};
    mosaic_ = MosaicState{};
  }
}

}  // namespace
}  // namespace testgame
