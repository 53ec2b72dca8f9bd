// Where a test stands in for the world: random draws it scripts or seeds, file reads it refuses,
// steps of replacing a file it makes fail, a canvas it has every draw drawn onto at once, and the
// languages the player asks for and where the catalogues lie.
//
// The kit's files that ask these are built twice. The headless kit's copy is built with
// KIT_SEAMS, and headless/seams.cpp answers (tests drive it through headless.h). The program's
// copy is built without: every answer below is the world's own, known while compiling, so the
// questions and all that hangs on them are left out of the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct Canvas;

// The steps of replacing a file, for tests that make one of them fail: as a broken disk fails,
// as a full disk does (the DiskFull ones), or as the player's spent quota does (QuotaSpent).
enum class ReplaceStep {
  kNone,
  kCreate,
  kWrite,
  kFlush,
  kRename,
  kWriteDiskFull,
  kFlushDiskFull,
  kCreateDiskFull,
  kCreateQuotaSpent,
  kWriteQuotaSpent,
  kFlushQuotaSpent,
};

}  // namespace kit

namespace kit::seam {

#if defined(KIT_SEAMS)

// True, with `value`, when a test's script gives the draw of 0..n instead of the generator.
bool ScriptedDraw(int n, int& value);
// True, with `seed`, when a test chose the seed Start gives the generator (instead of the clock).
bool ChosenSeed(std::uint64_t& seed);
// Whether a test has made the file at `path` (as the game names it) unreadable.
bool ReadRefused(const char* path);
// The step at which a test has every replacement of a file fail; kNone while it has none.
ReplaceStep ReplaceFailure();
// The canvas a test has every draw call drawn onto at once, or nullptr (read at every draw: a
// variable, not a call).
extern Canvas* mirror;
inline Canvas* Mirror() {
  return mirror;
}
// True, with `languages`, when a test says which languages the player asks for instead of the
// system (the headless kit starts with none: the C locale).
bool Languages(std::vector<std::string>& languages);
// True, with `folder`, when a test names the one folder the catalogues are read from.
bool CatalogueFolder(std::string& folder);
// End lets go of what the test stood in for.
void EndRun();

#else

constexpr bool ScriptedDraw(int, int&) {
  return false;
}
constexpr bool ChosenSeed(std::uint64_t&) {
  return false;
}
constexpr bool ReadRefused(const char*) {
  return false;
}
constexpr ReplaceStep ReplaceFailure() {
  return ReplaceStep::kNone;
}
constexpr Canvas* Mirror() {
  return nullptr;
}
inline bool Languages(std::vector<std::string>&) {
  return false;
}
inline bool CatalogueFolder(std::string&) {
  return false;
}
constexpr void EndRun() {}

#endif

}  // namespace kit::seam
