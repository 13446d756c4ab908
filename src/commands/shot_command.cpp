// The shot command (see shot_command.h).
#include "commands/shot_command.h"

#include "commands/command_words.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gamecore/game_state.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/art.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/snapshot.h"
#include "platform/storage/output_file.h"
#include "platform/storage/profile.h"

std::optional<ShotOptions> parseShotArguments(const std::vector<std::string>& words, std::string* error) {
    const std::vector<std::string> arguments = splitFlagValues(words);
    ShotOptions o;
    bool hasTime = false, hasOutput = false;
    std::vector<std::string> raceWords;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (flag != "--time" && flag != "--out") {
            raceWords.push_back(flag);
            continue;
        }
        if (i + 1 >= arguments.size()) {
            if (error) *error = flag + " needs a value";
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        if (flag == "--out") {
            // Checked now, so that a race is not run for a picture that cannot be kept.
            if (auto target = platform::outputFileTarget(value); !target) {
                if (error) *error = "--out: " + target.error();
                return std::nullopt;
            }
            o.output = value;
            hasOutput = true;
            continue;
        }
        char* end = nullptr;
        o.time = std::strtod(value.c_str(), &end);
        if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(o.time) || o.time < 0.0) {
            if (error) *error = "--time: not a race time in seconds: " + value;
            return std::nullopt;
        }
        hasTime = true;
    }
    std::optional<RaceOptions> race = parseRaceArguments(raceWords, error);
    if (!race) return std::nullopt;
    if (!hasTime || !hasOutput) {
        if (error) *error = "shot needs --time T and --out FILE.png";
        return std::nullopt;
    }
    o.race = std::move(*race);
    return o;
}

bool takeShot(const ShotOptions& options, std::string* error, std::string* warning) {
    const platform::ScreenSize pixels = platform::DeviceProfile::current().landscapePixels();
    std::unique_ptr<platform::GlContext> context =
        platform::createHeadlessContext(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
    if (!context || !context->bindDrawable()) {
        if (error) *error = "no headless GL context";
        return false;
    }
    bool reached = false;  // the race reached the time asked for
    platform::takeArtFaults();  // what was missing before this shot's race is none of its business
    const RaceResult result = runRace(options.race, [&] { return reached = gameCore().tempoSoFar >= options.time; });
    if (!result.started) {
        if (error) *error = "the level cannot be started";
        return false;
    }
    // A frame drawn without a picture of the game's art is no picture of the race: the damaged
    // installation is the shot's error, and nothing is written.
    if (const std::vector<platform::ArtFault> faults = platform::takeArtFaults(); !faults.empty()) {
        std::string text;
        for (const platform::ArtFault& fault : faults) text += (text.empty() ? "" : "; ") + platform::describeArtFault(fault);
        if (error) *error = text + "; no picture was written";
        return false;
    }
    if (!reached) {
        char text[160];
        std::snprintf(text, sizeof text, "the race ended at %.2f s, before --time %g: no frame to save",
                      result.raceTime, options.time);
        if (error) *error = text;
        return false;
    }
    if (options.race.record && !result.recordWritten) {
        if (error) *error = "cannot write " + options.race.record->string();
        return false;
    }
    // The level is over, but the frame it drew last is still in the framebuffer.
    const std::string png = platform::encodePng(platform::snapshot(context->drawable()));
    std::string why;
    if (png.empty() || !platform::writeOutputFile(options.output, png, &why)) {
        if (error) *error = png.empty() ? "no frame to save" : why;
        return false;
    }
    // The picture is the shot's product: a race whose stars the profile could not keep is told,
    // and the shot stands.
    if (!result.saved && warning)
        *warning = "the race could not be saved in the profile " + platform::Profile::shared().root().string() +
                   " (the picture is written)";
    return true;
}

int shotCommand(const std::vector<std::string>& arguments, CommandStart& start) {
    // A headless race makes no sound, whatever the player's music and sound switches say.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    const std::optional<ShotOptions> options = parseShotArguments(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "vantoro shot: %s\n", error.c_str());
        return 2;
    }
    if (auto status = start.headless("shot")) return *status;
    std::string warning;
    if (!takeShot(*options, &error, &warning)) {
        std::fprintf(stderr, "vantoro shot: %s\n", error.c_str());
        return 1;
    }
    if (!warning.empty()) std::fprintf(stderr, "vantoro shot: warning: %s\n", warning.c_str());
    return 0;
}
