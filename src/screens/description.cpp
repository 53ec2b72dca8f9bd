// Every word of the screen told in words (English for now; each sentence is whole here, with
// its numbers in it, for the translators).
#include "screens/description.h"

#include <cstdio>
#include <cstring>

#include "puzzle/board.h"
#include "puzzle/play.h"
#include "screens/result.h"
#include "screens/title.h"

namespace {

// The sentences, with printf's %d for their numbers.
constexpr const char* kTitleWords =
    "Quillmoss, the title screen: continue the story, or start a new story.";
constexpr const char* kQuestionWords =
    "Erase the save and start a new story from the first stage? Yes or no.";
// The number and order of the %d here must match the arguments ScreenWords passes, because Words
// hands them to snprintf through a pointer, where a mismatch may go unnoticed.
constexpr const char* kStageWords = "A stage of %d by %d tiles; %d of %d stars left.";
constexpr const char* kStageOneStarWords = "A stage of %d by %d tiles; 1 of %d stars left.";
constexpr const char* kClearedWords = "Cleared! Press to go on to the next stage.";
constexpr const char* kFailedWords =
    "Failed: no stars are left. Retry the stage with a new puzzle, or go back to the title.";
constexpr const char* kEndingWords =
    "The end. Thank you for playing! Press to go back to the title.";
constexpr const char* kSaveFailureWords =
    "The save file could not be opened. Press to end the game.";
constexpr const char* kPressWords = "The block around row %d, column %d turned; %d stars left.";
constexpr const char* kPressOneStarWords =
    "The block around row %d, column %d turned; 1 star left.";
constexpr const char* kCursorOnTileWords = "The cursor is on row %d, column %d: %s.";
constexpr const char* kCursorOnWords = "The cursor is on %s.";
constexpr const char* kRowWords = "Row %d: ";
constexpr const char* kFront = "front";
constexpr const char* kBack = "back";
constexpr const char* kFaceApart = ", ";
constexpr const char* kRowEnd = ".";

// The places beside the board and on the other screens, as the cursor line names them.
const char* PlaceWords(int screen, bool question, int place) {
  // Place numbers are read per screen, so the screen is settled first; on the title screen the
  // open question decides which pair of places is meant.
  if (screen == kTitleScreen) {
    if (question) return place == kYesPlace ? "yes, erase the save" : "no, keep the save";
    return place == kContinuePlace ? "continue" : "new story";
  }
  if (screen == kPlayScreen) {
    switch (place) {
      case kStageCyclingPlace:
        return "the stage's label, which changes the stage";
      case kRetryPlace:
        return "retry, a new puzzle of the same stage";
      default:
        return "title, back to the title screen";
    }
  }
  switch (place) {
    case kNextStagePlace:
      return "the next stage";
    case kRetryStagePlace:
      return "retry, a new puzzle of the same stage";
    case kLeaveToTitlePlace:
      return "title, back to the title screen";
    default:
      return "back to the title";
  }
}

// Fills a sentence through a fixed buffer: text beyond 255 bytes is cut off, which a longer
// translation has to allow for. Arguments go straight to snprintf, so text must come as a C string
// for %s, not as a std::string.
template <typename... Numbers>
std::string Words(const char* sentence, Numbers... numbers) {
  char text[256];
  std::snprintf(text, sizeof text, sentence, numbers...);
  return text;
}

const char* FaceWords(int face) {
  // Whatever is not the front face is told as the back, kOffBoard included, so callers keep to
  // tiles within the board in use.
  return face == kFrontFace ? kFront : kBack;
}

std::string ScreenWords(const GameState& state) {
  switch (state.screen) {
    case kTitleScreen:
      return state.eraseConfirm ? kQuestionWords : kTitleWords;
    case kPlayScreen: {
      // With 3 scrambles and 2 moves, 1 star is left and the singular sentence is used; 0 left
      // takes the plural one.
      const int left = state.scrambles - state.moves;
      return left == 1
                 ? Words(kStageOneStarWords, state.boardSize, state.boardSize, state.scrambles)
                 : Words(kStageWords, state.boardSize, state.boardSize, left, state.scrambles);
    }
    case kResultScreen:
      return state.cleared ? kClearedWords : kFailedWords;
    case kEndingScreen:
      return kEndingWords;
    default:
      return kSaveFailureWords;
  }
}

std::string CursorWords(const GameState& state, int place) {
  if (place == kHiddenCursor) return "";
  // Tile numbers stay below kStageCyclingPlace, so this test alone parts the tiles from the three
  // places beside the board.
  if (state.screen == kPlayScreen && place < kStageCyclingPlace) {
    // Undoes the numbering of PlayPlaces, which uses kMaxBoardSize on smaller boards too. Place
    // kMaxBoardSize + 2 gives column 1, row 2, told from one as row 3, column 2.
    const int column = place / kMaxBoardSize, row = place % kMaxBoardSize;
    return Words(kCursorOnTileWords, row + 1, column + 1, FaceWords(state.board[column][row]));
  }
  return Words(kCursorOnWords, PlaceWords(state.screen, state.eraseConfirm, place));
}

}  // namespace

std::string DescribeScreen(const GameState& state, int place) {
  std::string text = ScreenWords(state);
  text += '\n';
  // A new puzzle sets `moves` back to 0 but leaves hitCol and hitRow alone, so without this check
  // the last press of the puzzle before would be told again.
  if (state.screen == kPlayScreen && state.moves > 0) {
    const int left = state.scrambles - state.moves;
    text += left == 1 ? Words(kPressOneStarWords, state.hitRow + 1, state.hitCol + 1)
                      : Words(kPressWords, state.hitRow + 1, state.hitCol + 1, left);
  }
  // Added whether or not a press was told, which keeps the cursor's words on the third line.
  text += '\n';
  text += CursorWords(state, place);
  // Other screens end after the cursor line, as `board` may still hold the last puzzle there.
  if (state.screen != kPlayScreen) return text;
  for (int row = 0; row < state.boardSize; ++row) {
    text += '\n';
    text += Words(kRowWords, row + 1);
    for (int column = 0; column < state.boardSize; ++column) {
      if (column > 0) text += kFaceApart;
      // The board is indexed column first although the lines go by row. FlipBlock changes the
      // faces as soon as a tile is pressed, so the words give the outcome while the drawing is
      // still turning.
      text += FaceWords(state.board[column][row]);
    }
    text += kRowEnd;
  }
  return text;
}

bool DescribedAlike(const GameState& a, const GameState& b) {
  // StepFrame tells the screen anew only when this is false, so a field that DescribeScreen starts
  // to use must be compared here too, or its changes would go untold. A difference that happens
  // not to alter the words, such as `cleared` away from the result screen, costs just one repeated
  // telling.
  return a.screen == b.screen && a.eraseConfirm == b.eraseConfirm && a.cleared == b.cleared &&
         a.boardSize == b.boardSize && a.scrambles == b.scrambles && a.moves == b.moves &&
         a.hitCol == b.hitCol && a.hitRow == b.hitRow && a.cursor == b.cursor &&
         std::memcmp(a.board, b.board, sizeof a.board) == 0;
}
