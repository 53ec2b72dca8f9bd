// The frames the benchmarks draw: each a screen of the game in one fixed moment.
#pragma once

#include "base/record.h"

enum class Scene : int {
  kTitle,          // every mosaic cell but one lit, bars at their widest in colour
  kTitleQuestion,  // the same under the erase-save question, complemented
  kPlay3,          // 3×3 board at rest, the most stars of its size
  kPlay5Flip,      // 5×5 board, an inner block half-way through its flip
  kPlay4,          // 4×4 board at rest, the most stars of its size
  kClear,
  kFailed,
  kEnding,
};

inline constexpr Scene kScenes[] = {Scene::kTitle,     Scene::kTitleQuestion, Scene::kPlay3,
                                    Scene::kPlay5Flip, Scene::kPlay4,         Scene::kClear,
                                    Scene::kFailed,    Scene::kEnding};

// The image set in slot order, as the file system names it (the game itself names one file in
// code page 932).
extern const char* const kImageFiles[kImageCount];

const char* SceneName(Scene scene);
bool IsPlayScene(Scene scene);

// Puts a started game's record and mosaic into the scene, through the game's own steps.
void Arrange(Scene scene, GameState& state, MosaicState& mosaic);
// Winds the animations back to the scene's moment: drawing steps them on by one frame.
void Rewind(Scene scene, GameState& state, MosaicState& mosaic);
// Puts a started game into the moment before the scene as play comes to it, and winds it back
// like Rewind: the frame before a flip frame or a title frame where the bars move; the screen
// left for the others (the title before the question opens or play starts, a play screen
// before its result, the clear screen before the next stage or the ending).
void ArrangeBefore(Scene scene, GameState& state, MosaicState& mosaic);
// One frame as the game loop draws it: the back buffer cleared, the screen's drawing step, the
// flip.
void DrawOurs(GameState& state, MosaicState& mosaic);
