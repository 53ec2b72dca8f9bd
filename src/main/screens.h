// The game's screens, one row each, in the order a frame runs their steps.
#pragma once

#include <span>

#include "base/screen.h"

// Title, play, result, ending, then the save failure's message.
std::span<const ScreenSteps* const> Screens();
