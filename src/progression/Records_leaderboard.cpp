// Records: best times and the leaderboards. A world's board holds the sum of its eight best
// times (60 s for a level without a time), the overall board the sum over worlds 1 to 5; both
// go out, in hundredths of a second, every time a best time improves.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/core/log.h"
#include "platform/device/device_profile.h"
#include "platform/services/leaderboard_service.h"
#include "progression/Records.h"

namespace {
// The last leaderboard request: the board and the screen that asked (not retained).
int gCategoriaPedida = 0;
std::weak_ptr<platform::ViewController> gTelaQuePediu;

// The overall board's category: categoriaMundo gives it for 0, and fezTempo sends the total over
// the worlds to it.
constexpr const char* kCategoriaGeral = "razevevudev.arazed";

// Compares version texts number by number ("4.1" < "4.10" < "5").
int comparaVersoes(const std::string& a, const std::string& b) {
    // Each round takes one number from each text. A text that has run out counts as 0, so "5"
    // equals "5.0". "4.1" against "4.10" ties on 4, then compares 1 with 10 and gives -1, where a
    // plain text comparison would not see numbers.
    std::istringstream ia(a), ib(b);
    std::string pa, pb;
    for (;;) {
        const bool ta = static_cast<bool>(std::getline(ia, pa, '.'));
        const bool tb = static_cast<bool>(std::getline(ib, pb, '.'));
        if (!ta && !tb) return 0;
        const long na = ta ? std::strtol(pa.c_str(), nullptr, 10) : 0;
        const long nb = tb ? std::strtol(pb.c_str(), nullptr, 10) : 0;
        if (na != nb) return na < nb ? -1 : 1;
    }
}
}  // namespace

bool isGameCenterAPIAvailable() {
    return platform::LeaderboardService::shared().isAvailable() &&
           comparaVersoes(platform::DeviceProfile::current().systemVersion, "4.1") >= 0;
}

std::string Records::categoriaMundo(int mundo) {
    // 0 asks for the overall board and 1 to 6 for a world's own; other numbers give an empty text.
    if (mundo == 0) return kCategoriaGeral;
    if (mundo >= 1 && mundo <= 6) return "dedozedezoz.mundo" + std::to_string(mundo);
    return "";
}

float Records::somaTempoMundo(int mundo) const {
    if (!mundoValido(mundo)) {
        platform::logf("Erro: Index mundo %d is out of range (somaTempoMundo)", mundo);
        return 0;
    }
    float soma = 0;
    // The sign of a stored time is dropped, so a negative one cannot lower the sum. A world
    // without any times gives 8 x 60 = 480 seconds.
    for (float tempo : melhorTempoDoMundo_[mundo - 1]) soma += std::fabs(tempo);
    return soma;
}

float Records::somaTempoTotal() const {
    float soma = 0;
    for (int mundo = 1; mundo <= 5; ++mundo) soma += somaTempoMundo(mundo);
    return soma;
}

std::vector<float> Records::arrayBestTimesMundo(int mundo) const {
    if (!mundoValido(mundo)) {
        platform::logf("Erro: Index mundo %d is out of range (fezTempo)", mundo);
        return {};
    }
    return std::vector<float>(std::begin(melhorTempoDoMundo_[mundo - 1]), std::end(melhorTempoDoMundo_[mundo - 1]));
}

float Records::melhorTempoFase(int fase, int mundo) const {
    // Callers pass levels and worlds 1 to 8 only; anything else has no time.
    if (!faseValida(fase) || !mundoValido(mundo)) return kSemTempo;
    return melhorTempoDoMundo_[mundo - 1][fase - 1];
}

