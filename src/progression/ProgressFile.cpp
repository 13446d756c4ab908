#include "progression/ProgressFile.h"

#include <string>

#include "platform/core/log.h"
#include "platform/storage/kept_file.h"
#include "platform/storage/profile.h"
#include "platform/storage/property_list.h"
#include "progression/Records.h"
#include "progression/UnreadableFile.h"

using platform::Value;


std::filesystem::path ProgressFile::filePath() { return platform::Profile::shared().documents() / kNomeDoArquivo; }

namespace {
constexpr const char* kDono = "Your progress file";  // the file, as the player is told of its copy

// Whether every entry holds the kind the progress reads from it: numbers (flags too) everywhere,
// but the shop's own array at its place, itself numbers and a dictionary of prices. Anything
// else would be read as zero stars, no unlocks and no purchases.
bool tiposCertos(const Value& arquivo) {
    const Value::Array& a = arquivo.asArray();
    for (size_t i = 1; i < a.size() && i < 3; ++i)
        if (!a[i].isNumber()) return false;
    const Value::Array& progresso = a[0].asArray();
    for (size_t i = 0; i < progresso.size(); ++i) {
        const Value& v = progresso[i];
        if (i != static_cast<size_t>(Records::kIndiceDaLoja)) {
            if (!v.isNumber()) return false;
            continue;
        }
        if (!v.isArray()) return false;
        const Value::Array& loja = v.asArray();
        for (size_t j = 0; j < loja.size(); ++j)
            if (j == 13 ? !loja[j].isDict() : !loja[j].isNumber()) return false;
    }
    return true;
}

// Whether the progress holds what the loader reads: it loads an array of fewer than 134 entries
// as a lost progress (everything reset), and a shop array of 10 entries or fewer as a lost shop.
// The game never writes either (its older versions wrote 134 entries and more), so such a file
// was cut short: its copy is read instead, and without a good one it is loaded as it is.
constexpr size_t kMenorProgresso = 134;
constexpr size_t kMenorLoja = 11;
bool formaCerta(const Value& arquivo) {
    const Value::Array& progresso = arquivo[0].asArray();
    if (progresso.size() < kMenorProgresso) return false;
    return progresso.size() <= static_cast<size_t>(Records::kIndiceDaLoja) ||
           progresso[Records::kIndiceDaLoja].asArray().size() >= kMenorLoja;
}
}  // namespace

ProgressFile::ReadResult ProgressFile::ler(const std::filesystem::path& arquivo) {
    ReadResult leitura;
    Value lido;
    std::optional<Value> curto;  // the file itself, when all it lacked was its length
    auto le = [&](const std::filesystem::path& caminho) {
        auto valor = platform::readPropertyListFile(caminho);
        if (!valor || !valor->isArray() || !(*valor)[0].isArray() || !tiposCertos(*valor)) return false;
        if (!formaCerta(*valor)) {
            if (caminho == arquivo) curto = std::move(*valor);
            return false;
        }
        lido = std::move(*valor);
        return true;
    };
    const platform::KeptFileRead kept = platform::readKeptFile(
        arquivo, le, [](const std::filesystem::path& caminho) { return poeArquivoIlegivelDeLado(caminho, "the progress file"); });
    leitura.movidoPara = kept.movedTo;
    // Without a good copy, a file cut short still gives what the loader takes of it: nothing of
    // a list too short, the stars of one whose shop alone is short.
    const bool soALoja = curto && (*curto)[0].asArray().size() >= kMenorProgresso;
    platform::reportKeptFileDamage(kept, {"Your progress was damaged", "Your progress was missing",
                                          "the progress of your last good save",
                                          soALoja ? "what it held of the shop starts anew" : "the game starts anew"});
    switch (kept.source) {
        case platform::KeptFileSource::missing: return leitura;
        case platform::KeptFileSource::lost:
            leitura.estado = ReadResult::State::Unreadable;
            if (!curto) {
                leitura.progresso = Value(Value::Array{});
                return leitura;
            }
            lido = std::move(*curto);
            break;
        case platform::KeptFileSource::file: leitura.estado = ReadResult::State::Read; break;
        case platform::KeptFileSource::copy: leitura.estado = ReadResult::State::Restored; break;
    }
    if (lido.size() >= 2) leitura.playMusic = lido[1].asBool();
    if (lido.size() >= 3) leitura.playSoundFX = lido[2].asBool();
    leitura.progresso = std::move(lido)[0];
    return leitura;
}

ProgressFile::Initialization ProgressFile::initializeRecords(Records& records, const std::filesystem::path& arquivo) {
    Initialization inicio;
    ReadResult leitura = ler(arquivo);
    if (leitura.estado == ReadResult::State::Missing) {
        records.reset();
        return inicio;
    }
    records.inicia(leitura.progresso);
    inicio.playMusic = leitura.playMusic;
    inicio.playSoundFX = leitura.playSoundFX;
    inicio.isNewUserOpeningApp = false;
    return inicio;
}

bool ProgressFile::saveRecords(Records& records, bool playMusic, bool playSoundFX, const std::filesystem::path& arquivo) {
    Value conteudo(Value::Array{records.toObject(), Value(playMusic), Value(playSoundFX)});
    const platform::Result<std::string> bytes = platform::writePropertyList(conteudo, platform::PlistFormat::Xml);
    return bytes && platform::writeKeptFile(arquivo, *bytes, kDono);
}
