/*
 * Draws one day of the daily bonus as a card that switches between collected, collectable and
 * upcoming. All child views are created once in the constructor, and each update hides the
 * variable ones, removes the tap actions and then turns on what the day's offset calls for.
 * Collecting runs the same update with a past offset before the listener is told, so the card
 * needs no separate collected state.
 */
#include "progression/screens/DailyBonusCardView.h"

#include <cstdio>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace {
// The raw pointer is taken before the move empties the shared one. The parent then owns the child,
// and the card's members are plain references to it.
template <class T> T* junta(platform::View& pai, std::shared_ptr<T> filho) {
    T* p = filho.get();
    pai.addSubview(std::move(filho));
    return p;
}

std::shared_ptr<platform::Label> rotulo(float tamanho, platform::Color cor, int linhas = 1) {
    auto l = std::make_shared<platform::Label>();
    l->setFont("DejaVuSans-Bold", tamanho);
    l->setTextColor(cor);
    l->setAlignment(platform::TextAlignment::Center);
    l->setNumberOfLines(linhas);
    l->setOutline(platform::Color::black(), 1.2f);
    // Labels ignore touches so that a tap on the text can reach the background button below.
    l->userInteractionEnabled = false;
    return l;
}
}  // namespace

// Children are added from back to front: the background button goes in first, so the picture,
// texts and collect button lie above it. The three state views start hidden, so the card shows no
// state until updateCardWithTitle is called.
DailyBonusCardView::DailyBonusCardView(platform::Rect frame) : View(frame) {
    backgroundButton = junta(*this, std::make_shared<platform::Button>());
    bonusImageView = junta(*this, std::make_shared<platform::ImageView>());
    titleLabel = junta(*this, rotulo(13, platform::Color::white()));
    quantityLabel = junta(*this, rotulo(15, platform::Color::white()));
    collectedLabel = junta(*this, rotulo(11, {0.85f, 1.0f, 0.85f, 1}));
    collectedLabel->setText("Collected!");
    comeBackLabel = junta(*this, rotulo(10, {1.0f, 0.95f, 0.7f, 1}, 2));
    collectButton = junta(*this, std::make_shared<platform::Button>());
    collectButton->setBackgroundImage("btn_collect.png");
    collectButton->setTitle("Collect");
    collectButton->titleLabel()->setFont("DejaVuSans-Bold", 11);
    collectButton->setTitleColor(platform::Color::white());
    collectButton->setHidden(true);
    collectedLabel->setHidden(true);
    comeBackLabel->setHidden(true);
}

// Places everything in fractions of the card's size, so it works at any scale. The collected text,
// the waiting text and the collect button overlap in the lower part, which works because an update
// shows just one of them.
void DailyBonusCardView::layoutSubviews() {
    const float w = frame().size.width, h = frame().size.height;
    backgroundButton->setFrame({0, 0, w, h});
    titleLabel->setFrame({0, h * 0.04f, w, h * 0.18f});
    bonusImageView->setFrame({w * 0.18f, h * 0.26f, w * 0.64f, w * 0.43f});
    quantityLabel->setFrame({0, h * 0.52f, w, h * 0.16f});
    collectedLabel->setFrame({0, h * 0.72f, w, h * 0.2f});
    comeBackLabel->setFrame({0, h * 0.68f, w, h * 0.3f});
    collectButton->setFrame({w * 0.1f, h * 0.72f, w * 0.8f, h * 0.2f});
    // Letters grow with the card (the pad's cards are twice the phone's).
    titleLabel->setFont("DejaVuSans-Bold", h * 0.118f);
    // The factors reproduce the constructor's font sizes on a card about 110 high: 110 * 0.136 is
    // about 15 here, and 110 * 0.118 about 13 for the title.
    quantityLabel->setFont("DejaVuSans-Bold", h * 0.136f);
    collectedLabel->setFont("DejaVuSans-Bold", h * 0.1f);
    comeBackLabel->setFont("DejaVuSans-Bold", h * 0.09f);
    collectButton->titleLabel()->setFont("DejaVuSans-Bold", h * 0.1f);
}

std::string DailyBonusCardView::backgroundImageFor(int offset, bool lastDay) {
    // Only the sign of the offset counts: past is 03, today 02, future 01. Today on the last card
    // gives "day_base_lastday02.png", and three days ahead on an ordinary card gives
    // "day_base01.png".
    const char* etapa = offset < 0 ? "03" : offset == 0 ? "02" : "01";
    return std::string(lastDay ? "day_base_lastday" : "day_base") + etapa + ".png";
}

std::string DailyBonusCardView::fishImageFor(int offset) {
    return std::string("fish_") + (offset < 0 ? "03" : offset == 0 ? "02" : "01") + ".png";
}

// Can be called repeatedly on the same card, since each call starts from a neutral state. The
// values are stored because collecting has to redraw the card with the same amount and last-day
// flag.
void DailyBonusCardView::updateCardWithTitle(const std::string& title, int offset, int valor, bool ultimo) {
    // 1.
    numberOfDaysToCollectOffer = offset;
    bonusValue = valor;
    isLastDayOfPeriod = ultimo;
    titleLabel->setText(title);
    // 2.
    collectButton->setHidden(true);
    collectedLabel->setHidden(true);
    comeBackLabel->setHidden(true);
    // Without this, repeated updates would stack actions and one tap would collect several times.
    // It also leaves past and future cards with nothing to trigger.
    backgroundButton->removeActions(platform::ControlEvent::TouchUpInside);
    collectButton->removeActions(platform::ControlEvent::TouchUpInside);
    // 3.
    if (offset < 0) {
        collectedLabel->setHidden(false);
    } else if (offset > 0) {
        char texto[64];
        // One day ahead has its own wording; an offset of 3 gives "in 3 days" on the second line.
        if (offset == 1) {
            std::snprintf(texto, sizeof texto, "Come Back \n tomorrow");
        } else {
            std::snprintf(texto, sizeof texto, "Come Back \n in %d days", offset);
        }
        comeBackLabel->setText(texto);
        comeBackLabel->setHidden(false);
    } else {
        collectButton->setHidden(false);
        // Both buttons get the same action, so a tap on the card's background collects just as the
        // button does.
        auto coleta = [this](platform::Control&) { collectButtonWasPressed(); };
        backgroundButton->addAction(platform::ControlEvent::TouchUpInside, coleta);
        collectButton->addAction(platform::ControlEvent::TouchUpInside, coleta);
    }
    // 4.
    char quantidade[32];
    std::snprintf(quantidade, sizeof quantidade, "x%d", valor);
    quantityLabel->setText(quantidade);
    backgroundButton->setBackgroundImage(backgroundImageFor(offset, ultimo));
    bonusImageView->setImageName(fishImageFor(offset));
}

// An offset of -1 stands for any past day, as only the sign affects the face. Redrawing before the
// call means the listener finds the card already collected and its tap actions removed.
void DailyBonusCardView::collectButtonWasPressed() {
    // 1. The card becomes a collected day, then its listener hears of it.
    updateCardWithTitle(titleLabel->text(), -1, bonusValue, isLastDayOfPeriod);
    // The listener is optional; without one the card still turns to its collected face.
    if (listener_ != nullptr) listener_->onDailyBonusWasCollected();
}
