// The headless race runner behind `vantoro race`: starts a level, plays a scripted finger over
// it on the manual clock at a fixed frame rate with a seeded random source, and reports the
// outcome as one JSON object. Equal inputs give bit-identical results.
//
//   vantoro race --world W --level L [--penguin N] [--touches FILE|hold] [--fps F] [--seed S]
//                [--data-dir D] [--record FILE] [--ghost FILE --ghost-time T]
//
// The touch script is a text file of lines "SECONDS down" or "SECONDS up": race-clock times at
// which the finger goes down and comes up ('#' starts a comment). The race starts with the
// player's first touch: a script whose first line is not "0 down" gets a tap (down, then up
// on the same frame) on the first frame. "hold" holds the finger from the first frame.
//
// The race plays on the player's progress, as the game does: the profile's progress file (the
// one of --data-dir, else the default profile) is loaded at the start, and a finish stores its
// stars, best time and unlocks there and reports an improved best time to the leaderboards
// (kept in the same profile). A save that fails makes the command fail. --penguin chooses the
// penguin for that race only. The race runs on virtual time; what the profile keeps about
// calendar days (the daily streak, reminders, the install time) is left as it was, and dates
// kept or sent come from the real calendar.
//
// --record and --ghost make the race a multiplayer race, as a turn is raced: --record FILE
// writes the player's recorded run (1200 frames, race_frame.h) when the race ends; --ghost
// FILE races against the run in FILE, finished in T seconds (negative: a failed run).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_start.h"
#include "gamecore/race_frame.h"

struct ScheduledTouch {
    double time = 0.0;  // race-clock seconds
    bool down = true;   // finger down (true) or up (false)
};

struct RaceOptions {
    int world = 0;
    int level = 0;
    int penguin = 0;  // PenguinType
    std::vector<ScheduledTouch> touches;
    double fps = 60.0;
    uint64_t seed = 1;
    std::optional<std::filesystem::path> dataDir;
    double startTime = 400000000.0;  // reference-clock time of the first frame
    std::optional<std::filesystem::path> record;      // --record: where the player's run goes
    std::optional<std::vector<RaceFrame>> ghost;     // --ghost: the run raced against
    float ghostTime = 0.0f;                          // --ghost-time
};

struct RaceResult {
    bool started = false;   // the level was accepted
    bool finished = false;  // the penguin passed the finish
    bool gameOver = false;  // the time limit ran out first
    double raceTime = 0.0;  // the finish time, or the race time when the race ended
    int stars = 0;
    long frames = 0;
    float x = 0.0f;
    float y = 0.0f;
    bool recordWritten = false;  // --record: the run file was written
    bool saved = true;           // every save of the progress during the race was written
};

// Reads a touch script ("SECONDS down|up" a line). Fails with a message on a bad line.
std::optional<std::vector<ScheduledTouch>> parseTouchScript(const std::string& text, std::string* error);
// Parses the race command's words. Fails with a message.
std::optional<RaceOptions> parseRaceArguments(const std::vector<std::string>& arguments, std::string* error);
// Runs one race on a manual clock of its own (installed for the duration of the race).
// `afterFrame`, when given, is called after every frame step with the level still loaded
// (the frame just drawn, when a GL context is current); answering true ends the race there.
RaceResult runRace(const RaceOptions& options, const std::function<bool()>& afterFrame = {});
// The JSON object the command prints (a multiplayer race's has no stars: it stores none).
std::string raceResultJson(const RaceOptions& options, const RaceResult& result);
// The whole command: parse, take the profile, run, print. Returns the process exit code: 0, 1
// when the race, its run or the repair of a damaged file could not be saved, 2 for bad words, 75
// for a profile in use.
int raceCommand(const std::vector<std::string>& arguments, CommandStart& start);
