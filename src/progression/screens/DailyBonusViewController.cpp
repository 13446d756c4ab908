/*
 * Fills five day cards from the streak day and today's amount, and passes a tap on to the
 * listener. The two values are stored first, then adding the view to the window loads it and
 * viewDidLoad reads them. A tap goes from card to screen to listener, whose later call to dismiss
 * starts the slide-out and, at its end, the removal from the window.
 */
#include "progression/screens/DailyBonusViewController.h"

#include <cstdio>

#include "base/screens/BaseViewController.h"
#include "platform/core/log.h"
#include "platform/ui/animation.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/window.h"

namespace {
// The layouts make cards by their type name.
const bool tipoRegistrado = [] {
    platform::registerLayoutViewType("DailyBonusCardView", [] { return std::make_shared<DailyBonusCardView>(); });
    return true;
}();
}  // namespace

DailyBonusViewController::DailyBonusViewController(DailyBonusListener* l)
    : VantoroViewController("DailyBonusViewController"), listener(l) {
    (void)tipoRegistrado;
    outlet("day1Card", &day1Card);
    outlet("day2Card", &day2Card);
    outlet("day3Card", &day3Card);
    outlet("day4Card", &day4Card);
    outlet("day5Card", &day5Card);
}

DailyBonusViewController::~DailyBonusViewController() {
    unregisterListener(listener);
    // The cards hold a raw pointer to this screen, and their views may outlive it.
    for (DailyBonusCardView* card : cards())
        if (card) card->setListener(nullptr);
}

void DailyBonusViewController::showOnTopOfEverythingWithBonus(int v, int s) {
    // 1.
    currentBonusDay = s;
    numberOfBonusItens = v;
    janela_ = platform::Window::current();
    if (janela_ == nullptr) {
        platform::logf("no window to show the daily bonus in");
        return;
    }
    // Lets the removal tell whether the window still exists, since janela_ is a raw pointer.
    janelaViva_ = janela_->lifetime();
    janela_->addSubview(sharedView());  // loads the view
}

void DailyBonusViewController::viewDidLoad() {
    // 2.
    VantoroViewController::viewDidLoad();
    BaseViewController::adjustView(view());
    if (platform::Window* w = platform::Window::current()) view()->setFrame(w->bounds());
    // 3. Today is card C of its period of five days.
    const int s = currentBonusDay, v = numberOfBonusItens, c = cardOfToday(s);
    int k = 1;
    for (DailyBonusCardView* card : cards()) {
        if (card != nullptr) {
            char titulo[32];
            // For s = 7 and v = 10, c is 2: the titles run from Day 6 to Day 10, the offsets from
            // -1 to 3 and the amounts from 9 to 13.
            std::snprintf(titulo, sizeof titulo, "Day %d", s - c + k);
            card->updateCardWithTitle(titulo, k - c, v - c + k, k == 5);
            card->setListener(this);
        }
        // Counts a missing card too, so the later ones keep their day.
        ++k;
    }
}

void DailyBonusViewController::onDailyBonusWasCollected() {
    // 2. A second tap does nothing.
    for (DailyBonusCardView* card : cards())
        if (card) card->setListener(nullptr);
    if (listener != nullptr) listener->onDailyBonusWasCollected();
}

void DailyBonusViewController::unregisterListener(DailyBonusListener* l) {
    if (l != nullptr && listener == l) listener = nullptr;
}

void DailyBonusViewController::dismiss() {
    if (janela_ == nullptr || saindo_) return;
    saindo_ = true;
    // 4. Up across the top edge in 0.2 s, then off the window.
    platform::View* tela = view();
    const platform::Point centro = tela->center();
    // Keeps the screen alive until the slide ends, as the manager drops its reference right after
    // dismiss.
    auto eu = std::static_pointer_cast<DailyBonusViewController>(shared_from_this());
    platform::animate(
        kSaida, [&] { tela->setCenter({centro.x, centro.y - tela->frame().size.height}); },
        [eu](bool) { eu->tiraDaJanela(); });
}

void DailyBonusViewController::tiraDaJanela() {
    if (janela_ != nullptr && !janelaViva_.expired()) janela_->removeSubview(view());
    janela_ = nullptr;
}
