// Quillmoss: a flip-tile puzzle in a window.
#include "main/shell.h"

int main() {
  return RunGame();
}
