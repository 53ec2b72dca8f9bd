// The title screen: the colour mosaic, the logo, continue and new story, and the erase-save
// question.
#pragma once

#include "base/places.h"
#include "base/record.h"
#include "base/screen.h"

inline constexpr int kMosaicCycle = 320;  // frames in one cycle of the mosaic
inline constexpr int kMosaicCell = 25;    // pixel side of a mosaic cell
inline constexpr int kCellsLitPerCycle = 8;

void BuildMosaicColours(MosaicState& mosaic);
void LightMosaicCells(MosaicState& mosaic);
void StepMosaic(MosaicState& mosaic);
void DrawMosaic(const MosaicState& mosaic);

void TitleClick(GameState& state);
void TitleDraw(const GameState& state, MosaicState& mosaic);
// The keyboard cursor's places: continue and new story, or the question's yes and no.
enum TitlePlace : int { kContinuePlace, kNewStoryPlace, kYesPlace, kNoPlace };
void TitlePlaces(const GameState& state, Places& places);

extern const ScreenSteps kTitleSteps;
