// Linked into every GL test (jetstack_add_test GL): before main, opens and closes one offscreen GL context and
// marks every library loaded by then as never to be unloaded. The GL driver then stays mapped to the end of the
// process, so the memory it keeps in its own globals stays reachable and LeakSanitizer does not report it as lost
// after the driver is gone. Our own leaks still show. (The full unwind that lets suppressions match the driver's
// frames makes each of the driver's many allocations in shader compilation slow: minutes for one test.)
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

namespace {

int Pin(struct dl_phdr_info* info, size_t, void*) {
  if (info->dlpi_name && info->dlpi_name[0] != '\0') {
    // RTLD_NOLOAD: only what is loaded already; the handle is kept on purpose.
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}

struct Residency {
  Residency() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;  // the tests then fail on their own, loudly
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    if (SDL_Window* window = SDL_CreateWindow("", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
      if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
        dl_iterate_phdr(Pin, nullptr);
        SDL_GL_DeleteContext(context);
      }
      SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

const Residency residency;

}  // namespace
