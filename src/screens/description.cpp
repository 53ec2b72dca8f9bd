// Every word of the screen told in words, in the player's language (each sentence is whole here,
// with its numbers in it, for the translators).
#include "screens/description.h"

#include <cstring>
#include <string_view>

#include "kit/kit.h"
#include "puzzle/board.h"
#include "puzzle/play.h"
#include "screens/result.h"
#include "screens/title.h"

namespace {

// The sentences (kit::Sentence), with "%s" for their numbers and words.
constexpr const char* kTitleWords = kit::Translatable(
    // TRANSLATORS: the screen told in words, a line at a time, for a screen reader (on the web
    // page); this line and the next ones.
    "Quillmoss, the title screen: continue the story, or start a new story.");
constexpr const char* kQuestionWords =
    kit::Translatable("Erase the save and start a new story from the first stage? Yes or no.");
constexpr const char* kStageWords =
    kit::Translatable("A stage of %s by %s tiles; %s of %s stars left.");
constexpr const char* kStageOneStarWords =
    kit::Translatable("A stage of %s by %s tiles; 1 of %s stars left.");
constexpr const char* kClearedWords =
    kit::Translatable("Cleared! Press to go on to the next stage.");
constexpr const char* kFailedWords = kit::Translatable(
    "Failed: no stars are left. Retry the stage with a new puzzle, or go back to the title.");
constexpr const char* kEndingWords =
    kit::Translatable("The end. Thank you for playing! Press to go back to the title.");
constexpr const char* kSaveFailureWords =
    kit::Translatable("The save file could not be opened. Press to end the game.");
constexpr const char* kPressWords =
    kit::Translatable("The block around row %s, column %s turned; %s stars left.");
constexpr const char* kPressOneStarWords =
    kit::Translatable("The block around row %s, column %s turned; 1 star left.");
constexpr const char* kCursorOnTileWords =
    kit::Translatable("The cursor is on row %s, column %s: %s.");
constexpr const char* kCursorOnWords = kit::Translatable("The cursor is on %s.");
// TRANSLATORS: a row of the board in words: "Row 1: front, back, front."
constexpr const char* kRowWords = kit::Translatable("Row %s: ");
// TRANSLATORS: a tile's face in the row's words.
constexpr const char* kFront = kit::Translatable("front");
// TRANSLATORS: a tile's face in the row's words.
constexpr const char* kBack = kit::Translatable("back");
// TRANSLATORS: between two faces in the row's words.
constexpr const char* kFaceApart = kit::Translatable(", ");
// TRANSLATORS: the end of the row's words.
constexpr const char* kRowEnd = kit::Translatable(".");

// The places beside the board and on the other screens, as the cursor line names them.
const char* PlaceWords(int screen, bool question, int place) {
  if (screen == kTitleScreen) {
    if (question) {
      return place == kYesPlace ? kit::Translatable("yes, erase the save")
                                : kit::Translatable("no, keep the save");
    }
    return place == kContinuePlace ? kit::Translatable("continue") : kit::Translatable("new story");
  }
  if (screen == kPlayScreen) {
    switch (place) {
      case kStageCyclingPlace:
        return kit::Translatable("the stage's label, which changes the stage");
      case kRetryPlace:
        return kit::Translatable("retry, a new puzzle of the same stage");
      default:
        return kit::Translatable("title, back to the title screen");
    }
  }
  switch (place) {
    case kNextStagePlace:
      return kit::Translatable("the next stage");
    case kRetryStagePlace:
      return kit::Translatable("retry, a new puzzle of the same stage");
    case kLeaveToTitlePlace:
      return kit::Translatable("title, back to the title screen");
    default:
      return kit::Translatable("back to the title");
  }
}

// A number as the sentences hold it, and a word in the player's language.
std::string Text(int number) {
  return std::to_string(number);
}
std::string Text(const char* words) {
  return kit::Sentence(words);
}

template <typename... Parts>
std::string Words(const char* sentence, Parts... parts) {
  return kit::Sentence(sentence, {std::string_view(Text(parts))...});
}

const char* FaceWords(int face) {
  return face == kFrontFace ? kFront : kBack;
}

std::string ScreenWords(const GameState& state) {
  switch (state.screen) {
    case kTitleScreen:
      return Words(state.eraseConfirm ? kQuestionWords : kTitleWords);
    case kPlayScreen: {
      const int left = state.scrambles - state.moves;
      return left == 1
                 ? Words(kStageOneStarWords, state.boardSize, state.boardSize, state.scrambles)
                 : Words(kStageWords, state.boardSize, state.boardSize, left, state.scrambles);
    }
    case kResultScreen:
      return Words(state.cleared ? kClearedWords : kFailedWords);
    case kEndingScreen:
      return Words(kEndingWords);
    default:
      return Words(kSaveFailureWords);
  }
}

std::string CursorWords(const GameState& state, int place) {
  if (place == kHiddenCursor) return "";
  if (state.screen == kPlayScreen && place < kStageCyclingPlace) {
    const int column = place / kMaxBoardSize, row = place % kMaxBoardSize;
    return Words(kCursorOnTileWords, row + 1, column + 1, FaceWords(state.board[column][row]));
  }
  return Words(kCursorOnWords, PlaceWords(state.screen, state.eraseConfirm, place));
}

}  // namespace

std::string DescribeScreen(const GameState& state, int place) {
  std::string text = ScreenWords(state);
  text += '\n';
  if (state.screen == kPlayScreen && state.moves > 0) {
    const int left = state.scrambles - state.moves;
    text += left == 1 ? Words(kPressOneStarWords, state.hitRow + 1, state.hitCol + 1)
                      : Words(kPressWords, state.hitRow + 1, state.hitCol + 1, left);
  }
  text += '\n';
  text += CursorWords(state, place);
  if (state.screen != kPlayScreen) return text;
  for (int row = 0; row < state.boardSize; ++row) {
    text += '\n';
    text += Words(kRowWords, row + 1);
    for (int column = 0; column < state.boardSize; ++column) {
      if (column > 0) text += Words(kFaceApart);
      text += Words(FaceWords(state.board[column][row]));
    }
    text += Words(kRowEnd);
  }
  return text;
}

bool DescribedAlike(const GameState& a, const GameState& b) {
  return a.screen == b.screen && a.eraseConfirm == b.eraseConfirm && a.cleared == b.cleared &&
         a.boardSize == b.boardSize && a.scrambles == b.scrambles && a.moves == b.moves &&
         a.hitCol == b.hitCol && a.hitRow == b.hitRow && a.cursor == b.cursor &&
         std::memcmp(a.board, b.board, sizeof a.board) == 0;
}
