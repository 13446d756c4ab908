// One side of a headless multiplayer match (see match_player.h).
#include "commands/match_player.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/DynamoResult.h"
#include "Multiplayer/DynamoUserDao.h"
#include "social/GuestManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameThreadManager.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "app/AppDelegate.h"
#include "commands/child_process.h"
#include "commands/command_words.h"
#include "commands/match_events.h"
#include "gamecore/race_frame.h"
#include "gamecore/turn_result.h"
#include "platform/cloud/cloud_calls.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/host/application.h"
#include "platform/services/push_registration.h"
#include "platform/services/push_relay.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/kept_file.h"
#include "platform/storage/profile.h"

namespace {

using platform::Json;

// One event of the player's (match_events.h), a line on standard output; any thread.
void emit(MatchEvent kind, Json fields = Json::object()) {
    static std::mutex lock;
    const std::string line = matchEvent(kind, std::move(fields)).dump() + "\n";
    std::lock_guard guard(lock);
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

// What each operation of the cloud last met, told as a "cloud" event when that changes: failing
// with the cloud's last answer, or with no answer (also while a call waits longer than its answer
// takes), or no longer failing. Told from a thread of its own (the main thread may itself wait
// on the cloud) and before the main thread tells anything else, so that what the game met
// comes before what it made of it.
void tellCloudOperations() {
    static std::mutex lock;
    static std::map<std::string, Json> told;  // what was told of each
    std::lock_guard guard(lock);
    for (const platform::CloudOperationMet& met : platform::CloudCall::all()) {
        Json state{{"service", met.service}, {"operation", met.operation}, {"failing", false}};
        const double waiting = met.waiting ? std::chrono::duration<double>(*met.waiting).count() : 0;
        if (waiting > met.answerDue) {
            state.update({{"failing", true}, {"answered", false}, {"answer", "no answer"}});
        } else if (met.failure) {
            state.update({{"failing", true}, {"answered", met.failure->answered}, {"answer", met.failure->answer}});
        }
        Json& before = told[met.service + " " + met.operation];
        if (state == before || (before.is_null() && !state["failing"].get<bool>())) continue;
        before = state;
        if (waiting > met.answerDue) state["waiting"] = waiting;
        emit(MatchEvent::Cloud, state);
    }
}

struct PlayerOptions {
    int turns = 3;
    std::string name;
    int penguin = 0;
    std::string touches = "hold";
    bool holdAfterRace = false;
    bool waitForOpponent = false;
    int stepLimit = kDefaultMatchStepLimit;  // seconds
};

std::optional<PlayerOptions> parseOptions(const std::vector<std::string>& words, std::string* error) {
    const std::vector<std::string> arguments = splitFlagValues(words);
    PlayerOptions o;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (flag == "--hold-after-race") {
            o.holdAfterRace = true;
            continue;
        }
        if (flag == "--wait-for-opponent") {
            o.waitForOpponent = true;
            continue;
        }
        if (!isFlagWord(flag)) {
            *error = unexpectedArgumentMessage(flag);
            return std::nullopt;
        }
        if (i + 1 >= arguments.size()) {
            *error = flag + " needs a value";
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        bool taken = false;
        if (flag == "--turns") {
            taken = readNumber(value, 1, 100, o.turns);
        } else if (flag == "--step-limit") {
            taken = readNumber(value, 1, kLongestMatchStepLimit, o.stepLimit);
        } else if (flag == "--penguin") {
            taken = readNumber(value, kPenguinClassic, kPenguinSpaceman, o.penguin);
        } else if (flag == "--name" && !value.empty() && value.size() <= 40) {
            o.name = value;
            taken = true;
        } else if (flag == "--touches") {
            o.touches = value;
            taken = true;
        }
        if (!taken) {
            *error = "match-player: bad option " + flag + " " + value;
            return std::nullopt;
        }
    }
    return o;
}

// The number of the latest turn both players raced; 0 while none is.
int completedTurns(const MultiplayerGame& game) {
    int completed = 0;
    for (const GameTurn* t : {game.minorTurn.get(), game.biggerTurn.get()})
        if (t && !t->creatorPoints.empty() && !t->oponnentPoints.empty()) completed = std::max(completed, t->turn);
    return completed;
}

// The races this profile ran in its matches, kept across runs so that a match played over
// several runs is judged whole: a JSON array of {"game", "turn", "world", "level", "time",
// "ghost"}.
std::filesystem::path keptRacesFile() { return platform::Profile::shared().root() / "Library" / "match-races.json"; }

Json keptRaces() {
    const auto text = platform::readWholeFile(keptRacesFile());
    auto list = text ? platform::parseJson(*text, "match races") : std::nullopt;
    return list && list->is_array() ? *list : Json::array();
}

// A race of turn `turn` of `game`, kept before the match hears of it. It takes the place of an
// earlier race of that turn (one raced again after a run that never reached the match) and of
// the races of later turns (those of an older match between the same players).
void keepRace(const std::string& game, const Json& race) {
    Json list = Json::array();
    const int turn = race.value("turn", 0);
    for (const Json& c : keptRaces())
        if (c.value("game", "") != game || c.value("turn", 0) < turn) list.push_back(c);
    Json entry = race;
    entry["game"] = game;
    list.push_back(std::move(entry));
    if (!platform::writeFileAtomically(keptRacesFile(), list.dump()))
        platform::logLine("match-player: the races could not be kept");
}

// The cloud item form of a match, without what only says who wrote it last, from where.
Json comparableForm(const ItemAttributes& item) {
    Json form = Json::object();
    for (const auto& [key, value] : item)
        if (!value.empty() && key != "uuu" && key != "ua" && key != "crdp" && key != "opdp" && key != "crav")
            form[key] = value;
    return form;
}

class MatchPlayer : public platform::ApplicationDelegate {
public:
    MatchPlayer(PlayerOptions options, const platform::LaunchOptions& launch) : options_(std::move(options)), launch_(launch) {}

    void didRegisterForRemoteNotifications(platform::Application& app, const std::string& token) override {
        AppDelegate::shared().didRegisterForRemoteNotifications(app, token);
        if (announcedReady_ || checkingKnown_) return;
        checkingKnown_ = true;
        whenTheCloudKnowsThePlayer(token);
    }
    void didFailToRegisterForRemoteNotifications(platform::Application& app, const std::string& error) override {
        AppDelegate::shared().didFailToRegisterForRemoteNotifications(app, error);
    }
    // The shell's path of a remote notification: a multiplayer push starts a synchronisation.
    void didReceiveRemoteNotification(platform::Application& app, const Json& payload) override {
        const Json info = payload.is_object() && payload.contains("userInfo") ? payload["userInfo"] : Json::object();
        emit(MatchEvent::Push, {{"mt", info.is_object() && info.contains("mt") ? info["mt"] : Json("")}});
        // A synchronisation already running may have read the match before the move this push
        // tells of, and the push's own is not started while it runs: one more follows it.
        if (gamesManager().isSyncing()) syncAgain_ = true;
        AppDelegate::shared().didReceiveRemoteNotification(app, payload);
    }

    void start() {
        // The application delegate connects the libraries: the games manager reaches the
        // multiplayer flow (its alerts, which this player reports) through the hook it sets.
        AppDelegate::shared();
        MultiplayerConfiguration::sharedMultiplayerConfiguration().load();
        GuestManager& guest = GuestManager::sharedGuestManager();
        guest.logIn();
        if (!options_.name.empty()) guest.setGuestName(options_.name);
        gamesManager().setLoginType(GameLevelManager::kLoginGuest);
        gamesManager().requestCurrentUser();
        platform::PushRegistration::registerForRemoteNotificationTypes(platform::kRemoteNotificationAlert |
                                                                       platform::kRemoteNotificationBadge |
                                                                       platform::kRemoteNotificationSound);
    }

    void command(const std::string& line) {
        const auto request = platform::parseJson(line, "match-player command");
        const std::string cmd = request && request->is_object() && request->contains("cmd") && (*request)["cmd"].is_string()
                                    ? (*request)["cmd"].get<std::string>()
                                    : std::string();
        if (cmd == "create" || cmd == "play") {
            const std::string id = (*request).value("id", "");
            const std::string name = (*request).value("name", "");
            opponent_ = User(id, name);
            if (cmd == "play") return;
            gamesManager().tryToCreateGameWithUser(User(id, name), [](const std::optional<SyncError>& error) {
                // The match is raced from the list, as any other.
                GameLevelManager::sharedGameLevelManager().setCurrentGame(nullptr);
                emit(MatchEvent::Created, {{"error", error ? error->domain : ""}});
            });
        } else if (cmd == "sync") {
            gamesManager().trySyncAllGames();
        } else if (cmd == "report") {
            report();
        } else if (cmd == "quit") {
            quit();
        } else {
            emit(MatchEvent::Error, {{"message", "unknown command"}});
        }
    }

    void quit() {
        platform::PushRelay::shared().stop();
        platform::RunLoop::main().stop();
    }

    // Every tick: what the cloud met, alerts, writes left unsent, and the match's move when it is ours.
    void tick() {
        tellCloudOperations();
        auto& alerts = MultiplayerFlowManager::sharedFlowManager().popUps;
        for (; alertsSeen_ < alerts.size(); ++alertsSeen_)
            emit(MatchEvent::Alert, {{"title", alerts[alertsSeen_].first}, {"message", alerts[alertsSeen_].second}});
        tellUnsentWrites();
        if (racing_ || holding_ || gamesManager().isSyncing()) return;
        if (syncAgain_) {
            syncAgain_ = false;
            gamesManager().trySyncAllGames();
            return;
        }
        const std::shared_ptr<MultiplayerGame> game = chosenGame();
        if (!game) {
            if (opponent_) awaitOtherSide("the match with " + opponent_->getName() + " did not reach this player");
            else if (!options_.waitForOpponent) awaitOtherSide("no match reached this player");
            return;
        }
        if (completedTurns(*game) >= options_.turns) {
            waitingFor_.clear();
            if (doneGame_ == game->getGameId()) return;
            // Done once the last turn is in the cloud: the queues idle, and (told on the next
            // tick, after what their uploads posted) no write waiting to be sent again.
            if (!idleFor_) {
                GameSyncronizer::waitUntilIdle();
                idleFor_ = game->getGameId();
            } else if (*idleFor_ != game->getGameId() || GameSyncronizer::waitingWrites()) {
                idleFor_.reset();
            } else {
                idleFor_.reset();
                doneGame_ = game->getGameId();
                emit(MatchEvent::Done, {{"game", game->getGameId()}});
            }
            return;
        }
        doneGame_.clear();
        idleFor_.reset();
        const int state = game->getCurrentState();
        if (state != 0 && state != 2) {
            awaitOtherSide("turn " + std::to_string(completedTurns(*game) + 1) + ": " + game->getOtherUser().getName() +
                           " did not race");
            return;
        }
        waitingFor_.clear();
        if (state == 2) {
            // The finished turn is watched (no replay drawn), as the flow marks it afterwards.
            gamesManager().setCurrentGame(game);
            game->sawVideozinho = true;
            gamesManager().updateAchievementsFinishedViewingResults();
            gamesManager().setCurrentGame(nullptr);
            emit(MatchEvent::Watched, {{"turn", game->minorTurn ? game->minorTurn->turn : 0}});
        } else if (state == 0) {
            raceTurn(game);
        }
    }

private:
    static GameLevelManager& gamesManager() { return GameLevelManager::sharedGameLevelManager(); }

    // Ready once the cloud knows the player (his record is in its player table, where the token
    // was written): others may then create a match against him. Until it does (the cloud away,
    // or refusing), the token is written again every second.
    void whenTheCloudKnowsThePlayer(const std::string& token) {
        const auto user = gamesManager().currentUser();
        const std::string id = user ? user->getUserId() : "", name = user ? user->getName() : "";
        const auto mainHandle = platform::RunLoop::main().handle();
        // After the token's write, on its queue.
        GameThreadManager::sharedGameThreadManager().addBlock(
            [this, mainHandle, id, name, token] {
                bool known = false;
                try {
                    known = !id.empty() && DynamoUserDao::checkIfUserExists(id);
                } catch (const std::exception& failure) {
                    platform::logf("match-player: whether the cloud knows the player is not known: %s", failure.what());
                }
                mainHandle.post([this, known, id, name, token] {
                    if (known) {
                        announcedReady_ = true;
                        emit(MatchEvent::Ready, {{"id", id}, {"name", name}});
                        return;
                    }
                    platform::RunLoop::main().after(1.0, [this, token] {
                        AppDelegate::shared().didRegisterForRemoteNotifications(platform::Application::shared(), token);
                        whenTheCloudKnowsThePlayer(token);
                    });
                });
            },
            GameSyncronizer::kOperationQueueId);
    }

    // The match this player plays: the one against the player "create" or "play" named; before
    // that, the first of its list (none with --wait-for-opponent).
    std::shared_ptr<MultiplayerGame> chosenGame() const {
        const GameList list = gamesManager().gameList();
        if (!opponent_) return options_.waitForOpponent || list.empty() ? nullptr : list.front();
        for (const auto& game : list)
            if (game && game->getOtherUser().getUserId() == opponent_->getUserId()) return game;
        return nullptr;
    }

    // The player's writes that wait to be sent again, told when they change: how many, and what
    // the cloud last answered them (or that it did not answer); 0 once all were sent.
    void tellUnsentWrites() {
        const auto waiting = GameSyncronizer::waitingWrites();
        Json told{{"writes", waiting ? waiting->count : 0}};
        if (waiting && waiting->lastAnswer) {
            told["answer"] = waiting->lastAnswer->text;
            told["answered"] = waiting->lastAnswer->answered;
            if (!waiting->lastAnswer->operation.empty()) told["operation"] = waiting->lastAnswer->operation;
        }
        if (told == unsentTold_ || (unsentTold_.is_null() && !waiting)) return;
        unsentTold_ = told;
        emit(MatchEvent::Unsent, told);
    }

    // A wait for the other side (`what` tells what has not come yet), on the wall clock: the
    // same wait lasting the step limit ends this player's part with an error.
    void awaitOtherSide(const std::string& what) {
        const auto now = std::chrono::steady_clock::now();
        if (what != waitingFor_) {
            waitingFor_ = what;
            waitingSince_ = now;
            return;
        }
        if (now - waitingSince_ < std::chrono::seconds(options_.stepLimit)) return;
        emit(MatchEvent::Error, {{"message", what + " within " + std::to_string(options_.stepLimit) + " s"}, {"waited", true}});
        holding_ = true;  // nothing more is tried
    }

    void raceTurn(const std::shared_ptr<MultiplayerGame>& game) {
        racing_ = true;
        const std::filesystem::path folder = platform::Profile::shared().root() / "Library" / "Caches" / "match-races";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const GameTurn* turn = game->shoudUseMinorTurn() ? game->minorTurn.get() : game->biggerTurn.get();
        const int number = turn ? turn->turn : 0;
        const int level = game->getLevel(), world = game->getWorld();
        std::vector<std::string> arguments{std::filesystem::read_symlink("/proc/self/exe").string(),
                                           "--data-dir", (folder / "profile").string(), "--device", launch_.device};
        if (launch_.settingsFile) arguments.insert(arguments.end(), {"--settings", launch_.settingsFile->string()});
        arguments.insert(arguments.end(), {"race", "--world", std::to_string(world), "--level", std::to_string(level),
                                           "--penguin", std::to_string(options_.penguin), "--touches", options_.touches,
                                           "--record", (folder / "run.bin").string()});
        const RacePoints& ghost = game->getOtherUserPoints();
        const float ghostTime = game->getOtherTime();
        if (!ghost.empty()) {
            std::vector<RaceFrame> frames(kTamanhoDaCorrida);
            for (size_t i = 0; i < ghost.size() && i < frames.size(); ++i) {
                const DataPoints& p = ghost[i];
                frames[i] = {p.getX(), p.getY(), p.getVelocityX(), p.getVelocityY(), p.getAngle(), p.getState()};
            }
            gravaCorrida(folder / "ghost.bin", frames.data());
            arguments.insert(arguments.end(),
                             {"--ghost", (folder / "ghost.bin").string(), "--ghost-time", keptTurnTimeText(ghostTime)});
        }
        if (options_.touches == "rhythm") {
            // Diving 1.2 s, gliding 0.6 s, over and over.
            std::string script;
            for (int i = 0; i < 200; ++i)
                script += std::to_string(i * 1.8) + " down\n" + std::to_string(i * 1.8 + 1.2) + " up\n";
            std::FILE* file = std::fopen((folder / "rhythm.txt").c_str(), "w");
            if (file) {
                std::fputs(script.c_str(), file);
                std::fclose(file);
            }
            for (std::string& a : arguments)
                if (a == "rhythm") a = (folder / "rhythm.txt").string();
        }
        ChildProcess race = ChildProcess::start(arguments);
        // A race takes a few seconds: one still running after the step limit is given up.
        const std::string output = race.readAll(options_.stepLimit);
        const bool timedOut = race.pump();
        const int status = race.wait(5.0);
        const auto result = platform::parseJson(output, "race result");
        std::string message;
        const auto recorded = leArquivoDeCorrida(folder / "run.bin", &message);
        if (status != 0 || !result || !result->is_object() || !recorded) {
            // Why, as the race ended: not in time, or killed, or with a message of its own.
            if (timedOut) message = "it did not end within " + std::to_string(options_.stepLimit) + " s";
            else if (status != 0)
                message = (race.howItEnded().value_or("").starts_with("killed") ? "it was " : "it ended with ") +
                          race.howItEnded().value_or("?") + (output.empty() ? "" : ": " + output);
            emit(MatchEvent::Error,
                 {{"message", "turn " + std::to_string(number) + ": the race did not run: " + (message.empty() ? output : message)}});
            racing_ = false;
            holding_ = true;  // nothing more is tried
            return;
        }
        const bool finished = result->value("result", "") == "finished";
        const double seconds = result->value("time", 0.0);
        // A failed race counts with its time made negative, as the game core hands it over.
        const float time = finished ? static_cast<float>(seconds) : -static_cast<float>(std::max(seconds, 0.1));
        const double tenths = std::fabs(static_cast<double>(time)) * 10.0;
        const size_t frames = std::min<size_t>(tenths < kTamanhoDaCorrida ? static_cast<size_t>(tenths) + 3 : kTamanhoDaCorrida,
                                                recorded->size());
        RacePoints points;
        for (size_t i = 0; i < frames; ++i) {
            const RaceFrame& q = (*recorded)[i];
            points.emplace_back(q.x, q.y, q.vx, q.vy, q.angle, q.flags);
        }
        const Json raced{{"turn", number}, {"world", world}, {"level", level}, {"time", time}, {"ghost", !ghost.empty()}};
        keepRace(game->getGameId(), raced);
        gamesManager().setCurrentGame(game);
        gamesManager().updateAchievementSendSMSorEmailWithFriends(std::nullopt);
        gamesManager().finishedRace(time, std::move(points), options_.penguin, std::nullopt, false);
        Json event = raced;
        event["ghostTime"] = ghostTime;
        emit(MatchEvent::Raced, event);
        if (options_.holdAfterRace) {
            // Stored as a pending write and not sent, as in a game that stops before the turn's
            // write goes out.
            GameSyncronizer::waitUntilIdle();
            gamesManager().setCurrentGame(nullptr);
            holding_ = true;
            racing_ = false;
            emit(MatchEvent::Held);
            return;
        }
        // Leaving the result panel: the pending writes go to the cloud, and the turn is told once
        // they are all there.
        gamesManager().updateAchievementsWhenFinishedRace();
        gamesManager().sendFinishedTurn([number](GameSyncronizer::TurnState state) {
            if (state == GameSyncronizer::TurnState::Sent) emit(MatchEvent::Sent, {{"turn", number}});
        });
        gamesManager().setCurrentGame(nullptr);
        racing_ = false;
    }

    void report() {
        GameSyncronizer::waitUntilIdle();
        const auto user = gamesManager().currentUser();
        const auto game = chosenGame();
        const std::string id = game ? game->getGameId() : std::string();
        const std::string userId = user ? user->getUserId() : std::string();
        const auto mainHandle = platform::RunLoop::main().handle();
        // The stores are read where the synchroniser reads them.
        GameThreadManager::sharedGameThreadManager().addBlock(
            [mainHandle, id, userId] {
                Json answer{{"game", id}, {"races", Json::array()}};
                for (const Json& c : keptRaces())
                    if (c.value("game", "") == id) answer["races"].push_back(c);
                bool expired = false;
                if (auto local = MultiplayerDBManager::sharedMultiplayerDBManager().selectMultiplayerGameById(id, expired))
                    answer["local"] = comparableForm(SerializedClassesHelper::createDictionaryFromGame(*local));
                dynamo_result::forgetFailureSeen();
                const auto cloudRead = DynamoGameSessionDao::readGame(id);
                if (cloudRead.resultado != 0)
                    answer["unread"] = dynamo_result::lastFailureSeen() ? dynamo_result::lastFailureSeen()->answer : "failed";
                if (cloudRead.item) {
                    ItemAttributes texts;
                    for (const auto& [key, value] : *cloudRead.item)
                        if (value.s) texts[key] = *value.s;
                    answer["cloud"] = comparableForm(texts);
                }
                answer["pending"] = MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId(userId).size();
                mainHandle.post([answer] { emit(MatchEvent::Report, answer); });
            },
            GameSyncronizer::kOperationQueueId);
    }

    PlayerOptions options_;
    platform::LaunchOptions launch_;
    bool announcedReady_ = false;
    bool checkingKnown_ = false;  // whether the cloud knows the player is being asked
    bool racing_ = false;
    bool holding_ = false;
    bool syncAgain_ = false;
    std::optional<User> opponent_;  // named by "create" or "play"
    std::string doneGame_;          // the match "done" was said of
    std::optional<std::string> idleFor_;  // the match whose queues were waited for, to say "done"
    std::string waitingFor_;        // what the other side has not sent yet, and since when
    std::chrono::steady_clock::time_point waitingSince_;
    size_t alertsSeen_ = 0;
    Json unsentTold_;  // the writes waiting unsent, as last told (null before the first)
};

}  // namespace

int matchPlayerCommand(const std::vector<std::string>& arguments, const platform::LaunchOptions& launch,
                       CommandStart& start) {
    std::string error;
    const auto options = parseOptions(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "vantoro: %s\n", error.c_str());
        return 2;
    }
    if (auto state = start.headless("match-player")) return *state;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::RunLoop& loop = platform::RunLoop::main();
    loop.adoptCurrentThread();
    MatchPlayer player(*options, launch);
    platform::Application& app = platform::Application::shared();
    app.setDelegate(&player);
    app.launch();
    player.start();
    // Standard input, a line at a time, handed to the main run loop; its end is a quit.
    const platform::RunLoop::Handle mainHandle = loop.handle();
    std::thread reader([mainHandle, &player] {
        std::string line;
        while (std::getline(std::cin, line))
            if (!line.empty()) mainHandle.post([&player, line] { player.command(line); });
        mainHandle.post([&player] { player.quit(); });
    });
    reader.detach();
    const auto tick = loop.every(0.05, [&player] { player.tick(); });
    std::thread([] {
        for (;;) {
            tellCloudOperations();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }).detach();
    loop.run();
    tick->invalidate();
    GameSyncronizer::waitUntilIdle();
    // A damaged settings file whose repair could not be saved is still damaged: a failure.
    int status = 0;
    if (platform::keptRepairsUnsaved()) {
        std::fprintf(stderr, "vantoro match-player: what was repaired of the profile's damaged files could not be saved in %s\n",
                     platform::Profile::shared().root().c_str());
        status = 1;
    }
    // The reader may still wait on standard input: the process ends without waiting for it.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
