// The save file on Windows: what Windows itself can do to it (another program holding it
// without sharing, the read-only attribute) ends the game as a failed open does, and the file
// the player has is never replaced.
#include <windows.h>

#include <cstdlib>

#include "harness.h"
#include "puzzle/stages.h"

namespace testgame {
namespace {

using Bytes = std::vector<unsigned char>;
using WindowsSaveDeathTest = GameTest;

// A handle to save.txt that lets nobody else open it, as some backup and virus-scanning
// programs hold files.
class HeldWithoutSharing {
 public:
  HeldWithoutSharing()
      : handle_(CreateFileW(L"save.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldWithoutSharing() {
    if (held()) CloseHandle(handle_);
  }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST_F(WindowsSaveDeathTest, ASaveAnotherProgramHoldsEndsStartUpWithStatusOne) {
  WriteSaveBytes({4, 2});
  {
    HeldWithoutSharing held;
    ASSERT_TRUE(held.held());
    EXPECT_EXIT(
        {
          StartUp(state_, mosaic_);
          std::exit(5);
        },
        testing::ExitedWithCode(1), "");
  }
  EXPECT_EQ(SaveBytes(), (Bytes{4, 2}));
}

TEST_F(WindowsSaveDeathTest, AReadOnlySaveIsNeverReplaced) {
  WriteSaveBytes({3, 1});
  ASSERT_TRUE(SetFileAttributesW(L"save.txt", FILE_ATTRIBUTE_READONLY));
  GameState state;
  state.boardSize = 4;
  state.scrambles = 2;
  EXPECT_EXIT(RecordProgress(state), testing::ExitedWithCode(1), "");
  EXPECT_FALSE(WriteSaveFile(4, 2));
  EXPECT_EQ(SaveBytes(), (Bytes{3, 1}));
  EXPECT_FALSE(std::filesystem::exists(kSaveFileDraft));
  SetFileAttributesW(L"save.txt", FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace testgame
