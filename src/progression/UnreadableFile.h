// Files of the player's that exist but cannot be read are moved aside, never overwritten: the
// next save then writes a fresh file while what may still be recovered stays beside it.
// Depends on: platform core (log).
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

// Moves `arquivo` to the first free "<name>.unreadable-N" beside it and logs where it went
// (`descricao` names the file for the log line, as in "the progress file"). Nothing when it
// could not be moved.
std::optional<std::filesystem::path> poeArquivoIlegivelDeLado(const std::filesystem::path& arquivo,
                                                             std::string_view descricao);
