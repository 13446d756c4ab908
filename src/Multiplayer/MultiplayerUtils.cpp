// MultiplayerUtils: pair keys, levels, names, descriptions, digests, the switch and the alerts.
#include "Multiplayer/MultiplayerUtils.h"

#include <climits>
#include <cstdio>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/PoorPlayerIndicatorManager.h"
#include "Multiplayer/MultiplayerText.h"
#include "progression/GameProgress.h"
#include "base/Utils.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/crypto/digest.h"
#include "platform/device/device_profile.h"
#include "platform/net/reachability.h"
#include "platform/ui/alert.h"
#include "progression/Records.h"
#include "services/remote_config/RemoteConfig.h"

namespace {

// Stateless answers for the rest of the multiplayer code, with nothing kept between calls. One
// strict integer reader decides both whether an id is numeric and how two ids are ordered in a
// pair key. The random level choice gathers the level indices in use and the wins from the game
// list, lowers the wins by the poor-player levels, asks the configuration for an index and splits
// it back into level and world. Query parsing and the link check work on the raw text first and
// leave decoding to the text helpers.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads one signed 64-bit decimal integer that fills the whole text (blanks around it may
// stand); a value beyond the range is clamped, as a scanner reports it.
std::optional<long long> inteiroInteiro(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negativo = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativo = text[i++] == '-';
    // Remembered so that a text without digits ("", "+", blanks alone) can be told from a real
    // zero, since both leave the magnitude at 0.
    const size_t inicioDosDigitos = i;
    unsigned long long magnitude = 0;
    bool estourou = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digito = static_cast<unsigned>(text[i] - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently. With
        // magnitude 1844674407370955161 the digit 5 still fits (it gives exactly ULLONG_MAX) and 6
        // does not. The loop keeps consuming digits after an overflow, so that text after them is
        // still noticed.
        if (magnitude > (ULLONG_MAX - digito) / 10) estourou = true;
        if (!estourou) magnitude = magnitude * 10 + digito;
    }
    if (i == inicioDosDigitos) return std::nullopt;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i != text.size()) return std::nullopt;
    if (negativo) {
        // The negative range reaches one further than the positive one. LLONG_MIN is returned
        // directly, since its magnitude does not fit a long long and could not be converted and
        // negated.
        if (estourou || magnitude > static_cast<unsigned long long>(LLONG_MAX) + 1) return LLONG_MIN;
        return magnitude == static_cast<unsigned long long>(LLONG_MAX) + 1 ? LLONG_MIN
                                                                          : -static_cast<long long>(magnitude);
    }
    if (estourou || magnitude > static_cast<unsigned long long>(LLONG_MAX)) return LLONG_MAX;
    return static_cast<long long>(magnitude);
}

// The index travels as text, the form the configuration's level choice takes. A missing turn gives
// "-9", which no level and world counted from 1 can produce.
std::string indiceComoTexto(const GameTurn* turno) {
    // A missing turn counts as level 0 of world 0.
    return std::to_string(MultiplayerUtils::getIndexByLevel(turno ? turno->getLevel() : 0, turno ? turno->getWorld() : 0));
}

void mostraAlerta(const char* titulo, const char* mensagem) {
    platform::Alert::make(titulo, mensagem, nullptr, "Ok")->show();
}

}  // namespace

bool MultiplayerUtils::isNumeric(const std::string& text) { return inteiroInteiro(text).has_value(); }

std::string MultiplayerUtils::getTableItemKey(const std::string& id, const std::string& otherId) {
    // Both argument orders must give the same key, or one pair would name two games. "10" and "9"
    // give "9_10" by value; "b7" and "10" give "b7_10", because one non-numeric id is enough to
    // compare both as text.
    const auto a = inteiroInteiro(id), b = inteiroInteiro(otherId);
    bool primeiroEhId;
    if (a && b && *a != *b) {
        primeiroEhId = *a < *b;  // numeric ids ascending
    } else if (a && b) {
        // Different ids beyond the 64-bit range also land here, since the reader clamps them to
        // the same limit. "07" and "7" give "07_7".
        primeiroEhId = id <= otherId;  // the same number written twice: by its text, ascending
    } else {
        primeiroEhId = id.compare(otherId) >= 0;  // other ids descending
    }
    return primeiroEhId ? id + "_" + otherId : otherId + "_" + id;
}

