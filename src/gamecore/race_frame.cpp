// Recorded frames: frame counts, the stored form, run files (see race_frame.h).
#include "gamecore/race_frame.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/storage/atomic_file.h"

// Holds the two shared run buffers and converts runs between RaceFrame arrays and their stored
// bytes. Writing goes from gravaCorrida through bytesDaCorrida and escreveQuadro to escreve32;
// reading goes from leArquivoDeCorrida through leQuadro to le32. Both directions share one field
// order and one set of offsets, so a change to either must be made in both.
RaceFrame corridaDoAdversario[kTamanhoDaCorrida];
RaceFrame minhaCorrida[kTamanhoDaCorrida];

namespace {

void escreve32(uint32_t valor, unsigned char* destino) {
    // Shifting the value, not copying memory, fixes the byte order on every machine: 0x01020304 is
    // stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) destino[i] = static_cast<unsigned char>(valor >> (8 * i));
}

uint32_t le32(const unsigned char* origem) {
    uint32_t valor = 0;
    // The cast comes before the shift: a byte promoted to signed int and shifted by 24 could reach
    // the sign bit.
    for (int i = 0; i < 4; ++i) valor |= static_cast<uint32_t>(origem[i]) << (8 * i);
    return valor;
}

}  // namespace

int quadrosDaCorrida(float tempo) {
    if (tempo == 0.0f) return 0;
    const float decimos = std::fabs(10.0f * tempo);
    // Tested before the cast to int, which is undefined for NaN or a float out of range. For
    // example, 12.34 s gives 123.4 tenths and so 124 frames; 120 s or more gives 1200.
    if (!(decimos < static_cast<float>(kTamanhoDaCorrida))) return kTamanhoDaCorrida;  // also NaN
    return std::min(static_cast<int>(decimos) + 1, kTamanhoDaCorrida);
}

void escreveQuadro(const RaceFrame& quadro, unsigned char* destino) {
    const float campos[5] = {quadro.x, quadro.y, quadro.vx, quadro.vy, quadro.angle};
    // The bit pattern is stored, not a converted number, so each float comes back exactly. The
    // five take bytes 0 to 19, and the flags follow at 20.
    for (int i = 0; i < 5; ++i) escreve32(std::bit_cast<uint32_t>(campos[i]), destino + 4 * i);
    escreve32(static_cast<uint32_t>(quadro.flags), destino + 20);
}

RaceFrame leQuadro(const unsigned char* origem) {
    RaceFrame q;
    q.x = std::bit_cast<float>(le32(origem));
    q.y = std::bit_cast<float>(le32(origem + 4));
    q.vx = std::bit_cast<float>(le32(origem + 8));
    q.vy = std::bit_cast<float>(le32(origem + 12));
    q.angle = std::bit_cast<float>(le32(origem + 16));
    q.flags = static_cast<int32_t>(le32(origem + 20));
    return q;
}

std::string bytesDaCorrida(const RaceFrame* corrida, int quadros) {
    // A negative count gives an empty string, and the loop below then does not run.
    std::string bytes(static_cast<size_t>(std::max(quadros, 0)) * kBytesDoQuadro, '\0');
    for (int k = 0; k < quadros; ++k)
        escreveQuadro(corrida[k], reinterpret_cast<unsigned char*>(bytes.data()) + k * kBytesDoQuadro);
    return bytes;
}

bool gravaCorrida(const std::filesystem::path& arquivo, const RaceFrame* corrida) {
    // The whole array is written whatever the run's length, so `corrida` must point to 1200
    // frames.
    if (platform::writeFileAtomically(arquivo, bytesDaCorrida(corrida, kTamanhoDaCorrida))) return true;
    platform::logf("the run could not be written to %s", arquivo.c_str());
    return false;
}

std::optional<std::vector<RaceFrame>> leArquivoDeCorrida(const std::filesystem::path& arquivo, std::string* erro) {
    auto falha = [&](const std::string& mensagem) -> std::optional<std::vector<RaceFrame>> {
        if (erro) *erro = mensagem;
        return std::nullopt;
    };
    const std::optional<std::string> bytes = platform::readWholeFile(arquivo);
    if (!bytes) return falha("cannot read the run file " + arquivo.string());
    // Zero is a multiple of 24, so an empty file needs its own test.
    if (bytes->empty() || bytes->size() % kBytesDoQuadro != 0)
        return falha("the run file " + arquivo.string() + " is not made of whole 24-byte frames");
    const size_t quadros = bytes->size() / kBytesDoQuadro;
    if (quadros > static_cast<size_t>(kTamanhoDaCorrida))
        return falha("the run file " + arquivo.string() + " holds more than 1200 frames");
    std::vector<RaceFrame> corrida(quadros);
    const auto* origem = reinterpret_cast<const unsigned char*>(bytes->data());
    for (size_t k = 0; k < quadros; ++k) {
        corrida[k] = leQuadro(origem + k * kBytesDoQuadro);
        const RaceFrame& q = corrida[k];
        // A recorded run holds places and speeds; a frame that is not a number is no run at all.
        for (float campo : {q.x, q.y, q.vx, q.vy, q.angle})
            if (!std::isfinite(campo))
                return falha("the run file " + arquivo.string() + " is damaged: frame " + std::to_string(k + 1) +
                             " holds a value that is not a number");
    }
    return corrida;
}
