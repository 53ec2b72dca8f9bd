// Where an installed (on Windows, unpacked) game reads its images and keeps its save; the system
// tells the program's own file, where its data lies and where its save goes.
#include "places.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "kit.h"
#include "system.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

// Paths are held in UTF-8 whatever the system, and std::filesystem is told so: on Windows a
// plain string would be read in the system's code page.
fs::path FromUtf8(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

std::string ToUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The data folder images are read from ("" for the working folder), for the whole run.
std::string& DataFolder() {
  static std::string folder;
  return folder;
}

// The folder and the reason on stderr, and to the player in their language (`toldFolder` and
// `toldReason`, which differ where the kit's own words name them).
[[noreturn]] void EndWithoutSaveFolder(const std::string& folder, const std::string& reason,
                                       const std::string& toldFolder,
                                       const std::string& toldReason) {
  std::fprintf(stderr, "quillmoss: cannot create the save folder %s: %s\n", folder.c_str(),
               reason.c_str());
  TellPlayer(Sentence("Quillmoss cannot create its save folder %s: %s.", {toldFolder, toldReason})
                 .c_str());
  std::exit(1);
}

}  // namespace

Places PlacesFor(const std::string& programFile, const std::string& dataRoot) {
  Places places;
  if (programFile.empty()) return places;
  fs::path data =
      (FromUtf8(programFile).parent_path() / system::kDataBesideProgram).lexically_normal();
  if (!data.has_filename()) data = data.parent_path();  // "folder/." is "folder/" until here
  std::error_code error;
  if (!fs::is_directory(data / "img", error)) return places;
  places.installed = true;
  places.dataFolder = ToUtf8(data);
  places.saveFolder = system::SaveFolderFor(places.dataFolder, dataRoot);
  return places;
}

void EnterPlaces(const Places& places) {
  DataFolder().clear();
  if (!places.installed) return;
  if (places.saveFolder.empty()) {
    const system::UnnamedSaveFolder& unnamed = system::kUnnamedSaveFolder;
    EndWithoutSaveFolder(unnamed.name, unnamed.reason, Sentence(unnamed.name),
                         Sentence(unnamed.reason));
  }
  std::error_code error;
  const fs::path folder = FromUtf8(places.saveFolder);
  fs::create_directories(folder, error);
  if (!error) fs::current_path(folder, error);
  if (error) {
    EndWithoutSaveFolder(places.saveFolder, error.message(), places.saveFolder, error.message());
  }
  DataFolder() = places.dataFolder;
}

void EnterPlaces() {
  EnterPlaces(PlacesFor(system::ProgramFile(), system::UserDataRoot()));
}

std::string DataPath(const std::string& path) {
  const fs::path relative = FromUtf8(path);
  if (DataFolder().empty() || relative.is_absolute()) return path;
  return ToUtf8(FromUtf8(DataFolder()) / relative);
}

}  // namespace kit
