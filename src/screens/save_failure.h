// The save failure's message: what the player sees once save.txt could not be read or written
// while the window is up, until they let the game go.
#pragma once

#include "main/game.h"

// What could not be done to save.txt.
enum class SaveAction { kRead, kWrite };

// Says on stderr what could not be done to save.txt and turns to the message: from now on no
// screen runs, so nothing more is read or written.
void ShowSaveFailure(GameState& state, SaveAction action);
// A left click lets the message go (`leaving`); any other click is dropped.
void SaveFailureClick(GameState& state);
// The message alone on the black screen.
void SaveFailureDraw();
