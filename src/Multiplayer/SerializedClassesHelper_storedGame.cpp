// Reading a game from its stored local JSON. Nearly all of a stored game's text is the samples
// of its turns' runs ("t_creatorPoints" and "t_oponnentPoints" of "g_minorTurn" and
// "g_biggerTurn"), an object of six numbers each: building a JSON tree of them costs far more
// than the game list can afford. Those arrays are read straight into samples; the rest of the
// text, with each of them left empty, goes through the JSON reader as before. Whatever the fast
// reader does not take exactly as it stands (another member, another kind of value, an escape
// in a name, a number a double cannot hold, a repeated turn or run) sends the whole text the
// general way, so both give the same game for every text.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Multiplayer/SerializedClassesHelper.h"

using platform::Json;

namespace {

constexpr std::string_view kTurnos[2] = {"g_minorTurn", "g_biggerTurn"};
constexpr std::string_view kCorridas[2] = {"t_creatorPoints", "t_oponnentPoints"};
constexpr std::string_view kCampos[6] = {"d_bikeX", "d_bikeY", "d_velocityX", "d_velocityY", "d_angle", "d_state"};

int indiceDe(std::string_view nome, const std::string_view* nomes, int quantos) {
    for (int i = 0; i < quantos; ++i)
        if (nome == nomes[i]) return i;
    return -1;
}

class StoredGameReader {
public:
    explicit StoredGameReader(std::string_view texto) : t_(texto) {}

    // Splits the text into the runs and the rest; false when the fast reader gives up.
    bool separa() {
        resto_.reserve(1024);
        espacos();
        if (!ve('{')) return false;
        ++i_;
        return membros(0, -1) && (copia(t_.size()), true);
    }

    const std::string& resto() const { return resto_; }
    // The run read for turn `turno` (0 minor, 1 bigger) and side `lado` (0 creator, 1 opponent).
    std::optional<RacePoints>& corrida(int turno, int lado) { return corridas_[turno][lado]; }

private:
    static bool espaco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void espacos() {
        while (i_ < t_.size() && espaco(t_[i_])) ++i_;
    }
    bool ve(char c) const { return i_ < t_.size() && t_[i_] == c; }
    void copia(size_t ate) {
        resto_.append(t_.substr(copiado_, ate - copiado_));
        copiado_ = ate;
    }

    // A member name without escapes, after its opening quote.
    std::optional<std::string_view> nome() {
        const size_t fim = t_.find('"', i_);
        if (fim == std::string_view::npos) return std::nullopt;
        const std::string_view n = t_.substr(i_, fim - i_);
        if (n.find('\\') != std::string_view::npos) return std::nullopt;
        i_ = fim + 1;
        return n;
    }

    // A member's name and the ':' after it, blanks around them skipped.
    std::optional<std::string_view> nomeDoMembro() {
        espacos();
        if (!ve('"')) return std::nullopt;
        ++i_;
        const auto n = nome();
        espacos();
        if (!n || !ve(':')) return std::nullopt;
        ++i_;
        espacos();
        return n;
    }

    // After a member or an entry: ',' (another follows), `fecho` (the last) or a fault.
    enum class Next { other, end, failure };
    Next depois(char fecho) {
        espacos();
        if (ve(',') || ve(fecho)) return t_[i_++] == ',' ? Next::other : Next::end;
        return Next::failure;
    }

    // The members of an object after its '{': at `nivel` 0 the game, at 1 the turn `turno`.
    bool membros(int nivel, int turno) {
        bool vistos[2] = {false, false};
        espacos();
        if (ve('}')) return ++i_, true;
        for (;;) {
            const auto n = nomeDoMembro();
            if (!n) return false;
            const int qual = nivel == 0 ? indiceDe(*n, kTurnos, 2) : indiceDe(*n, kCorridas, 2);
            if (qual >= 0) {
                if (vistos[qual]) return false;
                vistos[qual] = true;
            }
            if (qual >= 0 && nivel == 0 && ve('{')) {
                ++i_;
                if (!membros(1, qual)) return false;
            } else if (qual >= 0 && nivel == 1 && ve('[')) {
                const size_t inicio = i_;
                RacePoints c;
                if (!amostras(c)) return false;
                if (!c.empty()) {
                    copia(inicio);
                    resto_.append("[]");
                    copiado_ = i_;
                    corridas_[turno][qual] = std::move(c);
                }
            } else if (!pulaValor()) {
                return false;
            }
            const Next d = depois('}');
            if (d != Next::other) return d == Next::end;
        }
    }

