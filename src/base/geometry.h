// Where things are on the 800×600 screen: the screen, the board, and boxes of screen pixels.
#pragma once

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 600;

inline constexpr double kPi = 3.14159265358;

// A rectangle of screen pixels by its corners (x1, y1) and (x2, y2). Whether its right and
// bottom edges belong to it is for its user to say: a place's area and a drawn box stop short of
// them, the title's question counts a click on them (Inside).
struct Box {
  int x1, y1, x2, y2;
};

// Whether (x, y) lies in the box or on its border.
inline bool Inside(Box box, int x, int y) {
  return box.x1 <= x && x <= box.x2 && box.y1 <= y && y <= box.y2;
}

// The board fills the square 30 <= x, y < 570 whatever its size.
inline constexpr int kBoardOrigin = 30;
inline constexpr int kBoardSide = 540;

inline bool OnBoard(int x, int y) {
  return x >= kBoardOrigin && x < kBoardOrigin + kBoardSide && y >= kBoardOrigin &&
         y < kBoardOrigin + kBoardSide;
}
