// Tests of where the game reads its images and keeps its save: the working folder for a game
// run from its source tree, the installation and the player's own data folder once installed.
#include "kit/places.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "kit/headless.h"
#include "kit/kit.h"
#include "kit/system.h"
#include "support.h"

// An installation beside share/quillmoss is how the game lives on Linux; on Windows it runs from
// the folder it was unpacked into, and the system part of the kit knows of nothing else.
#ifndef _WIN32

namespace {

using kittest::PrintTo;
using kittest::TempDir;
using kittest::WorkingDirectory;

namespace fs = std::filesystem;

constexpr const char* kPlayerData = "/home/ann/.local/share";

struct LayoutCase {
  const char* name;
  std::vector<const char*> folders;  // made under a fresh root
  const char* program;               // under that root; "" when the system cannot tell
  const char* dataFolder;            // under that root; nullptr when not installed
};

const LayoutCase kLayouts[] = {
    {"InstalledUnderAPrefix",
     {"usr/bin", "usr/share/quillmoss/img"},
     "usr/bin/quillmoss",
     "usr/share/quillmoss"},
    {"InstalledUnderAnyPrefix",
     {"opt/q/bin", "opt/q/share/quillmoss/img"},
     "opt/q/bin/quillmoss",
     "opt/q/share/quillmoss"},
    {"BuiltInTheSourceTree", {"build/release", "img"}, "build/release/quillmoss", nullptr},
    {"PrefixWithoutTheImages", {"usr/bin", "usr/share/quillmoss"}, "usr/bin/quillmoss", nullptr},
    {"PrefixWithAnotherGamesImages",
     {"usr/bin", "usr/share/other/img"},
     "usr/bin/quillmoss",
     nullptr},
    {"ProgramFileUnknown", {"usr/bin", "usr/share/quillmoss/img"}, "", nullptr},
};

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, InstalledOnlyBesideTheImagesOfItsOwnData) {
  const LayoutCase& c = GetParam();
  TempDir root;
  for (const char* folder : c.folders) fs::create_directories(root.Path() / folder);
  const std::string program = *c.program == '\0' ? "" : root.File(c.program);

  const kit::Places places = kit::PlacesFor(program, kPlayerData);
  if (c.dataFolder == nullptr) {
    EXPECT_FALSE(places.installed);
    return;
  }
  EXPECT_TRUE(places.installed);
  EXPECT_EQ(places.dataFolder, root.File(c.dataFolder));
  EXPECT_EQ(places.saveFolder, "/home/ann/.local/share/quillmoss");
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// An installation with one image, and a player whose data folder does not exist yet.
class InstalledTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.Path() / "usr/bin");
    fs::create_directories(root_.Path() / "usr/share/quillmoss/img");
    fs::create_directories(root_.Path() / "elsewhere");
    image_.width = 2;
    image_.height = 1;
    image_.argb = {0xFF112233, 0xFF445566};
    ASSERT_TRUE(kit::WriteImagePng(root_.File("usr/share/quillmoss/img/tile.png").c_str(), image_));
    places_ = kit::PlacesFor(root_.File("usr/bin/quillmoss"), root_.File("home/ann/data"));
    ASSERT_TRUE(places_.installed);
  }
  void TearDown() override { kit::EnterPlaces(kit::Places{}); }

  // Every file under the root, as paths relative to it.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_.Path())) {
      files.push_back(fs::relative(entry.path(), root_.Path()).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  TempDir root_;
  kit::Image image_;
  kit::Places places_;
};

TEST_F(InstalledTest, PlaysInThePlayersFolderWithTheInstalledImages) {
  WorkingDirectory started(root_.Path() / "elsewhere");
  ASSERT_EQ(kit::Start(), 0);
  kit::EnterPlaces(places_);

  EXPECT_EQ(fs::current_path(), root_.Path() / "home/ann/data/quillmoss");
  const int handle = kit::LoadImage("img/tile.png", 0);
  ASSERT_NE(handle, kit::kNoImage);
  ASSERT_NE(kit::headless::ImageOf(handle), nullptr);
  EXPECT_EQ(kit::headless::ImageOf(handle)->argb, image_.argb);
  kit::End();
  // The save folder was made, and nothing else anywhere.
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"elsewhere", "home", "home/ann", "home/ann/data",
                                      "home/ann/data/quillmoss", "usr", "usr/bin", "usr/share",
                                      "usr/share/quillmoss", "usr/share/quillmoss/img",
                                      "usr/share/quillmoss/img/tile.png"}));
}