    // Any value, left for the JSON reader to check: strings, nesting and everything else up to
    // the next ',', '}' or ']' outside them.
    bool pulaValor() {
        int fundo = 0;
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == '"') {
                for (++i_; i_ < t_.size() && t_[i_] != '"'; ++i_)
                    if (t_[i_] == '\\') ++i_;
                if (i_ >= t_.size()) return false;
            } else if (c == '{' || c == '[') {
                ++fundo;
            } else if (c == '}' || c == ']') {
                if (fundo == 0) return true;
                --fundo;
            } else if (c == ',' && fundo == 0) {
                return true;
            }
            ++i_;
        }
        return false;
    }

    // An array of samples after its '[' has been seen.
    bool amostras(RacePoints& c) {
        ++i_;
        espacos();
        if (ve(']')) return ++i_, true;
        for (;;) {
            espacos();
            if (!ve('{')) return false;
            ++i_;
            double v[6] = {0, 0, 0, 0, 0, 0};
            espacos();
            if (ve('}')) {
                ++i_;
            } else {
                for (Next d = Next::other; d == Next::other;) {
                    const auto n = nomeDoMembro();
                    const int campo = n ? indiceDe(*n, kCampos, 6) : -1;
                    if (campo < 0 || !numero(v[campo])) return false;
                    d = depois('}');
                    if (d == Next::failure) return false;
                }
            }
            c.emplace_back(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                           static_cast<float>(v[3]), static_cast<float>(v[4]), inteiro(v[5]));
            const Next d = depois(']');
            if (d != Next::other) return d == Next::end;
        }
    }

    static bool digito(char c) { return c >= '0' && c <= '9'; }

    // A JSON number, as the JSON reader gives it as a double: integers through 64-bit integers,
    // the others correctly rounded; anything out of range gives up.
    bool numero(double& valor) {
        const size_t inicio = i_;
        size_t k = i_;
        const bool negativo = k < t_.size() && t_[k] == '-';
        if (negativo) ++k;
        if (k >= t_.size() || !digito(t_[k])) return false;
        if (t_[k] == '0') {
            ++k;
        } else {
            while (k < t_.size() && digito(t_[k])) ++k;
        }
        bool inteiroSo = true;
        if (k < t_.size() && t_[k] == '.') {
            inteiroSo = false;
            ++k;
            if (k >= t_.size() || !digito(t_[k])) return false;
            while (k < t_.size() && digito(t_[k])) ++k;
        }
        if (k < t_.size() && (t_[k] == 'e' || t_[k] == 'E')) {
            inteiroSo = false;
            ++k;
            if (k < t_.size() && (t_[k] == '+' || t_[k] == '-')) ++k;
            if (k >= t_.size() || !digito(t_[k])) return false;
            while (k < t_.size() && digito(t_[k])) ++k;
        }
        const char* a = t_.data() + inicio;
        const char* b = t_.data() + k;
        if (inteiroSo && negativo) {
            std::int64_t n = 0;
            const auto r = std::from_chars(a, b, n);
            if (r.ec != std::errc() || r.ptr != b) return false;
            valor = static_cast<double>(n);
        } else if (inteiroSo) {
            std::uint64_t n = 0;
            const auto r = std::from_chars(a, b, n);
            if (r.ec != std::errc() || r.ptr != b) return false;
            valor = static_cast<double>(n);
        } else {
            const auto r = std::from_chars(a, b, valor);
            if (r.ec != std::errc() || r.ptr != b) return false;
        }
        i_ = k;
        return true;
    }

    // As a stored flag word is read: clamped, NaN as 0.
    static int inteiro(double d) {
        if (std::isnan(d)) return 0;
        return d >= INT_MAX ? INT_MAX : d <= INT_MIN ? INT_MIN : static_cast<int>(d);
    }

    std::string_view t_;
    size_t i_ = 0;
    size_t copiado_ = 0;
    std::string resto_;
    std::optional<RacePoints> corridas_[2][2];
};

}  // namespace

std::shared_ptr<MultiplayerGame> SerializedClassesHelper::deserializeStoredMultiplayerGame(std::string_view text) {
    StoredGameReader leitor(text);
    if (leitor.separa()) {
        Json resto = Json::parse(leitor.resto(), nullptr, /*allow_exceptions=*/false);
        if (!resto.is_discarded()) {
            auto jogo = deserializeMultiplayerGame(resto);
            if (jogo) {
                std::shared_ptr<GameTurn> turnos[2] = {jogo->minorTurn, jogo->biggerTurn};
                for (int turno = 0; turno < 2; ++turno) {
                    if (!turnos[turno]) continue;
                    turnos[turno]->setCreatorPoints(std::move(leitor.corrida(turno, 0)));
                    turnos[turno]->setOponnentPoints(std::move(leitor.corrida(turno, 1)));
                }
            }
            return jogo;
        }
    }
    auto json = platform::parseJson(text, "stored game");
    return json ? deserializeMultiplayerGame(*json) : nullptr;
}
