// The headless race runner (see race_runner.h).
#include "commands/race_runner.h"

#include "commands/command_words.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/AppDelegate.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "gamecore/recorded_race.h"
#include "platform/core/clock.h"
#include "platform/core/frame_timeline.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/output_file.h"
#include "platform/storage/profile.h"
#include "progression/screens/ShopViewController.h"

namespace {

// The longest race the runner plays: beyond the kids mode's 3000 s time limit.
constexpr double kLongestRace = 3100.0;

bool parseInteger(const std::string& text, long long* value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *value);
    return ec == std::errc() && ptr == end;
}

bool parseReal(const std::string& text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(*value);
}

// Race time as the frame step will see it now.
double raceTimeNow(const GameCoreState& s, double now) {
    double t = s.tempoPassado;
    if (s.gameState == kGameStateRodando && !s.jaTerminou && s.initialZoomWasSet)
        t += std::max(0.0, GameLogic::tempoEntre(s.ultimoPlay, now));
    return t;
}

// Installs a clock, a run loop and a random source for the race; puts the old ones back. The
// race runs on virtual time, but the calendar keeps the date of the clock it stands in for, and
// the game runs as a headless run (see AppDelegate::headlessRun). The game core reads its time
// from a timeline of the race's frames, one step a frame, as the game screen's core reads its
// own: the same steps give the same race in both.
struct RaceEnvironment {
    platform::Clock* previousClock;
    const platform::Clock* previousGameClock;
    platform::RunLoop* previousLoop;
    platform::Random* previousRandom;
    bool previousHeadlessRun;
    platform::ManualClock clock;
    platform::FrameTimeline frames;
    platform::RunLoop loop;
    platform::Random random;
    explicit RaceEnvironment(const RaceOptions& o)
        : previousClock(&platform::Clock::shared()), previousGameClock(GameLogic::relogio()),
          previousLoop(&platform::RunLoop::main()), previousRandom(&GameLogic::random()),
          previousHeadlessRun(AppDelegate::shared().headlessRun), clock(o.startTime), frames(o.startTime, o.fps), loop(clock),
          random(o.seed) {
        clock.setCalendar(previousClock);
        platform::Clock::setShared(&clock);
        GameLogic::setRelogio(&frames);  // the race's frames, at --fps
        platform::RunLoop::setMain(&loop);
        GameLogic::setRandom(&random);
        AppDelegate::shared().headlessRun = true;
    }
    ~RaceEnvironment() {
        AppDelegate::shared().headlessRun = previousHeadlessRun;
        GameLogic::setRandom(previousRandom);
        platform::RunLoop::setMain(previousLoop);
        GameLogic::setRelogio(previousGameClock);
        platform::Clock::setShared(previousClock);
    }
};

}  // namespace

std::optional<std::vector<ScheduledTouch>> parseTouchScript(const std::string& text, std::string* error) {
    std::vector<ScheduledTouch> touches;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (const size_t c = line.find('#'); c != std::string::npos) line.resize(c);
        std::istringstream words(line);
        std::string time, action, extra;
        if (!(words >> time)) continue;  // blank line
        ScheduledTouch touch;
        if (!(words >> action) || (words >> extra) || !parseReal(time, &touch.time) || touch.time < 0.0 ||
            (action != "down" && action != "up")) {
            if (error) *error = "touch script line " + std::to_string(lineNumber) + ": expected \"SECONDS down\" or \"SECONDS up\"";
            return std::nullopt;
        }
        touch.down = (action == "down");
        touches.push_back(touch);
    }
    // Played in race-time order; equal times keep their order in the file.
    std::stable_sort(touches.begin(), touches.end(),
                     [](const ScheduledTouch& a, const ScheduledTouch& b) { return a.time < b.time; });
    return touches;
}