TEST_F(InstalledTest, AnExistingSaveFolderIsKept) {
  fs::create_directories(root_.Path() / "home/ann/data/quillmoss");
  std::ofstream(root_.File("home/ann/data/quillmoss/save.txt")) << "\x04\x02";
  WorkingDirectory started(root_.Path() / "elsewhere");
  kit::EnterPlaces(places_);

  EXPECT_EQ(fs::current_path(), root_.Path() / "home/ann/data/quillmoss");
  std::ifstream save("save.txt");
  std::string bytes((std::istreambuf_iterator<char>(save)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "\x04\x02");
}

TEST_F(InstalledTest, AfterANotInstalledStartImagesComeFromTheWorkingFolderAgain) {
  WorkingDirectory started(root_.Path() / "elsewhere");
  kit::EnterPlaces(places_);
  kit::EnterPlaces(kit::Places{});
  EXPECT_EQ(kit::DataPath("img/tile.png"), "img/tile.png");
}

struct UnmakeableCase {
  const char* name;
  const char* file;      // a regular file made under the root
  const char* dataRoot;  // the player's data root, under the root
  const char* reason;
};

const UnmakeableCase kUnmakeable[] = {
    {"DataRootIsAFile", "data", "data", "Not a directory"},
    {"DataRootBelowAFile", "data", "data/more", "Not a directory"},
    {"SaveFolderIsAFile", "data/quillmoss", "data", "Not a directory"},
};

class UnmakeableTest : public testing::TestWithParam<UnmakeableCase> {};

TEST_P(UnmakeableTest, EndsWithStatusOneNamingTheFolderAndWhy) {
  const UnmakeableCase& c = GetParam();
  TempDir root;
  fs::create_directories(root.Path() / "usr/share/quillmoss/img");
  fs::create_directories((root.Path() / c.file).parent_path());
  std::ofstream(root.File(c.file)) << "not a folder";
  const kit::Places places = kit::PlacesFor(root.File("usr/bin/quillmoss"), root.File(c.dataRoot));
  const std::string folder = root.File(c.dataRoot) + "/quillmoss";

  // The child says, as it exits, what the player was told.
  const auto enter = [&] {
    kit::headless::ToldPlayer();  // made first, so that it outlives the report
    std::atexit([] {
      for (const std::string& told : kit::headless::ToldPlayer()) {
        std::fprintf(stderr, "told: %s\n", told.c_str());
      }
    });
    kit::EnterPlaces(places);
  };
  EXPECT_EXIT(enter(), testing::ExitedWithCode(1),
              "^quillmoss: cannot create the save folder " + folder + ": " + c.reason +
                  "\ntold: Quillmoss cannot create its save folder " + folder + ": " + c.reason +
                  "\\.\n$");
}

INSTANTIATE_TEST_SUITE_P(Folders, UnmakeableTest, testing::ValuesIn(kUnmakeable),
                         [](const auto& info) { return std::string(info.param.name); });

struct DataRootCase {
  const char* name;
  const char* dataHome;  // XDG_DATA_HOME, nullptr for unset
  const char* want;
};

const DataRootCase kDataRoots[] = {
    {"DataHomeSet", "/srv/ann/data", "/srv/ann/data"},
    {"DataHomeUnset", nullptr, "/home/ann/.local/share"},
    {"DataHomeEmpty", "", "/home/ann/.local/share"},
    {"DataHomeRelative", "ann/data", "/home/ann/.local/share"},
};

// Runs with XDG_DATA_HOME as the case says and HOME=/home/ann, then puts both back.
class DataRootTest : public testing::TestWithParam<DataRootCase> {
 protected:
  void SetUp() override {
    Keep("XDG_DATA_HOME", dataHome_);
    Keep("HOME", home_);
    setenv("HOME", "/home/ann", 1);
    if (GetParam().dataHome == nullptr) {
      unsetenv("XDG_DATA_HOME");
    } else {
      setenv("XDG_DATA_HOME", GetParam().dataHome, 1);
    }
  }
  void TearDown() override {
    Restore("XDG_DATA_HOME", dataHome_);
    Restore("HOME", home_);
  }

 private:
  static void Keep(const char* name, std::optional<std::string>& kept) {
    if (const char* value = getenv(name)) kept = value;
  }
  static void Restore(const char* name, const std::optional<std::string>& kept) {
    if (kept) {
      setenv(name, kept->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> dataHome_;
  std::optional<std::string> home_;
};

TEST_P(DataRootTest, FollowsTheBaseDirectoryRules) {
  EXPECT_EQ(kit::system::UserDataRoot(), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Environments, DataRootTest, testing::ValuesIn(kDataRoots),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#endif
