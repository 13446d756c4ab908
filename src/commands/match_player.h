// `vantoro match-player`: one side of a headless multiplayer match. It runs the game's
// multiplayer as a guest of its profile (the games manager, the synchroniser, the cloud, the
// push relay) on the real clock, without a window, and plays its turns by itself: whenever the
// match is its move it watches the finished turn, then races its turn with `vantoro race`
// (another run of this program on a scratch profile) against the opponent's recorded run, and
// hands the run to the games manager as the game does at the end of a race.
//
//   vantoro --data-dir A match-player [--turns N] [--name NAME] [--penguin P]
//           [--touches hold|rhythm|FILE] [--hold-after-race] [--wait-for-opponent]
//           [--step-limit SECONDS]
//
// It plays one match: the one against the player "create" or "play" names (other matches of
// the profile, finished or not, are left alone); before either, the first match of its list,
// or none with --wait-for-opponent. It reads commands from standard input and writes events to
// standard output, one JSON object a line:
//   {"cmd": "create", "id": ID, "name": NAME}   create a match against that player (or go on
//                                              with the one the two already have)
//   {"cmd": "play", "id": ID, "name": NAME}     play the match that player creates (or has)
//   {"cmd": "sync"}                            synchronise the matches now
//   {"cmd": "report"}                          when the queues are idle: the match as the local
//                                              database and the cloud hold it, and the races
//                                              this profile ran in it ("races"; kept in the
//                                              profile's Library/match-races.json across runs)
//   {"cmd": "quit"}                            (also the end of standard input)
// The touches are the race command's (a script file, or "hold"), or "rhythm": diving 1.2 s and
// gliding 0.6 s in turn. Its events ("ready", "push", "created", "watched", "raced", "sent",
// "held", "done", "alert", "unsent", "cloud", "report", "error") are listed with what each
// carries in match_events.h; "ready" once the cloud knows the player (until it does, the push
// token is written again every second), "sent" once a turn raced is in the cloud, "unsent"
// whenever its writes waiting to be sent again change (how many, and the cloud's last answer to
// them, or that none came), "cloud" whenever what an operation of the cloud's services last met
// changes (failing, with the last answer or with none, also while a call waits longer than its
// answer takes; or failing no more), told from a thread of its own. With --hold-after-race it
// races one turn and keeps it unsent (stored as a pending write), as a game that stopped right
// after a race. Waiting for the other side (its match to arrive, its race) lasts at most the
// step limit on the wall clock (300 s by default), and so does a race: then an "error" event
// ("waited" for a wait) tells which turn and what did not come, and nothing more is tried.
// Ends with 0 after "quit".
#pragma once
#include <string>
#include <vector>

#include "commands/command_start.h"
#include "platform/device/launch_options.h"

// How long a step of a match may wait for the other side, in seconds: the default and the most
// --step-limit takes (`vantoro match` takes the same flag and hands it to its players).
inline constexpr int kDefaultMatchStepLimit = 300;
inline constexpr int kLongestMatchStepLimit = 3600;

int matchPlayerCommand(const std::vector<std::string>& arguments, const platform::LaunchOptions& launch,
                       CommandStart& start);
