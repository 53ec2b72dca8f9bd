// Where a test stands in for the world: random draws it scripts and file reads it refuses. The
// headless backend answers these (headless/seams.cpp, driven through headless.h); a real
// window's backend links no_seams.cpp, where nothing is scripted or refused.
#pragma once

namespace kit::seam {

// True, with `value`, when a test's script gives the draw of 0..n instead of the generator.
bool ScriptedDraw(int n, int& value);
// Whether a test has made the file at `path` (as the game names it) unreadable.
bool ReadRefused(const char* path);
// End lets go of the script and of the refused files.
void EndRun();

}  // namespace kit::seam
