// The save failure's message: what the player sees once save.txt could not be read or written
// while the window is up, until they let the game go.
#pragma once

#include "base/record.h"
#include "base/screen.h"
#include "puzzle/stages.h"

// Says on stderr what could not be done to save.txt and turns to the message: from now on no
// screen runs, so nothing more is read or written.
void ShowSaveFailure(GameState& state, SaveAction action);
// Carries the current stage into save.txt (RecordProgress). False, with the message shown, when
// the file cannot be read or rewritten.
bool KeepProgress(GameState& state);
// A left click lets the message go (`leaving`); any other click is dropped.
void SaveFailureClick(GameState& state);
// The message alone on the black screen.
void SaveFailureDraw();

extern const ScreenSteps kSaveFailureSteps;
