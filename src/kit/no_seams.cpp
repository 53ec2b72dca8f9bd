// The seams of a real window's kit: nothing is scripted, no file read is refused, and the
// player's languages and catalogues are the system's.
#include "seams.h"

namespace kit::seam {

bool ScriptedDraw(int, int&) {
  return false;
}
bool ReadRefused(const char*) {
  return false;
}
bool Languages(std::vector<std::string>&) {
  return false;
}
bool CatalogueFolder(std::string&) {
  return false;
}
void EndRun() {}

}  // namespace kit::seam
