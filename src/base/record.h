// The game state record, the image set and the title mosaic's state: all the game knows. The
// bottom layer of the game: every screen may include it, and it includes only the kit.
#pragma once

#include "base/geometry.h"
#include "kit/kit.h"

// The screens; `screen` holds one of these. The save failure's message is the last: the run
// ends from it.
enum Screen : int {
  kTitleScreen = 0,
  kPlayScreen = 1,
  kResultScreen = 2,
  kSaveFailureScreen = 3,
  kEndingScreen = 9
};

// The image set, in the order it is loaded. A tile's face value indexes the first two.
enum ImageSlot : int {
  backImage,
  frontImage,
  logoImage,
  easyImage,
  normalImage,
  hardImage,
  clearImage,
  failedImage,
  retryImage,
  titleImage,
  trainingImage,
  thankImage,
  presentImage,
  roomImage,
  continueImage,
  newStoryImage,
  starImage,
  kImageCount
};

inline constexpr int kMaxBoardSize = 5;
inline constexpr int kMaxScrambles = 7;

// The keyboard cursor: hidden until a key is pressed, and again after a mouse press. It stands on
// one of the current screen's places, named by that screen's place number; on another screen
// than the one it was moved on, it stands on that screen's starting place. Where the keyboard
// may leave the game (a browser's page), Tab past the last place hides it, `away`: the next Tab
// shows it on the first place, Shift+Tab on the last.
struct KeyCursor {
  bool shown = false;
  int screen = kTitleScreen;
  int place = 0;
  bool away = false;

  bool operator==(const KeyCursor&) const = default;
};

// Every field starts at zero; start-up reads the stage and loads the images.
struct GameState {
  int screen = kTitleScreen;
  int boardSize = 0;  // side of the current stage's board, 3..5
  int scrambles = 0;  // scramble count of the current stage, also its move budget, 1..7
  int moves = 0;      // board clicks made in the current puzzle
  int board[kMaxBoardSize][kMaxBoardSize] = {};  // [column][row]: -1 off the board, 0 back, 1 front
  int cellSize = 0;                              // pixel side of one tile
  int scrambleCol[kMaxScrambles] = {};
  int scrambleRow[kMaxScrambles] = {};
  int hitCol = 0;  // the tile last clicked
  int hitRow = 0;
  int flipFrame = 0;  // frame of the flip animation, 0..60
  bool flipping = false;
  bool cleared = false;       // the result screen reports a clear (or a failure)
  bool eraseConfirm = false;  // the erase-save question is open on the title
  int clickButton = 0;        // the click being handled: 0 none, 1 left, 2 right, 4 middle
  int clickX = 0;
  int clickY = 0;
  int images[kImageCount] = {};
  KeyCursor cursor;      // moved only by keys: with none pressed it stays as it starts
  bool leaving = false;  // the player let the save failure's message go: the run ends

  bool operator==(const GameState&) const = default;
};

inline constexpr int kMosaicColumns = 32;
inline constexpr int kMosaicRows = 24;
inline constexpr int kMosaicCells = kMosaicColumns * kMosaicRows;

// The title mosaic lives for the whole run beside the record; a cell is column * 24 + row.
struct MosaicState {
  int mosaicFrame = 0;  // frame within the 320-frame cycle
  int mosaicLit[kMosaicCells] = {};
  kit::Colour mosaicColour[kMosaicCells] = {};

  bool operator==(const MosaicState&) const = default;
};
