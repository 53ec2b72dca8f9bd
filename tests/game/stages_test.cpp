// Stage progression and the save file: the order of play, recording progress, damaged saves.
#include "puzzle/stages.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "harness.h"
#include "puzzle/board.h"

namespace testgame {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(AdvanceStage, RunsThroughTheFifteenStagesToTheEnding) {
  const std::pair<int, int> order[] = {{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5},
                                       {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6},
                                       {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}};
  GameState state;
  state.boardSize = 3;
  state.scrambles = 1;
  for (std::size_t i = 1; i < std::size(order); ++i) {
    state.screen = kResultScreen;
    AdvanceStage(state);
    EXPECT_EQ(state.screen, kPlayScreen);
    EXPECT_EQ(std::make_pair(state.boardSize, state.scrambles), order[i]) << "stage " << i + 1;
  }
  AdvanceStage(state);
  EXPECT_EQ(state.screen, kEndingScreen);
  EXPECT_EQ(state.boardSize, 5);
  EXPECT_EQ(state.scrambles, 3);
}

TEST(ComesLater, OrdersBySizeThenCount) {
  EXPECT_TRUE(ComesLater(4, 2, 3, 5));
  EXPECT_TRUE(ComesLater(3, 7, 3, 5));
  EXPECT_TRUE(ComesLater(4, 1, 3, 7));
  EXPECT_FALSE(ComesLater(3, 5, 4, 2));
  EXPECT_FALSE(ComesLater(4, 4, 4, 4));
  EXPECT_FALSE(ComesLater(4, 4, 5, 3));
}

using SaveFileTest = GameTest;

struct ProgressCase {
  const char* what;
  Bytes saved;
  int size, count;
  Bytes after;
};

class RecordProgressTest : public GameTest, public testing::WithParamInterface<ProgressCase> {};

TEST_P(RecordProgressTest, WritesOnlyALaterStageOrARepair) {
  const ProgressCase pc = GetParam();
  WriteSaveBytes(pc.saved);
  GameState state;
  state.boardSize = pc.size;
  state.scrambles = pc.count;
  RecordProgress(state);
  EXPECT_EQ(SaveBytes(), pc.after) << pc.what;
}

INSTANTIATE_TEST_SUITE_P(
    SavedAndCurrent, RecordProgressTest,
    testing::Values(ProgressCase{"later count", {3, 1}, 3, 2, {3, 2}},
                    ProgressCase{"later size", {3, 5}, 4, 2, {4, 2}},
                    ProgressCase{"same stage", {4, 4}, 4, 4, {4, 4}},
                    ProgressCase{"earlier stage of the same size", {3, 4}, 3, 2, {3, 4}},
                    ProgressCase{"earlier size with a larger count", {4, 2}, 3, 5, {4, 2}},
                    ProgressCase{"a cycled stage before the saved one", {5, 3}, 4, 4, {5, 3}},
                    ProgressCase{"a cycled pair after the saved one", {3, 5}, 3, 7, {3, 7}},
                    ProgressCase{"after the ending", {5, 7}, 5, 3, {5, 7}},
                    ProgressCase{"empty file", {}, 4, 3, {4, 3}},
                    ProgressCase{"one byte", {5}, 3, 1, {3, 1}},
                    ProgressCase{"zeros", {0, 0}, 3, 2, {3, 2}},
                    ProgressCase{"size too large", {9, 1}, 3, 1, {3, 1}},
                    ProgressCase{"count too large", {5, 8}, 4, 2, {4, 2}},
                    ProgressCase{"bytes 255", {255, 255}, 5, 7, {5, 7}},
                    ProgressCase{
                        "bytes after the second are ignored", {4, 3, 9, 9}, 4, 2, {4, 3, 9, 9}}));

TEST_F(SaveFileTest, WritesExactlyTwoRawBytesAndLeavesNoDraft) {
  ASSERT_TRUE(WriteSaveFile(5, 7));
  EXPECT_EQ(SaveBytes(), (Bytes{5, 7}));
  EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft));
  int size = 0, count = 0;
  ASSERT_TRUE(ReadSaveFile(size, count));
  EXPECT_EQ(size, 5);
  EXPECT_EQ(count, 7);
}

