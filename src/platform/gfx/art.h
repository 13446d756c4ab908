// The game's own art: the pictures of the bundle, loaded by the names the game gives them.
//
// The art is part of the program, drawn into the bundle when the game is built. A picture the
// game asks for that is missing from the bundle, or there but unreadable (cut short, garbled,
// a bad checksum, a size no picture has), is a damaged installation: it gives an empty image,
// as any unreadable picture does, and is also kept as a fault of the game's art, once a run for
// each picture, so that whoever runs the game hears of it (the window game in an alert, a
// headless shot as its error) instead of a frame drawn with a hole in it.
//
//   platform::Image sheet = platform::loadArt("Normal_Penguin.png");
//   for (const platform::ArtFault& fault : platform::takeArtFaults()) ...
//
// Thread-safe. Depends on platform/core (bundle, log) and image.h.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/image.h"

namespace platform {

// A picture of the game's art that could not be had.
struct ArtFault {
    std::string picture;  // its file (the full path), or its name when the bundle has no file of it
    std::string why;      // "it is missing from the game's files", or why its file cannot be read
};

// The bundle picture `name` (".png" optional) for a screen of `scale` pixels a point (its "@2x"
// file when the screen is doubled and the bundle has one; `doubled`, when given, says which).
// Empty when it is missing or cannot be read: that fault is kept, the first time in the run.
Image loadArt(const std::string& name, float scale = 1, bool* doubled = nullptr);

// The faults kept and not taken yet, oldest first; they are taken away. A picture is kept once a
// run however often it is asked for.
std::vector<ArtFault> takeArtFaults();
// Called after each new fault is kept, on the thread that loaded the picture. One listener; an
// empty one removes it.
void setArtFaultListener(std::function<void()> listener);
// A fault told as a line: "the game's picture FILE cannot be read: WHY".
std::string describeArtFault(const ArtFault& fault);

}  // namespace platform
