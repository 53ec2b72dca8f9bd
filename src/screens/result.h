// The result screen after each puzzle, and the ending after the last stage.
#pragma once

#include "base/places.h"
#include "base/record.h"
#include "base/screen.h"

void ResultClick(GameState& state);
void ResultDraw(const GameState& state);
void EndingClick(GameState& state);
void EndingDraw(const GameState& state);
// The keyboard cursor's places, each on the image that shows it: next after a clear, retry and
// title after a failure, back to the title on the ending.
enum ResultPlace : int { kNextStagePlace, kRetryStagePlace, kLeaveToTitlePlace, kEndingPlace };
void ResultPlaces(const GameState& state, Places& places);
// The keyboard cursor's place: back to the title.
void EndingPlaces(const GameState& state, Places& places);

extern const ScreenSteps kResultSteps;
extern const ScreenSteps kEndingSteps;