TEST_F(SaveFileTest, ReadGivesMinusOneForMissingBytesAndFailsWithoutAFile) {
  int size = 0, count = 0;
  EXPECT_FALSE(ReadSaveFile(size, count));
  WriteSaveBytes({4});
  ASSERT_TRUE(ReadSaveFile(size, count));
  EXPECT_EQ(size, 4);
  EXPECT_EQ(count, -1);
}

TEST_F(SaveFileTest, AWriteThatFailsAtAnyStepLeavesTheOldFileWhole) {
  for (SaveStep step : {SaveStep::kCreate, SaveStep::kWrite, SaveStep::kFlush, SaveStep::kRename}) {
    WriteSaveBytes({4, 5});
    EXPECT_FALSE(WriteSaveFileFailingAt(3, 1, step)) << static_cast<int>(step);
    EXPECT_EQ(SaveBytes(), (Bytes{4, 5})) << static_cast<int>(step);
    EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft)) << static_cast<int>(step);
  }
}

TEST_F(SaveFileTest, AStaleDraftFromACrashIsReplaced) {
  WriteSaveBytes({3, 4});
  { std::ofstream(kSaveFileDraft, std::ios::binary) << "garbage"; }
  ASSERT_TRUE(WriteSaveFile(4, 2));
  EXPECT_EQ(SaveBytes(), (Bytes{4, 2}));
  EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft));
}

TEST_F(SaveFileTest, AWriteThatCannotBeDoneIsReported) {
  WriteSaveBytes({4, 5});
  std::filesystem::create_directory(kSaveFileDraft);  // the draft cannot be created
  EXPECT_FALSE(WriteSaveFile(5, 1));
  EXPECT_EQ(SaveBytes(), (Bytes{4, 5}));
}

using SaveFileDeathTest = GameTest;

TEST_F(SaveFileDeathTest, RecordProgressEndsWithStatusOneWhenTheSaveCannotBeReadOrWritten) {
  GameState state;
  state.boardSize = 4;
  state.scrambles = 2;
  EXPECT_EXIT(RecordProgress(state), testing::ExitedWithCode(1), "") << "no save to read";

  WriteSaveBytes({3, 1});
  std::filesystem::create_directory(kSaveFileDraft);
  EXPECT_EXIT(RecordProgress(state), testing::ExitedWithCode(1), "") << "cannot write";
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1})) << "the old file stays whole";
}

struct DamagedCase {
  const char* what;
  Bytes saved;
};

class DamagedSave : public GameTest, public testing::WithParamInterface<DamagedCase> {};

const DamagedCase kDamagedSaves[] = {
    {"empty", {}},       {"one byte", {4}},         {"zeros", {0, 0}},
    {"size 6", {6, 2}},  {"size 2", {2, 1}},        {"count 8", {4, 8}},
    {"count 0", {3, 0}}, {"bytes 255", {255, 255}}, {"size 9 and more bytes", {9, 1, 3, 1}},
};

TEST_P(DamagedSave, IsReadAsTheFirstStageAtStartUpAndRepaired) {
  WriteSaveBytes(GetParam().saved);
  Start();
  EXPECT_EQ(state_.boardSize, 3);
  EXPECT_EQ(state_.scrambles, 1);
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1}));
}

TEST_P(DamagedSave, IsPlayedAsTheFirstStageOnContinue) {
  Start();
  WriteSaveBytes(GetParam().saved);  // damaged while the title was shown
  Click(100, 300);
  ASSERT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(state_.boardSize, 3);
  EXPECT_EQ(state_.scrambles, 1);
  EXPECT_EQ(state_.cellSize, 180);
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1}));
  Solve();
  Frame();
  EXPECT_EQ(state_.screen, kResultScreen);
}

TEST_P(DamagedSave, IsRewrittenWithTheCurrentStageByAResultClick) {
  StartPlaying();
  Click(580, 100);  // (4, 2)
  Fail();
  Frame();
  ASSERT_EQ(state_.screen, kResultScreen);
  WriteSaveBytes(GetParam().saved);
  Click(100, 300);  // retry
  EXPECT_EQ(state_.screen, kPlayScreen);
  EXPECT_EQ(SaveBytes(), (Bytes{4, 2}));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSave, testing::ValuesIn(kDamagedSaves));

}  // namespace
}  // namespace testgame