std::string MultiplayerUtils::adjustName(const std::string& name) {
    const std::string limpo = multiplayer_text::trimBlanksAndLineBreaks(name);
    const size_t primeiroBranco = limpo.find(' ');
    if (primeiroBranco == std::string::npos) return limpo;
    const std::string primeira = limpo.substr(0, primeiroBranco);
    // The text was trimmed, so something other than a blank follows the last blank. "Maria da
    // Silva" ends as "Maria S.", the middle words dropped.
    const std::string ultima = limpo.substr(limpo.rfind(' ') + 1);
    auto letras = multiplayer_text::codePoints(ultima);
    // A last word that is not valid UTF-8 gives the name back as it came, untrimmed.
    if (!letras || letras->empty()) return name;
    std::string inicial;
    // The initial is a whole code point, not a byte; cutting an accented letter after its first
    // byte would leave broken UTF-8.
    multiplayer_text::appendUtf8(inicial, letras->front());
    return primeira + " " + inicial + ".";
}

// Eight levels to a world, counted from 0: level 8 of world 3 is 8 + 24 - 9 = 23. randomLevel
// holds the inverse, so the two must change together.
int MultiplayerUtils::getIndexByLevel(int level, int world) { return level + 8 * world - 9; }

void MultiplayerUtils::randomLevel(int& level, int& world, const GameList& gameList, int otherPlayerVictories,
                                   const std::string& mineId, const std::string& otherUserId,
                                   const MultiplayerGame* currentGame) {
    std::vector<std::string> usados;
    int minhasVitorias = 0;
    for (const auto& jogo : gameList) {
        if (!jogo) continue;
        const int estado = jogo->getCurrentState();
        // Only games in these two states block their levels, while the wins below are summed over
        // every game in the list.
        if (estado == 0 || estado == 2) {
            if (jogo->minorTurn) usados.push_back(indiceComoTexto(jogo->minorTurn.get()));
            if (jogo->biggerTurn) usados.push_back(indiceComoTexto(jogo->biggerTurn.get()));
        }
        minhasVitorias += jogo->getMyWins();
    }
    // The current game's turns count as used whatever its state, even when it is not in the list;
    // duplicates in the list of used levels are possible.
    if (currentGame) {
        usados.push_back(indiceComoTexto(currentGame->minorTurn.get()));
        usados.push_back(indiceComoTexto(currentGame->biggerTurn.get()));
    }
    auto& indicadores = PoorPlayerIndicatorManager::sharedPoorPlayerIndicatorManager();
    // Each call answers the cached level and also asks the synchroniser for a fresh one, so
    // choosing a level has a side effect.
    const int meuNivelFraco = indicadores.returnLevelOfPoorPlayerForUser(mineId);
    const int nivelFracoDoOutro = indicadores.returnLevelOfPoorPlayerForUser(otherUserId);
    // Each poor-player level takes off half a win, and the cast drops the fraction toward zero: 5
    // wins at level 3 give 3.5, so 3. The result can be negative when the level is high.
    const int minhas = static_cast<int>(minhasVitorias - 0.5 * meuNivelFraco);
    const int doOutro = static_cast<int>(otherPlayerVictories - 0.5 * nivelFracoDoOutro);
    // The older of the two players' versions, so that the choice is made for both; 0 without a
    // current game.
    const int menorVersao =
        currentGame ? std::min(currentGame->creatorVersion, currentGame->oponnentVersion) : 0;
    const int indice = MultiplayerConfiguration::sharedMultiplayerConfiguration().getNextRandomLevel(
        usados, minhas, doOutro, menorVersao);
    // The configuration's -1 must be caught before the split below, where -1 % 8 + 1 would give
    // level 0.
    if (indice == -1) {
        level = 8, world = 3;
        return;
    }
    // Undoes getIndexByLevel: 23 gives 23 % 8 + 1 = 8 and 23 / 8 + 1 = 3.
    level = indice % 8 + 1;
    world = indice / 8 + 1;
}

