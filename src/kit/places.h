// Where the game's images and save live: the working folder when it runs from its source
// tree; once installed (on Windows, unpacked), its own data folder and the save folder the
// system chooses.
#pragma once

#include <string>

namespace kit {

struct Places {
  bool installed = false;
  std::string dataFolder;  // where "img/..." is read from
  std::string saveFolder;  // the working folder the game plays in, with its save.txt
};

// A program whose data folder (system::kDataBesideProgram from its own folder) holds img/ is
// installed, and system::SaveFolderFor says where its save goes. Any other program is not, and
// keeps to the working folder. Paths in UTF-8.
Places PlacesFor(const std::string& programFile, const std::string& dataRoot);

// An installed game makes its save folder (with any missing parents), enters it, and from then
// on reads its images from the installation; a game that is not installed stays where it is.
// Ends the process with status 1, one line on stderr and the player told (TellPlayer), naming
// the folder and the reason, when that folder cannot be made.
void EnterPlaces(const Places& places);
// The same at kit start, for the places the system tells of this program and this player.
void EnterPlaces();

// The file to open for a path the game gives relative to its working folder (UTF-8).
std::string DataPath(const std::string& path);

}  // namespace kit
