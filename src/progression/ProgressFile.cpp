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

// Whether the progress holds what the loader reads. It loads an array of fewer than 134 entries
// as a lost progress (everything reset), one shorter than its format version wrote with what
// lies past its end reset (the shop, the best times, worlds 5 to 8), and a shop array of 10
// entries or fewer as a lost shop. This game writes 271 entries with version 46, and a later
// version writes no fewer, so a list that names version 46 or later and holds fewer was cut
// short. A list of 134 entries has no version entry: it is the oldest version's only when no
// copy shows that this game has saved the profile. Older versions, which wrote less, load with
// their upgrade. A list cut short is not read: its copy is read instead, and without a good one
// it is loaded as it is.
constexpr size_t kMenorProgresso = 134;
constexpr size_t kMenorLoja = 11;
bool formaCerta(const Value& arquivo, bool temCopia) {
    const Value::Array& progresso = arquivo[0].asArray();
    const size_t n = progresso.size();
    if (n < kMenorProgresso) return false;
    if (n < static_cast<size_t>(Records::kTamanhoDoArray)) {
        const bool cortada = n == kMenorProgresso ? temCopia : Records::versaoDoArray(progresso) >= Records::kVersaoDoFormato;
        if (cortada) return false;
    }
    return n <= static_cast<size_t>(Records::kIndiceDaLoja) ||
           progresso[Records::kIndiceDaLoja].asArray().size() >= kMenorLoja;
}

// What starts anew when a list cut short is loaded as it is, for lack of a good copy.
const char* oQueRecomeca(const std::optional<Value>& curto) {
    if (!curto) return "the game starts anew";
    const size_t n = (*curto)[0].asArray().size();
    if (n < kMenorProgresso) return "the game starts anew";
    if (n < static_cast<size_t>(Records::kTamanhoDoArray)) return "what was cut from it starts anew";
    return "what it held of the shop starts anew";
}
}  // namespace

ProgressFile::ReadResult ProgressFile::ler(const std::filesystem::path& arquivo) {
    ReadResult leitura;
    Value lido;
    std::optional<Value> curto;  // the file itself, when all it lacked was its length
    std::error_code ec;
    const bool temCopia = std::filesystem::is_regular_file(platform::keptCopyOf(arquivo), ec);
    auto le = [&](const std::filesystem::path& caminho) {
        auto valor = platform::readPropertyListFile(caminho);
        if (!valor || !valor->isArray() || !(*valor)[0].isArray() || !tiposCertos(*valor)) return false;
        if (!formaCerta(*valor, temCopia)) {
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
    // a list too short, what lies before the cut of a longer one.
    platform::reportKeptFileDamage(kept, {"Your progress was damaged", "Your progress was missing",
                                          "the progress of your last good save", oQueRecomeca(curto)});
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
