#include <fmt/core.h>

#include <CLI/CLI.hpp>
#include <exception>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Version.h"

namespace {

struct Options {
  std::string assets;  // folder of designer data; empty = the default location
  std::string prefs;   // preference file; empty = the per-user data folder
};

int RunGame(const Options&) {
  fmt::print("jetstack {}: no window yet; running an empty scene headless for 3 seconds\n", engine::kVersion);
  engine::Engine engine;
  engine.LoadScene("empty", [](engine::Engine&) {});
  engine.RunFor(3.0);
  fmt::print("ran {} frames, {:.2f} s of game time\n", engine.FrameCount(), engine.Time());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    CLI::App app{"jetstack — a jetpack racing game", "jetstack"};
    app.set_version_flag("--version", std::string("jetstack ") + engine::kVersion);

    Options options;
    app.add_option("--assets", options.assets, "Folder of game assets")->type_name("DIR");
    app.add_option("--prefs", options.prefs, "Preference file")->type_name("FILE");

    CLI11_PARSE(app, argc, argv);
    return RunGame(options);
  } catch (const std::exception& e) {
    fmt::print(stderr, "jetstack: {}\n", e.what());
    return 1;
  }
}