void Records::fezTempo(float tempo, int naFase, int mundo) {
    if (!mundoValido(mundo)) {
        platform::logf("Erro: Index mundo %d is out of range (fezTempo)", mundo);
        return;
    }
    if (!faseValida(naFase)) {
        platform::logf("Erro: Index fase %d is out of range (fezTempo)", naFase);
        return;
    }
    const float melhor = melhorTempoDoMundo_[mundo - 1][naFase - 1];
    // Written as a negated test so that NaN, which fails both comparisons, is refused along with
    // zero, negative times and a time that only equals the best.
    if (!(tempo < melhor && tempo > 0)) return;
    // Stored before the two reports because both sums read this table. A first time of 45 in an
    // untouched world brings its sum from 480 to 465, sent as 46500.
    melhorTempoDoMundo_[mundo - 1][naFase - 1] = tempo;
    reportScore(somaTempoMundo(mundo), categoriaMundo(mundo));
    reportScore(somaTempoTotal(), kCategoriaGeral);
}

long long Records::valorDoScore(float segundos) {
    const float centesimos = segundos * 100.0f;  // single precision, as the game multiplies
    // Cut toward zero to 32 bits; out-of-range values saturate and NaN gives 0, as the phone's
    // conversion does.
    if (std::isnan(centesimos)) return 0;
    // The limit is 2 to the 31st because a float cannot hold INT_MAX exactly. Both limits are
    // tested before the cast, since converting a float outside int's range is undefined in C++.
    if (centesimos >= 2147483648.0f) return INT_MAX;
    // As a float this limit rounds to -2147483648, so that value takes this branch too and gives
    // the same INT_MIN the cast would.
    if (centesimos <= -2147483649.0f) return INT_MIN;
    return static_cast<long long>(static_cast<int>(centesimos));
}

void Records::reportScore(float segundos, const std::string& forCategory) {
    if (isGameCenterAPIAvailable()) {
        // The answer captures nothing of this object, so it may come at any later time. A failed
        // report is logged and not sent again from here.
        platform::LeaderboardService::shared().reportScore(
            forCategory, valorDoScore(segundos), [](const std::optional<platform::LeaderboardError>& erro) {
                if (erro) platform::logf("Unresolved error %s, %s", erro->domain.c_str(), erro->description.c_str());
            });
    }
    platform::logf("reportando score de %.1f na categoria %s", segundos, forCategory.c_str());
}

void Records::showLeaderboard(int categoria, platform::ViewController* onViewController) {
    // The request is kept before anything is shown, because the explanation's button repeats it
    // through alertButtonClicked.
    gCategoriaPedida = categoria;
    gTelaQuePediu = onViewController ? onViewController->weak_from_this() : std::weak_ptr<platform::ViewController>();
    if (isGameCenterAPIAvailable() && mostrouPopupGameCenter) {
        auto tela = std::make_shared<platform::LeaderboardScreen>();
        tela->leaderboardDelegate = this;
        tela->category = categoriaMundo(categoria);
        if (onViewController) onViewController->present(tela, true);
        return;
    }
    explainGameCenter();
}

void Records::explainGameCenter() {
    if (isGameCenterAPIAvailable()) {
        platform::Alert::make("Leaderboard warning",
                              "1 min is added to your total time for each level you haven't yet played on this "
                              "version of the game.",
                              this, "OK")
            ->show();
        // With the flag set, the alert's OK leads showLeaderboard on to the board. Left unset,
        // each OK would bring up the same explanation again.
        mostrouPopupGameCenter = true;
    } else {
        platform::Alert::make("Game Center not supported", "Game center is not supported for your iOS version", this,
                              "OK")
            ->show();
    }
}

void Records::alertButtonClicked(platform::Alert&, int) {
    // The "not supported" alert answers here as well. Going on would reach explainGameCenter again
    // and show that alert without end.
    if (!isGameCenterAPIAvailable()) return;
    // The locked pointer keeps the screen alive during the call. If the screen has gone, it is
    // null and no board is presented.
    auto tela = gTelaQuePediu.lock();
    showLeaderboard(gCategoriaPedida, tela.get());
}

void Records::leaderboardScreenDidFinish(platform::LeaderboardScreen&) {
    if (auto tela = gTelaQuePediu.lock()) tela->dismiss(true);
}