std::map<std::string, std::string> MultiplayerUtils::parseQueryString(const std::string& query) {
    std::map<std::string, std::string> pares;
    size_t inicio = 0;
    // The last part ends at the text's size and moves the start one past it, which ends the loop.
    // An empty query makes one pass over an empty part and gives no pairs.
    while (inicio <= query.size()) {
        size_t fim = query.find('&', inicio);
        if (fim == std::string::npos) fim = query.size();
        const std::string_view parte(query.data() + inicio, fim - inicio);
        const size_t igual = parte.find('=');
        if (igual != std::string_view::npos) {
            const std::string_view valor = parte.substr(igual + 1);
            // Splitting comes before decoding, so an escaped "%26" or "%3D" stays inside its key
            // or value instead of acting as a separator.
            auto chave = multiplayer_text::percentDecode(parte.substr(0, igual));
            // The value stops at a second '=': "a=b=c" stores "b" under "a". When a key repeats,
            // the last decodable pair wins.
            auto texto = multiplayer_text::percentDecode(valor.substr(0, valor.find('=')));
            // A pair whose escapes do not decode is left out.
            if (chave && texto) pares[*chave] = *texto;
        }
        inicio = fim + 1;
    }
    return pares;
}

bool MultiplayerUtils::isValidName(const std::string& name) {
    for (char c : name) {
        // Compared byte by byte against ASCII, so any accented or non-Latin letter makes the name
        // invalid.
        const bool aceito = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                            c == ' ' || c == '-';
        if (!aceito) return false;
    }
    return true;
}

std::string MultiplayerUtils::deviceType() {
    const std::string& modelo = platform::DeviceProfile::current().model;
    return modelo.empty() ? "ios" : modelo;
}

std::string MultiplayerUtils::appVersion() { return Utils::appVersion(); }

std::string MultiplayerUtils::iosVersion() {
    const std::string build = platform::hostSystemBuild();
    return build.empty() ? "error" : build;
}

std::string MultiplayerUtils::internetConnectionType() {
    return platform::Reachability::shared().isReachable() ? "Wi-Fi" : "No internet";
}

bool MultiplayerUtils::isUserIdOfGuest(const std::optional<std::string>& userId) {
    return userId && userId->size() >= 2 && (*userId)[0] == 'b';
}

std::optional<std::string> MultiplayerUtils::md5FromString(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    // Lower case first, so that texts differing only in case share one digest.
    const platform::Bytes digest = platform::md5(multiplayer_text::lowerCase(*text));
    std::string hex;
    for (unsigned char byte : digest) {
        // Two hex digits and the terminating zero. The padded format turns byte 10 into "0A",
        // which keeps the result at 32 characters.
        char par[3];
        std::snprintf(par, sizeof par, "%02X", byte);
        hex += par;
    }
    return hex;
}

std::string MultiplayerUtils::getCurrentTimeAsString() { return platform::utcTimestamp(platform::Clock::shared().now()); }

void MultiplayerUtils::showMultiplayerLockedPopup() {
    mostraAlerta("Multiplayer is locked", "Complete a few races on single player to unlock multiplayer!");
}

void MultiplayerUtils::showMultiplayerProblemsPopUp() {
    mostraAlerta("Multiplayer Maintenance",
                 "Multiplayer is temporarily unavailable for maintenance purposes. Please try again later.");
}

