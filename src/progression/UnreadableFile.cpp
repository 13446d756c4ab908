/*
 * Sets a damaged file aside by renaming it in its own folder, trying numbered suffixes upward from
 * 1 and logging either outcome.
 */
#include "progression/UnreadableFile.h"

#include <string>

#include "platform/core/log.h"

std::optional<std::filesystem::path> poeArquivoIlegivelDeLado(const std::filesystem::path& arquivo,
                                                             std::string_view descricao) {
    const std::string oQue(descricao);
    std::error_code ec;
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path destino = arquivo;
        destino += ".unreadable-" + std::to_string(n);
        // A rename can replace an existing file on POSIX, so taken names are skipped: with -1 and
        // -2 present, the file becomes -3.
        if (std::filesystem::exists(destino, ec)) continue;
        std::filesystem::rename(arquivo, destino, ec);
        if (ec) break;
        platform::logf("%s could not be read; kept as %s", oQue.c_str(), destino.filename().c_str());
        return destino;
    }
    platform::logf("%s %s could not be read, nor moved aside", oQue.c_str(), arquivo.c_str());
    return std::nullopt;
}