std::optional<RaceOptions> parseRaceArguments(const std::vector<std::string>& words, std::string* error) {
    const std::vector<std::string> arguments = splitFlagValues(words);
    RaceOptions o;
    bool hasWorld = false, hasLevel = false, hasGhostTime = false;
    auto fail = [&](const std::string& message) -> std::optional<RaceOptions> {
        if (error) *error = message;
        return std::nullopt;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (!isFlagWord(flag)) return fail(unexpectedArgumentMessage(flag));
        if (i + 1 >= arguments.size()) return fail(flag + " needs a value");
        const std::string& value = arguments[++i];
        long long integer = 0;
        if (flag == "--world" || flag == "--level" || flag == "--penguin") {
            if (!parseInteger(value, &integer) || integer < 0 || integer > 1000) return fail(flag + ": not a number: " + value);
            if (flag == "--world") {
                o.world = static_cast<int>(integer);
                hasWorld = true;
            } else if (flag == "--level") {
                o.level = static_cast<int>(integer);
                hasLevel = true;
            } else {
                if (!isKnownPenguin(integer)) return fail(penguinRangeMessage());
                o.penguin = static_cast<int>(integer);
            }
        } else if (flag == "--touches") {
            if (value == "hold") {
                o.touches = {ScheduledTouch{0.0, true}};
            } else {
                // Only a file: a folder or a pipe in its place is refused, not read as no touches.
                const std::optional<std::string> text = platform::readWholeFile(value);
                if (!text) return fail("cannot read the touch script " + value + " (it must be a file)");
                std::string message;
                auto touches = parseTouchScript(*text, &message);
                if (!touches) return fail(message);
                o.touches = std::move(*touches);
            }
        } else if (flag == "--fps") {
            if (!parseReal(value, &o.fps) || o.fps < 1.0 || o.fps > 1000.0) return fail("--fps: between 1 and 1000 frames a second");
        } else if (flag == "--seed") {
            if (!parseInteger(value, &integer) || integer < 0) return fail("--seed: not a number: " + value);
            o.seed = static_cast<uint64_t>(integer);
        } else if (flag == "--data-dir") {
            o.dataDir = value;
        } else if (flag == "--record") {
            // Checked now, so that a race is not run for a run that cannot be kept.
            if (auto target = platform::outputFileTarget(value); !target) return fail("--record: " + target.error());
            o.record = value;
        } else if (flag == "--ghost") {
            std::string message;
            if (!(o.ghost = leArquivoDeCorrida(value, &message))) return fail(message);
        } else if (flag == "--ghost-time") {
            double time = 0.0;
            if (!parseReal(value, &time)) return fail("--ghost-time: not a time in seconds: " + value);
            o.ghostTime = static_cast<float>(time);
            hasGhostTime = true;
        } else {
            return fail("unknown race option " + flag);
        }
    }
    if (!hasWorld || !hasLevel) return fail("race needs --world W and --level L");
    if (o.world < 1 || o.world > 6) return fail("--world: worlds are 1 to 6");
    if (o.level < 1 || o.level > 8) return fail("--level: levels are 1 to 8");
    if (o.ghost.has_value() != hasGhostTime) return fail("--ghost FILE and --ghost-time T go together");
    return o;
}

