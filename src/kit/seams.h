// Where a test stands in for the world: random draws it scripts, file reads it refuses, the
// languages the player asks for and where the catalogues lie. The
// headless backend answers these (headless/seams.cpp, driven through headless.h); a real
// window's backend links no_seams.cpp, where nothing is scripted or refused.
#pragma once

#include <string>
#include <vector>

namespace kit::seam {

// True, with `value`, when a test's script gives the draw of 0..n instead of the generator.
bool ScriptedDraw(int n, int& value);
// Whether a test has made the file at `path` (as the game names it) unreadable.
bool ReadRefused(const char* path);
// True, with `languages`, when a test says which languages the player asks for instead of the
// system (the headless kit starts with none: the C locale).
bool Languages(std::vector<std::string>& languages);
// True, with `folder`, when a test names the one folder the catalogues are read from.
bool CatalogueFolder(std::string& folder);
// End lets go of the script and of the refused files.
void EndRun();

}  // namespace kit::seam
