// Symbolic links the kit follows itself to write a file through them: only those the system
// would let the player follow, so that a link another user planted in a shared folder such as
// /tmp never has the game write where that user chose.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/posix/links.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using kittest::TempDir;

struct RuleCase {
  const char* name;
  mode_t folderMode;
  uid_t folderOwner;
  uid_t linkOwner;
  uid_t follower;
  bool followed;
};

void PrintTo(const RuleCase& c, std::ostream* out) {
  *out << c.name;
}

class MayFollowLinkTest : public testing::TestWithParam<RuleCase> {};

TEST_P(MayFollowLinkTest, FollowsInASharedStickyFolderOnlyTheFollowersAndTheFolderOwnersLinks) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(kit::posix::MayFollowLink(c.folderMode, c.folderOwner, c.linkOwner, c.follower),
            c.followed);
}

constexpr uid_t kRoot = 0;
constexpr uid_t kAnn = 1000;  // the player
constexpr uid_t kBob = 1001;
constexpr uid_t kCid = 1002;

INSTANTIATE_TEST_SUITE_P(
    Rule, MayFollowLinkTest,
    testing::Values(
        // A folder such as /tmp: sticky, and everyone may write to it.
        RuleCase{"TheFollowersOwnLinkInTmp", S_IFDIR | 01777, kRoot, kAnn, kAnn, true},
        RuleCase{"AnotherUsersLinkInTmp", S_IFDIR | 01777, kRoot, kBob, kAnn, false},
        RuleCase{"TheFolderOwnersLinkInTmp", S_IFDIR | 01777, kRoot, kRoot, kAnn, true},
        RuleCase{"RootIsRefusedAnotherUsersLinkInTmp", S_IFDIR | 01777, kRoot, kBob, kRoot, false},
        // A shared folder another user owns: that user's links are followed, a third's are not.
        RuleCase{"TheOwnersLinkInTheirSharedFolder", S_IFDIR | 01777, kBob, kBob, kAnn, true},
        RuleCase{"AThirdUsersLinkInAnotherUsersSharedFolder", S_IFDIR | 01777, kBob, kCid, kAnn,
                 false},
        RuleCase{"TheFollowersOwnLinkInAnotherUsersSharedFolder", S_IFDIR | 01777, kBob, kAnn, kAnn,
                 true},
        // Sticky and writable by others is all it takes, whatever the other bits say.
        RuleCase{"AnotherUsersLinkWhereOthersMayWriteButNotSearch", S_IFDIR | 01722, kRoot, kBob,
                 kAnn, false},
        RuleCase{"AnotherUsersLinkInASharedFolderOfTheFollowers", S_IFDIR | 01777, kAnn, kBob, kAnn,
                 false},
        // Any other folder: every link is followed.
        RuleCase{"AnotherUsersLinkWhereEveryoneMayWriteButNotSticky", S_IFDIR | 00777, kRoot, kBob,
                 kAnn, true},
        RuleCase{"AnotherUsersLinkInAStickyFolderOnlyAGroupMayWrite", S_IFDIR | 01770, kRoot, kBob,
                 kAnn, true},
        RuleCase{"AnotherUsersLinkInAStickyFolderOthersMayOnlyRead", S_IFDIR | 01755, kRoot, kBob,
                 kAnn, true},
        RuleCase{"AnotherUsersLinkInAPlainFolder", S_IFDIR | 00755, kCid, kBob, kAnn, true}),
    [](const testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

// The same through the file system: the save is a link to real.txt beside it, in a folder of the
// given mode; the folder and the link belong to the player (the test's own user) or to others.
enum class Owner { kPlayer, kOther, kThird };

struct WriteCase {
  const char* name;
  mode_t folderMode;
  Owner folderOwner;
  Owner linkOwner;
  // Whether the save is reached through a link of the player's in a private folder first.
  bool chained;
  bool followed;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
  *out << c.name;
}

uid_t Uid(Owner owner) {
  switch (owner) {
    case Owner::kPlayer:
      return geteuid();
    case Owner::kOther:
      return 65534;  // nobody
    case Owner::kThird:
      return 65533;
  }
  return geteuid();
}

Bytes Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class LinkedSaveTest : public testing::TestWithParam<WriteCase> {};

TEST_P(LinkedSaveTest, IsWrittenThroughTheLinkOnlyWhereTheSystemWouldFollowIt) {
  const WriteCase& c = GetParam();
  if ((c.folderOwner != Owner::kPlayer || c.linkOwner != Owner::kPlayer) && geteuid() != 0) {
    GTEST_SKIP() << "only root can give a folder or a link to another user, and this test runs "
                    "as user "
                 << geteuid();
  }
  TempDir temp;
  const fs::path shared = temp.Path() / "shared";
  fs::create_directory(shared);
  { std::ofstream(shared / "real.txt", std::ios::binary) << "\x03\x02"; }
  fs::create_symlink("real.txt", shared / "save.txt");
  ASSERT_EQ(lchown((shared / "save.txt").c_str(), Uid(c.linkOwner), static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chown(shared.c_str(), Uid(c.folderOwner), static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
  fs::path save = shared / "save.txt";
  if (c.chained) {
    save = temp.Path() / "save.txt";
    fs::create_symlink("shared/save.txt", save);
  }

  const Bytes wanted{4, 1};
  EXPECT_EQ(kit::ReplaceFile(save.c_str(), wanted.data(), wanted.size()), c.followed);
  EXPECT_EQ(Contents(shared / "real.txt"), c.followed ? wanted : (Bytes{3, 2}));
  EXPECT_TRUE(fs::is_symlink(shared / "save.txt"));
  EXPECT_TRUE(fs::is_symlink(save));
  for (const char* left : {"real.txt.tmp", "save.txt.tmp"}) {
    EXPECT_FALSE(fs::exists(shared / left)) << left;
    EXPECT_FALSE(fs::exists(temp.Path() / left)) << left;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LinkedSaveTest,
    testing::Values(WriteCase{"ThePlayersOwnLinkInASharedStickyFolder", 01777, Owner::kPlayer,
                              Owner::kPlayer, false, true},
                    WriteCase{"AnotherUsersLinkInASharedStickyFolder", 01777, Owner::kPlayer,
                              Owner::kOther, false, false},
                    WriteCase{"AnotherUsersLinkInASharedStickyFolderReachedThroughThePlayersOwn",
                              01777, Owner::kPlayer, Owner::kOther, true, false},
                    WriteCase{"TheFolderOwnersLinkInTheirSharedStickyFolder", 01777, Owner::kOther,
                              Owner::kOther, false, true},
                    WriteCase{"AThirdUsersLinkInAnotherUsersSharedStickyFolder", 01777,
                              Owner::kOther, Owner::kThird, false, false},
                    WriteCase{"AnotherUsersLinkWhereEveryoneMayWriteButNotSticky", 00777,
                              Owner::kPlayer, Owner::kOther, false, true},
                    WriteCase{"AnotherUsersLinkInAPrivateFolder", 00700, Owner::kPlayer,
                              Owner::kOther, true, true}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

}  // namespace

#endif  // _WIN32
