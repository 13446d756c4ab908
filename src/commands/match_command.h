// `vantoro match`: a whole multiplayer match between two profiles through one cloud, headless.
//
//   vantoro [--data-dir A] [--settings FILE] match --with B [--turns N] [--step-limit SECONDS]
//
// Two match players run (`vantoro match-player`, one per profile, each the game's multiplayer as
// a guest with its push relay), each playing only the match between these two profiles (either
// may have other matches, finished or not): A creates a match against B and races the first
// turn; B hears the push, synchronises, races against A's run, and so on (A holds the finger
// down; B dives and glides in a rhythm), each turn raced against the other's recorded run,
// until N turns (3 by default) are complete. Then both synchronise once more and
// the command prints one JSON object: the match, each turn's times and winner by the win rule,
// the wins as the match holds them, and whether both profiles' local databases and the cloud's
// item agree. A match the two already have (an earlier run was stopped) goes on and is judged
// whole: each player keeps the races it ran in its profile. Every step waits for the players on
// the wall clock: when neither has told anything new of it for the step limit (300 s by
// default), the match is given up with a message on standard error that names the step and what
// did not come, or why the turns did not come (a player's turns not reaching the cloud, or the
// cloud no longer answering; match_talk.h).
// Exit status 0 when they agree and the wins follow the rule, 1 otherwise (2 for a usage error).
// The cloud is the one the settings name (vantoro-cloud on 127.0.0.1:8080 by default), which
// must be running.
#pragma once
#include <string>
#include <vector>

#include "platform/device/launch_options.h"

int matchCommand(const std::vector<std::string>& arguments, const platform::LaunchOptions& launch);
