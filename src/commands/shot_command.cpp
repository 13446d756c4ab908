// The shot command (see shot_command.h).
#include "commands/shot_command.h"

#include "commands/command_words.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gamecore/game_state.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/snapshot.h"
#include "platform/storage/output_file.h"
#include "platform/storage/profile.h"

std::optional<ShotOptions> parseShotArguments(const std::vector<std::string>& palavras, std::string* erro) {
    const std::vector<std::string> argumentos = splitFlagValues(palavras);
    ShotOptions o;
    bool temTempo = false, temSaida = false;
    std::vector<std::string> daCorrida;
    for (size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& flag = argumentos[i];
        if (flag != "--time" && flag != "--out") {
            daCorrida.push_back(flag);
            continue;
        }
        if (i + 1 >= argumentos.size()) {
            if (erro) *erro = flag + " needs a value";
            return std::nullopt;
        }
        const std::string& valor = argumentos[++i];
        if (flag == "--out") {
            // Checked now, so that a race is not run for a picture that cannot be kept.
            if (auto alvo = platform::outputFileTarget(valor); !alvo) {
                if (erro) *erro = "--out: " + alvo.error();
                return std::nullopt;
            }
            o.saida = valor;
            temSaida = true;
            continue;
        }
        char* fim = nullptr;
        o.tempo = std::strtod(valor.c_str(), &fim);
        if (valor.empty() || fim != valor.c_str() + valor.size() || !std::isfinite(o.tempo) || o.tempo < 0.0) {
            if (erro) *erro = "--time: not a race time in seconds: " + valor;
            return std::nullopt;
        }
        temTempo = true;
    }
    std::optional<RaceOptions> corrida = parseRaceArguments(daCorrida, erro);
    if (!corrida) return std::nullopt;
    if (!temTempo || !temSaida) {
        if (erro) *erro = "shot needs --time T and --out FILE.png";
        return std::nullopt;
    }
    o.corrida = std::move(*corrida);
    return o;
}

bool tiraFoto(const ShotOptions& opcoes, std::string* erro) {
    const platform::ScreenSize pixels = platform::DeviceProfile::current().landscapePixels();
    std::unique_ptr<platform::GlContext> contexto =
        platform::createHeadlessContext(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
    if (!contexto || !contexto->bindDrawable()) {
        if (erro) *erro = "no headless GL context";
        return false;
    }
    bool chegou = false;  // the race reached the time asked for
    const RaceResult resultado = corre(opcoes.corrida, [&] { return chegou = gameCore().tempoSoFar >= opcoes.tempo; });
    if (!resultado.started) {
        if (erro) *erro = "the level cannot be started";
        return false;
    }
    if (!chegou) {
        char texto[160];
        std::snprintf(texto, sizeof texto, "the race ended at %.2f s, before --time %g: no frame to save",
                      resultado.raceTime, opcoes.tempo);
        if (erro) *erro = texto;
        return false;
    }
    if (opcoes.corrida.record && !resultado.recordWritten) {
        if (erro) *erro = "cannot write " + opcoes.corrida.record->string();
        return false;
    }
    // The level is over, but the frame it drew last is still in the framebuffer.
    const std::string png = platform::encodePng(platform::snapshot(contexto->drawable()));
    std::string porque;
    if (png.empty() || !platform::writeOutputFile(opcoes.saida, png, &porque)) {
        if (erro) *erro = png.empty() ? "no frame to save" : porque;
        return false;
    }
    if (!resultado.saved) {
        if (erro) *erro = "the race could not be saved in the profile " + platform::Profile::shared().root().string();
        return false;
    }
    return true;
}

int shotCommand(const std::vector<std::string>& argumentos, CommandStart& start) {
    // A headless race makes no sound, whatever the player's music and sound switches say.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string erro;
    const std::optional<ShotOptions> opcoes = parseShotArguments(argumentos, &erro);
    if (!opcoes) {
        std::fprintf(stderr, "vantoro shot: %s\n", erro.c_str());
        return 2;
    }
    if (auto estado = start.headless("shot")) return *estado;
    if (!tiraFoto(*opcoes, &erro)) {
        std::fprintf(stderr, "vantoro shot: %s\n", erro.c_str());
        return 1;
    }
    return 0;
}