RaceResult runRace(const RaceOptions& options, const std::function<bool()>& afterFrame) {
    RaceResult result;
    RaceEnvironment environment(options);
    resetGameCore();
    // The player's progress as the launch loads it: the leaderboard player signed in, the
    // record and the shop from the profile's progress file, the star-time table with the stored
    // remote configuration (a race never downloads).
    AppDelegate& app = AppDelegate::shared();
    const int failedSavesBefore = app.failedSaves();
    app.authenticateLocalPlayer();
    const bool enhancedGraphics = app.useEnhancedGraphics;  // the caller's choice, not the launch's
    app.initializeRecords();
    app.useEnhancedGraphics = enhancedGraphics;
    app.applyStoredRemoteConfig();
    // The race's penguin is for this race only: the player's own choice is put back afterwards.
    ShopViewController* shop = app.controladorLoja;
    const PenguinType playersPenguin = shop ? shop->getCurrentlyUsedPenguin() : kPenguinClassic;
    if (shop) shop->usePenguin(options.penguin);
    auto restorePenguin = [&] {
        if (shop == nullptr || shop->getCurrentlyUsedPenguin() == playersPenguin) return;
        shop->usePenguin(playersPenguin);
        if (result.finished) app.saveRecords();  // the finish saved the race's penguin
    };

    const bool multiplayer = options.record || options.ghost;
    const std::vector<RaceFrame>* ghost = options.ghost ? &*options.ghost : nullptr;
    if (!(multiplayer ? comecaCorridaGravada(options.level, options.world, ghost, options.ghostTime)
                      : GameLogic::carregaFase(options.level, options.world))) {
        restorePenguin();
        return result;
    }
    result.started = true;
    GameCoreState& s = gameCore();

    const long maxFrames = static_cast<long>(std::ceil(kLongestRace * options.fps));
    size_t next = 0;
    const std::vector<ScheduledTouch>& touches = options.touches;
    // The first touch starts the race: a tap unless the script begins with the finger down.
    const bool startsHeld = !touches.empty() && touches.front().down && touches.front().time <= 0.0;
    bool firstFrame = true;

    for (long frame = 0; frame < maxFrames; ++frame) {
        // Frame n's time comes from the frame count, so it stays on the frame grid.
        environment.loop.runUntil(options.startTime + static_cast<double>(frame + 1) / options.fps);
        environment.frames.step();
        const double now = environment.frames.now();
        if (firstFrame) {
            GameLogic::touchesBeganAt(0, 0);
            if (!startsHeld) GameLogic::touchesEnded();
            firstFrame = false;
        }
        const double t = raceTimeNow(s, now);
        for (; next < touches.size() && touches[next].time <= t; ++next) {
            if (touches[next].down) {
                GameLogic::touchesBeganAt(0, 0);
            } else {
                GameLogic::touchesEnded();
            }
        }
        GameLogic::drawFrame(nullptr);
        result.frames = frame + 1;
        const bool stop = afterFrame && afterFrame();
        // (A multiplayer race that runs out of time is ended as well as over.)
        if (s.gameState == kGameStateTerminado) {
            result.gameOver = true;
            result.raceTime = s.tempoSoFar;
            break;
        }
        if (s.chegouNoFimDaFase) {
            result.finished = true;
            result.raceTime = s.tempoPassado;
            result.stars = GameLogic::estrelasParaTempo(s.tempoPassado);
            break;
        }
        if (stop) break;
    }
    if (!result.finished && !result.gameOver) result.raceTime = s.tempoSoFar;
    result.x = s.sPinguim.x;
    result.y = s.sPinguim.y;
    if (options.record) {
        std::string error;
        result.recordWritten =
            platform::writeOutputFile(*options.record, bytesDaCorrida(s.corridaMinhaBest, kTamanhoDaCorrida), &error);
        if (!result.recordWritten) platform::logf("the run could not be written: %s", error.c_str());
    }
    // The level end's timers (the star line, the interstitial gate) and the leaderboard answers
    // run on the run loop; the level then closes as the level-end buttons would close it.
    environment.loop.advance(1.0);
    GameLogic::termina();
    restorePenguin();
    result.saved = app.failedSaves() == failedSavesBefore;
    return result;
}

std::string raceResultJson(const RaceOptions& options, const RaceResult& r) {
    platform::Json j;
    j["world"] = options.world;
    j["level"] = options.level;
    j["penguin"] = options.penguin;
    j["result"] = r.finished ? "finished" : (r.gameOver ? "game over" : "unfinished");
    j["time"] = r.raceTime;
    // A multiplayer race earns no stars: none are claimed.
    if (!options.record && !options.ghost) j["stars"] = r.stars;
    j["frames"] = r.frames;
    j["x"] = static_cast<double>(r.x);
    j["y"] = static_cast<double>(r.y);
    return platform::writeJson(j);
}

int raceCommand(const std::vector<std::string>& arguments, CommandStart& start) {
    // A headless race makes no sound, whatever the player's music and sound switches say.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    const std::optional<RaceOptions> options = parseRaceArguments(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "vantoro race: %s\n", error.c_str());
        return 2;
    }
    if (auto status = start.headless("race")) return *status;
    if (options->dataDir) platform::Profile::setShared(*options->dataDir);
    const RaceResult result = runRace(*options);
    if (!result.started) {
        std::fprintf(stderr, "vantoro race: world %d level %d cannot be started\n", options->world, options->level);
        return 2;
    }
    std::printf("%s\n", raceResultJson(*options, result).c_str());
    std::fflush(stdout);
    int status = 0;
    if (options->record && !result.recordWritten) {
        std::fprintf(stderr, "vantoro race: the run could not be written to %s\n", options->record->c_str());
        status = 1;
    }
    if (!result.saved) {
        std::fprintf(stderr, "vantoro race: the race could not be saved in the profile %s\n",
                     platform::Profile::shared().root().c_str());
        status = 1;
    }
    return status;
}
