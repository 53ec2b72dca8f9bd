// The order of the stages and the save file that keeps the stage reached between runs.
#pragma once

#include <string>

#include "base/record.h"
#include "kit/kit.h"

// save.txt holds two raw bytes: the board size, then the scramble count of the stage reached.
inline constexpr const char* kSaveFile = "save.txt";
// A new save is written here first and then renamed over the old one, so it is never half
// written: the save's name with the kit's kDraftSuffix.
inline constexpr const char* kSaveFileDraft = "save.txt.tmp";

inline constexpr int kFirstStageSize = 3;
inline constexpr int kFirstStageScrambles = 1;

// save.txt as an absolute path (UTF-8), for telling the player which file it is.
std::string SaveFilePath();

// Reads the two bytes as they are (-1 for a byte the file lacks); false when the file cannot be
// read. `outcome`, when given, tells a missing file from one that cannot be read, and why.
bool ReadSaveFile(int& size, int& count, kit::FileReadResult* outcome = nullptr);
// Puts a new save in place whole; false (the old file untouched) when that cannot be done.
bool WriteSaveFile(int size, int count);

// A saved stage the game cannot play (a short file, zeros, sizes or counts out of range) is read
// as the first stage and the file is rewritten so. False when the rewrite fails.
bool RepairSavedStage(int& size, int& count);

// Whether stage (size, count) comes after stage (savedSize, savedCount) in the order of play:
// board size first, then scramble count.
bool ComesLater(int size, int count, int savedSize, int savedCount);

// Moves the current stage on after a clear; after the last stage, to the ending.
void AdvanceStage(GameState& state);
// What could not be done to save.txt.
enum class SaveAction { kRead, kWrite };

// What became of the stage reached when it was carried into save.txt.
enum class Progress { kKept, kCannotRead, kCannotWrite };

// Carries the current stage into save.txt when it comes later than the saved one (or the saved
// one is damaged): kKept once the save is as it should be, else what could not be done, for the
// caller to tell the player.
Progress RecordProgress(const GameState& state);
