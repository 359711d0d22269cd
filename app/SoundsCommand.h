#pragma once

#include <filesystem>

// `jetstack sounds --out DIR`: every sound of the game, rendered as the game renders it at start-up (the game scene
// loaded headless, game::HeadlessGame, with no preference file), written into DIR as "<name>.wav" (mono, 16-bit
// PCM, 44.1 kHz), with each one's length and peak printed. DIR is made when missing; a path that exists and is not a
// folder is refused. A file is only ever replaced when it is a regular file (written beside it, then renamed over
// it); anything else at its name (a folder, a link, a device, a FIFO) is reported and left alone.
class SoundsCommand {
 public:
  // Exit status 0 when every file was written; 1, with the reasons printed, otherwise.
  static int Run(const std::filesystem::path& assets, const std::filesystem::path& out);
};
