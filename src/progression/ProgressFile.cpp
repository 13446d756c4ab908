#include "progression/ProgressFile.h"

#include <string>

#include "platform/core/log.h"
#include "platform/storage/profile.h"
#include "platform/storage/property_list.h"
#include "progression/Records.h"
#include "progression/UnreadableFile.h"

using platform::Value;


std::filesystem::path ProgressFile::filePath() { return platform::Profile::shared().documents() / kNomeDoArquivo; }

ProgressFile::Leitura ProgressFile::ler(const std::filesystem::path& arquivo) {
    Leitura leitura;
    std::error_code ec;
    if (!std::filesystem::exists(arquivo, ec)) return leitura;
    auto lido = platform::readPropertyListFile(arquivo);
    if (!lido || !lido->isArray() || !(*lido)[0].isArray()) {
        leitura.estado = Leitura::Estado::Ilegivel;
        leitura.progresso = Value(Value::Array{});
        leitura.movidoPara = poeArquivoIlegivelDeLado(arquivo, "the progress file");
        return leitura;
    }
    leitura.estado = Leitura::Estado::Lido;
    leitura.playMusic = lido->size() < 2 || (*lido)[1].asBool();
    leitura.playSoundFX = lido->size() < 3 || (*lido)[2].asBool();
    leitura.progresso = std::move(*lido)[0];
    return leitura;
}

ProgressFile::Inicializacao ProgressFile::initializeRecords(Records& records, const std::filesystem::path& arquivo) {
    Inicializacao inicio;
    Leitura leitura = ler(arquivo);
    if (leitura.estado == Leitura::Estado::Ausente) {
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
    return platform::writePropertyListFile(arquivo, conteudo, platform::PlistFormat::Xml);
}
