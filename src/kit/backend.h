// What the kit gives a system's backend (a real window, or none for tests): the canvas's pixels
// lent, the presses logged, the lock against a second copy. What a system gives the kit is in
// system.h.
#pragma once

#include <cstdint>

#include "canvas.h"
#include "kit.h"

namespace kit {

// What the kit gives a backend: from now on frames are drawn straight into `memory`, which holds
// width × height pixels row after row without a gap and must outlast the loan (the canvas's
// pixels are copied there first); `beforeWriting` is called each time before the kit writes
// there. False, and nothing lent, when the canvas is not width × height.
bool LendCanvas(std::uint32_t* memory, int width, int height, void (*beforeWriting)());
// What the kit gives a backend: ends the loan of `memory`, if the canvas has it, copying its
// pixels back into the canvas's own.
void TakeBackCanvas(const std::uint32_t* memory);

// What the kit gives a backend: logs a press (dropped when 32 presses wait).
bool LogPress(int button, int x, int y);
// What the kit gives a backend: logs a press of a key (a kKey code; others are let go), with
// whether Shift was held and whether the system repeats it for a held key. False when it is
// dropped: 32 presses wait, or it repeats Enter or Space, which press once however long held.
bool LogKey(int key, bool shift, bool repeat);
// What the kit gives a backend: Escape went down (pressed, or repeated by the system while held).
// The next key test of Escape sees it, even when the key is let go before it.
void LogEscapePress();

// What the kit gives a backend, to do first: false when another copy holds the working folder.
// Where no lock can be had at all, the game runs without one rather than refuse to start, and
// says so once.
bool LockAgainstASecondCopy();
// Whether the last LockAgainstASecondCopy found another copy holding the folder.
bool SecondCopyRefused();

// What the player is told when another copy holds the folder (a Sentence).
inline constexpr const char* kSecondCopyReason =
    Translatable("Another copy of Quillmoss is already running in this folder.");

}  // namespace kit
