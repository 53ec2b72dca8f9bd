// Why the game ends before it has shown, told on the page: the page says it over the canvas.
#include <emscripten.h>

#include "kit/backend.h"
#include "kit/system.h"

// Module.tellPlayer(sentence), when the page listens; the page shows it as the game's end.
EM_JS(void, quillmoss_tell_player, (const char* reason), {
  if (typeof Module["tellPlayer"] == "function") Module["tellPlayer"](UTF8ToString(reason));
});

namespace kit::backend {

void TellPlayer(const char* reason) {
  quillmoss_tell_player(reason);
}

}  // namespace kit::backend
