// The seams of a real window's kit: nothing is scripted and no file read is refused.
#include "seams.h"

namespace kit::seam {

bool ScriptedDraw(int, int&) {
  return false;
}
bool ReadRefused(const char*) {
  return false;
}
void EndRun() {}

}  // namespace kit::seam