bool MultiplayerUtils::isMultiplayerModeAvailable() {
    const auto& remoto = RemoteConfig::sharedInstance();
    bool permitidoRemotamente = false;
    if (remoto.multiplayerEnabled) {
        // The record may be absent; then only the switch for new users can grant the remote
        // permission.
        const Records* records = GameProgress::shared().records;
        permitidoRemotamente =
            remoto.multiplayerEnabledForNewUsers || (records && records->multiplayerWasActivatedInThePast);
    }
    // The configuration's own switch is asked in every case.
    const bool proprio = MultiplayerConfiguration::sharedMultiplayerConfiguration().shouldUseMultiplayer();
    return permitidoRemotamente && proprio;
}

bool MultiplayerUtils::isUsingSeparateLayoutForShopAndAchievements() {
    return RemoteConfig::sharedInstance().useSeparateAchievementsLayout && isMultiplayerModeAvailable();
}

// The link pattern (http|https|vantoro)://((\w)*|([0-9]*)|([-|_])*)+([\.|/]((\w)*|([0-9]*)|([-|_])*))+
// matched as a small automaton in one pass, so no crafted link can make it backtrack. A port
// (":" and 1 to 5 digits) may follow the host, before any '/': the short links of the cloud on
// this machine carry one.
//   Host      the first part: any run of word characters, '-' and '|';
//   AfterSep  just after a separator '.', '|' or '/' (a segment may be empty);
//   Word      in a segment of word characters;
//   Dashes    in a segment of '-', '|' and '_'.
// The link is valid when, after the scheme, at least one separator came and the text ends in a
// segment. '|' and '_' belong to two classes, so the automaton may be in several states at once.
bool MultiplayerUtils::isValidUrl(const std::string& url) {
    // One bit a state, so a set of simultaneous states fits in one number.
    enum : unsigned { Host = 1, AfterSep = 2, Word = 4, Dashes = 8 };
    std::optional<std::string_view> resto;
    for (std::string_view esquema : {"http://", "https://", "vantoro://"}) {
        if (std::string_view(url).starts_with(esquema)) {
            resto = std::string_view(url).substr(esquema.size());
            break;
        }
    }
    if (!resto) return false;
    std::string semPorta(*resto);
    const size_t doisPontos = semPorta.find(':');
    // Only a colon before the first '/' starts a port. A later one stays in the text and is
    // refused by the automaton, which has no move for ':'.
    if (doisPontos != std::string::npos && doisPontos < semPorta.find('/')) {
        size_t fim = doisPontos + 1;
        while (fim < semPorta.size() && semPorta[fim] >= '0' && semPorta[fim] <= '9') ++fim;
        const size_t digitos = fim - doisPontos - 1;
        if (digitos < 1 || digitos > 5 || (fim < semPorta.size() && semPorta[fim] != '/')) return false;
        // The colon and its digits go, so "a.b:8080/x" is matched as "a.b/x".
        semPorta.erase(doisPontos, digitos + 1);
    }
    auto letras = multiplayer_text::codePoints(semPorta);
    if (!letras) return false;
    unsigned estados = Host;
    for (char32_t c : *letras) {
        const bool palavra = multiplayer_text::isWordCharacter(c);
        const bool traco = c == '-' || c == '|' || c == '_';
        const bool separador = c == '.' || c == '|' || c == '/';
        unsigned proximos = 0;
        // '|' both continues the host and separates: after "a|" the set is Host and AfterSep, and
        // a following "b" gives Host and Word.
        if (estados & Host) {
            if (palavra || c == '-' || c == '|') proximos |= Host;
            if (separador) proximos |= AfterSep;
        }
        if (estados & (AfterSep | Word | Dashes)) {
            if (separador) proximos |= AfterSep;
        }
        // Word and Dashes never lead into each other without a separator: "a.b-c" is refused at
        // '-', while "a-b.c" passes because the host takes hyphens.
        if (estados & (AfterSep | Word)) {
            if (palavra) proximos |= Word;
        }
        if (estados & (AfterSep | Dashes)) {
            if (traco) proximos |= Dashes;
        }
        estados = proximos;
        if (estados == 0) return false;
    }
    return (estados & (AfterSep | Word | Dashes)) != 0;
}
