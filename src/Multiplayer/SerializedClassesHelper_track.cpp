// The track encoding of a recorded run.
#include <climits>
#include <cmath>

#include "Multiplayer/DataHelper.h"
#include "Multiplayer/SerializedClassesHelper.h"

namespace {

constexpr const char* kSemTrilha = "null";
constexpr int kValoresPorAmostra = 6;

// value * 100 in single precision, toward zero; values no int can hold are clamped (NaN is 0).
int centesimos(float valor) {
    const float vezesCem = valor * 100.0f;
    if (std::isnan(vezesCem)) return 0;
    if (vezesCem >= 2147483648.0f) return INT_MAX;
    if (vezesCem <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(vezesCem);
}

}  // namespace

std::optional<std::string> SerializedClassesHelper::convertDataPointsArrayToData(const Corrida* points) {
    if (!points || points->empty()) return kSemTrilha;
    platform::Json inteiros = platform::Json::array();
    inteiros.get_ref<platform::Json::array_t&>().reserve(points->size() * kValoresPorAmostra);
    for (const DataPoints& p : *points) {
        inteiros.push_back(centesimos(p.getX()));
        inteiros.push_back(centesimos(p.getY()));
        inteiros.push_back(centesimos(p.getVelocityX()));
        inteiros.push_back(centesimos(p.getVelocityY()));
        inteiros.push_back(centesimos(p.getAngle()));
        inteiros.push_back(p.getState());
    }
    auto gzip = DataHelper::gzipData(platform::writeJson(inteiros));
    if (!gzip) return std::nullopt;
    return DataHelper::getStringFromGZipData(*gzip);
}

std::optional<Corrida> SerializedClassesHelper::convertStringToDataPoint(std::string_view track) {
    if (track == kSemTrilha) return std::nullopt;  // an empty run, not a damaged one
    auto bytes = DataHelper::getGZipDataFromString(track);
    if (!bytes) return std::nullopt;
    auto json = DataHelper::gzipInflate(*bytes, kMaiorTrilhaInflada);
    if (!json) return std::nullopt;
    auto valores = platform::parseJson(*json, "track");
    if (!valores || !valores->is_array()) return std::nullopt;
    if (valores->size() / kValoresPorAmostra > kMaiorCorrida) return std::nullopt;
    Corrida corrida;
    corrida.reserve(valores->size() / kValoresPorAmostra);
    float v[kValoresPorAmostra - 1] = {};
    size_t i = 0;
    for (const auto& elemento : *valores) {
        if (!elemento.is_number()) return std::nullopt;
        const size_t posicao = i++ % kValoresPorAmostra;
        if (posicao < kValoresPorAmostra - 1) {
            v[posicao] = static_cast<float>(elemento.get<double>());
            continue;
        }
        const double estado = elemento.get<double>();
        const int state = estado >= INT_MAX ? INT_MAX : estado <= INT_MIN ? INT_MIN : static_cast<int>(estado);
        corrida.emplace_back(v[0] / 100.0f, v[1] / 100.0f, v[2] / 100.0f, v[3] / 100.0f, v[4] / 100.0f, state);
    }
    return corrida;
}
