// `vantoro shot`: one frame of a race as a PNG, drawn headless at the device's pixel size.
//
//   vantoro shot --world W --level L --time T --out FILE.png [--device D] [--penguin N]
//                [--touches FILE|hold] [--fps F] [--seed S] [--record FILE] [--ghost FILE --ghost-time T]
//
// The race is run as `vantoro race` runs it (manual clock, seeded random source, the same
// touch script rules) up to the first frame whose race time reaches T; that frame is written.
// A race that ends before T is refused with an error (no picture). --device is the program's
// global flag (phone 960x640 pixels, phone4 1136x640, pad 1024x768).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/race_runner.h"

struct ShotOptions {
    RaceOptions race;
    double time = 0.0;  // race-clock seconds
    std::filesystem::path output;
};

// Parses the shot command's words (--time and --out, and the race's own). Fails with a message.
std::optional<ShotOptions> parseShotArguments(const std::vector<std::string>& arguments, std::string* error);
// Races and writes the frame. False with a message when no GL context can be made, the level
// cannot be started, a picture of the game's art it loaded is missing or damaged (the message
// names each), the race ends before the time asked for or a file cannot be written. A race
// that could not be saved in the profile still gives its picture: true, with a `warning`.
bool takeShot(const ShotOptions& options, std::string* error, std::string* warning = nullptr);
// The whole command: parse, take the profile, race, write. Returns the process exit code.
int shotCommand(const std::vector<std::string>& arguments, CommandStart& start);
