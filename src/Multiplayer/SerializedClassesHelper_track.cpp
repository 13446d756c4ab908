// The track encoding of a recorded run. The integer array is written and read directly (a
// track is read for every match shown): the writer prints the integers, the reader takes the
// numbers of one flat JSON array from the JSON reader's event stream and refuses anything else.
#include <charconv>
#include <climits>
#include <cmath>

#include "Multiplayer/DataHelper.h"
#include "Multiplayer/SerializedClassesHelper.h"

namespace {

constexpr const char* kSemTrilha = "null";
constexpr size_t kValoresPorAmostra = 6;
constexpr size_t kMaisValores = SerializedClassesHelper::kMaiorCorrida * kValoresPorAmostra + kValoresPorAmostra - 1;

// value * 100 in single precision, toward zero; values no int can hold are clamped (NaN is 0).
int centesimos(float valor) {
    const float vezesCem = valor * 100.0f;
    if (std::isnan(vezesCem)) return 0;
    if (vezesCem >= 2147483648.0f) return INT_MAX;
    if (vezesCem <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(vezesCem);
}

// n / 100 read back: the float nearest to it whose hundredfold is cut back to n, so that a run
// read from a track is written again with the same integers (n / 100 in single precision times
// 100 can fall just short of n, and a run that goes from device to device would lose 0.01 at
// such samples with every write).
float deCentesimos(double lido) {
    float valor = static_cast<float>(lido) / 100.0f;
    if (!(std::fabs(lido) < 2e9) || lido != std::trunc(lido)) return valor;  // not a whole number: as it is
    const int n = static_cast<int>(lido);
    for (int passo = 0; passo < 4 && centesimos(valor) != n; ++passo)
        valor = std::nextafter(valor, n > 0 ? INFINITY : -INFINITY);
    return valor;
}

int inteiroLimitado(double valor) {
    if (std::isnan(valor)) return 0;
    if (valor >= INT_MAX) return INT_MAX;
    if (valor <= INT_MIN) return INT_MIN;
    return static_cast<int>(valor);
}

// The numbers of one flat JSON array, at most kMaisValores of them; anything else (another
// kind of value, nesting, too many numbers, broken text) stops the reading.
class NumberReader : public nlohmann::json_sax<platform::Json> {
public:
    std::vector<double> valores;

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t v) override { return guarda(static_cast<double>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return guarda(static_cast<double>(v)); }
    bool number_float(number_float_t v, const string_t&) override { return guarda(v); }
    bool string(string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return false; }
    bool key(string_t&) override { return false; }
    bool end_object() override { return false; }
    bool start_array(std::size_t) override { return !dentro_ && (dentro_ = true); }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool guarda(double v) {
        if (!dentro_ || valores.size() >= kMaisValores) return false;
        valores.push_back(v);
        return true;
    }
    bool dentro_ = false;
};

}  // namespace

std::optional<std::string> SerializedClassesHelper::convertDataPointsArrayToData(const RacePoints* points) {
    if (!points || points->empty()) return kSemTrilha;
    std::string json;
    json.reserve(points->size() * kValoresPorAmostra * 7 + 2);
    json.push_back('[');
    char numero[16];
    auto escreve = [&](int v) {
        if (json.size() > 1) json.push_back(',');
        json.append(numero, std::to_chars(numero, numero + sizeof numero, v).ptr);
    };
    for (const DataPoints& p : *points) {
        escreve(centesimos(p.getX()));
        escreve(centesimos(p.getY()));
        escreve(centesimos(p.getVelocityX()));
        escreve(centesimos(p.getVelocityY()));
        escreve(centesimos(p.getAngle()));
        escreve(p.getState());
    }
    json.push_back(']');
    auto gzip = DataHelper::gzipData(json);
    if (!gzip) return std::nullopt;
    return DataHelper::getStringFromGZipData(*gzip);
}

std::optional<RacePoints> SerializedClassesHelper::convertStringToDataPoint(std::string_view track) {
    if (track == kSemTrilha) return std::nullopt;  // an empty run, not a damaged one
    auto bytes = DataHelper::getGZipDataFromString(track);
    if (!bytes) return std::nullopt;
    auto json = DataHelper::gzipInflate(*bytes, kMaiorTrilhaInflada);
    if (!json) return std::nullopt;
    NumberReader leitor;
    if (!platform::Json::sax_parse(*json, &leitor)) return std::nullopt;
    const std::vector<double>& v = leitor.valores;
    RacePoints corrida;
    corrida.reserve(v.size() / kValoresPorAmostra);
    // Each group of six is one sample; numbers after the last whole group are left over.
    for (size_t i = 0; i + kValoresPorAmostra <= v.size(); i += kValoresPorAmostra) {
        corrida.emplace_back(deCentesimos(v[i]), deCentesimos(v[i + 1]), deCentesimos(v[i + 2]), deCentesimos(v[i + 3]),
                             deCentesimos(v[i + 4]), inteiroLimitado(v[i + 5]));
    }
    return corrida;
}
