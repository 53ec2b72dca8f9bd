// What a backend (a real window, or none for tests) does for the kit's operations.
#pragma once

#include <cstdint>

#include "canvas.h"
#include "kit.h"

namespace kit::backend {

// 0 once ready to show frames of this size at this many a second, -1 (with a one-line reason
// on stderr) when not.
int Open(int width, int height, int framesPerSecond);
void Close();
// Handles pending events, logging presses; non-zero once a quit was asked for.
int Pump();
bool EscapeHeld();
// Shows the finished frame, without waiting. Only the `count` regions in `changed` differ from
// the frame shown before (none: the same frame again), unless the window lost its contents.
void Present(const Canvas& canvas, const Rect* changed, int count);
// The loop (see kit::Run): when the next frame runs, what the game waits for at rest and in the
// background, and showing the frame again when the window lost it, all decided here.
int Run(const Game& game);
// A system message box with the game's name and `reason`, until dismissed; nothing without a
// display. Works whether the window is open or not; a backend whose box may fail to show (SDL's)
// shows the reason in a window of its own instead, while the game's is not open.
void TellPlayer(const char* reason);
// The screen in words, changed since the last call (kit::Describe): kept for a screen reader, or
// let go where there is none to give it to.
void Describe(const char* words);
// Whether the keyboard can leave the game past its first or last place, handed on if so
// (kit::LetKeysLeave).
bool LetKeysLeave(bool backwards);

}  // namespace kit::backend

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

}  // namespace kit
