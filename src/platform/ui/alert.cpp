// Alert: its layer (backdrop, box, texts, buttons) and pressing its buttons.
#include "platform/ui/alert.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/text_rasterizer.h"
#include "platform/ui/window.h"

namespace platform {

namespace {
// An alert's button: it takes no finger that went down before the alert was shown.
class AlertButton final : public Button {
public:
    AlertButton(Rect frame, std::weak_ptr<Alert> alert) : Button(frame), alert_(std::move(alert)) {}
    bool beginTracking(const Touch& touch) override {
        auto alert = alert_.lock();
        if (!alert || touch.timestamp < alert->shownAt()) return false;
        return Button::beginTracking(touch);
    }

private:
    std::weak_ptr<Alert> alert_;
};

// The finger a kept click is made again with.
constexpr int kPassedOnFinger = -0x414c;
}  // namespace

// The alert's layer: a finger that went down before the alert came up (the host hands it over
// late) and is lifted on it, or on its box or texts (they pass their touches up), pressed none
// of its buttons: a click meant for the screen under it. A click that begins on the alert is
// the alert's, wherever it lands.
class Alert::Backdrop final : public View {
public:
    Backdrop(Rect frame, std::weak_ptr<Alert> alert) : View(frame), alert_(std::move(alert)) {}
    void touchesBegan(const TouchList& touches, const TouchEvent&) override {
        if (auto alert = alert_.lock())
            for (const Touch* t : touches)
                if (t->timestamp < alert->shownAt()) takenAsItCameUp_.insert(t->id);
    }
    void touchesEnded(const TouchList& touches, const TouchEvent&) override {
        auto alert = alert_.lock();
        for (const Touch* t : touches)
            if (takenAsItCameUp_.erase(t->id) > 0 && alert) alert->keepClick(t->windowLocation);
    }
    void touchesCancelled(const TouchList& touches, const TouchEvent&) override {
        for (const Touch* t : touches) takenAsItCameUp_.erase(t->id);
    }

private:
    std::weak_ptr<Alert> alert_;
    std::set<int> takenAsItCameUp_;  // fingers down before the alert was shown
};

int Alert::backButtonIndex() const {
    if (backIndex_ >= 0 && backIndex_ < numberOfButtons()) return backIndex_;
    if (cancelIndex_ >= 0) return cancelIndex_;
    return numberOfButtons() == 1 ? 0 : -1;
}

std::shared_ptr<Alert> Alert::make(std::string title, std::string message, AlertDelegate* delegate, std::string cancelButton,
                                   std::vector<std::string> otherButtons) {
    std::shared_ptr<Alert> alert(new Alert());
    alert->title_ = std::move(title);
    alert->message_ = std::move(message);
    alert->delegate = delegate;
    if (!cancelButton.empty()) {
        alert->cancelIndex_ = 0;
        alert->buttons_.push_back(std::move(cancelButton));
    }
    for (auto& b : otherButtons) alert->buttons_.push_back(std::move(b));
    return alert;
}

void Alert::show() {
    Window* window = Window::current();
    if (!window) {
        logf("alert \"%s\" shown with no window", title_.c_str());
        return;
    }
    if (isVisible()) return;
    window_ = window;
    windowAlive_ = window->lifetime();
    shownAt_ = Clock::shared().now();
    build();
    window->attachView(*view_);
    window->addAlert(shared_from_this());
}

bool Alert::clickButton(int index) {
    if (!isVisible() || index < 0 || index >= numberOfButtons()) return false;
    close(index, true);
    return true;
}

void Alert::dismiss(int index) {
    if (isVisible()) close(index, false);
}

void Alert::keepClick(Point location) {
    if (!passesClickOn_ || !isVisible()) return;
    keptClick_ = location;
    View* under = window_->hitTestScreens(location);
    keptClickView_ = under ? under->weak_from_this() : std::weak_ptr<View>();
}

void Alert::close(int index, bool clicked) {
    auto keep = shared_from_this();
    if (clicked && delegate) delegate->alertButtonClicked(*this, index);
    Window* window = window_;
    std::weak_ptr<void> windowAlive = windowAlive_;
    if (window_ && !windowAlive_.expired()) {
        window_->detachView(*view_);
        window_->removeAlert(this);
    }
    window_ = nullptr;
    // A click kept beside the box goes on only when the player said no.
    std::optional<Point> click = index == backButtonIndex() ? keptClick_ : std::nullopt;
    keptClick_.reset();
    RunLoop::main().post([keep, index, click, window, windowAlive] {
        if (keep->delegate) keep->delegate->alertDidDismiss(*keep, index);
        if (!click || windowAlive.expired() || window->topAlert() != nullptr) return;
        const std::shared_ptr<View> meant = keep->keptClickView_.lock();
        if (meant && window->hitTestScreens(*click) == meant.get()) window->tap(*click, kPassedOnFinger);
    });
}

void Alert::build() {
    // Sizes follow the phone's alert: a 280-point box, texts centred, buttons at the bottom,
    // side by side when there are two, stacked otherwise. The box always fits the window with its
    // buttons: a message too long for it is set smaller, down to a size still read with ease, and
    // beyond that ends in "..." where the room ends.
    Rect screen = window_->bounds();
    constexpr float kWidth = 280, kPad = 12, kButtonHeight = 40, kMargin = 6;
    constexpr float kMessageSizes[] = {15, 14, 13, 12, 11};
    const float scale = ScreenMetrics::current().scale;
    auto styleOf = [](const char* font, float size, int lines) {
        TextStyle style;
        style.fontName = font;
        style.fontSize = size;
        style.numberOfLines = lines;
        return style;
    };
    // The height the text takes laid out in the box (as drawn: the same lines, the same font).
    auto heightOf = [&](const std::string& text, const TextStyle& style) {
        if (text.empty()) return 0.0f;
        const float measured = TextRasterizer::shared().measure(text, style, scale, kWidth - 2 * kPad).height;
        if (measured > 0) return std::ceil(measured);
        // No font to measure with (nothing is drawn either): an estimate of the lines.
        int lines = 0;
        for (size_t start = 0; start <= text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const float chars = static_cast<float>(end - start);
            lines += std::max(1, static_cast<int>(std::ceil(chars * style.fontSize * 0.58f / (kWidth - 2 * kPad))));
            start = end + 1;
        }
        if (style.numberOfLines > 0) lines = std::min(lines, style.numberOfLines);
        return static_cast<float>(lines) * style.fontSize * 1.25f;
    };
    const bool sideBySide = buttons_.size() == 2;
    const float buttonsHeight =
        buttons_.empty() ? 0 : sideBySide ? kButtonHeight + 6 : static_cast<float>(buttons_.size()) * (kButtonHeight + 6);
    const TextStyle titleStyle = styleOf("DejaVuSans-Bold", 17, 2);
    const float titleHeight = heightOf(title_, titleStyle);
    // The room the message has: the window's height but for the margins, the title and the buttons.
    const float room = screen.size.height - 2 * kMargin - kPad - (titleHeight > 0 ? titleHeight + 8 : 0) - 8 - buttonsHeight -
                       (kPad - 6);
    TextStyle messageStyle = styleOf("DejaVuSans", kMessageSizes[0], 0);
    for (float size : kMessageSizes) {
        messageStyle.fontSize = size;
        if (heightOf(message_, messageStyle) <= room) break;
    }
    if (heightOf(message_, messageStyle) > room) {
        const float line = heightOf("X", styleOf("DejaVuSans", messageStyle.fontSize, 1));
        messageStyle.numberOfLines = std::max(1, static_cast<int>(room / std::max(1.0f, line)));
    }

    view_ = std::make_shared<Backdrop>(screen, weak_from_this());
    view_->setBackgroundColor({0, 0, 0, 0.45f});
    auto box = std::make_shared<View>();
    box->setBackgroundColor(Color::rgb(24, 42, 90, 0.94f));
    view_->addSubview(box);

    float y = kPad;
    auto addText = [&](const std::string& text, const TextStyle& style) {
        if (text.empty()) return;
        const float height = heightOf(text, style);
        auto label = std::make_shared<Label>(Rect{kPad, y, kWidth - 2 * kPad, height});
        label->setText(text);
        label->setFont(style.fontName, style.fontSize);
        label->setTextColor(Color::white());
        label->setAlignment(TextAlignment::Center);
        label->setNumberOfLines(style.numberOfLines);
        box->addSubview(label);
        y += height + 8;
    };
    addText(title_, titleStyle);
    addText(message_, messageStyle);

    for (size_t i = 0; i < buttons_.size(); ++i) {
        Rect frame = sideBySide ? Rect{kPad + static_cast<float>(i) * (kWidth - kPad) / 2, y, (kWidth - 3 * kPad) / 2, kButtonHeight}
                                : Rect{kPad, y, kWidth - 2 * kPad, kButtonHeight};
        if (!sideBySide) y += kButtonHeight + 6;
        auto button = std::make_shared<AlertButton>(frame, weak_from_this());
        button->setBackgroundColor(static_cast<int>(i) == cancelIndex_ ? Color::rgb(70, 80, 110) : Color::rgb(90, 110, 160));
        button->setTitle(buttons_[i]);
        button->tag = static_cast<int>(i);
        std::weak_ptr<Alert> weak = weak_from_this();
        int index = static_cast<int>(i);
        button->addAction(ControlEvent::TouchUpInside, [weak, index](Control&) {
            if (auto alert = weak.lock()) alert->clickButton(index);
        });
        box->addSubview(button);
    }
    if (sideBySide) y += kButtonHeight + 6;
    float height = y + kPad - 6;
    box->setFrame({screen.midX() - kWidth / 2, std::max(0.f, screen.midY() - height / 2), kWidth, height});
    if (height > screen.size.height)
        logf("alert \"%s\" is %.0f points high, more than the window's %.0f", title_.c_str(), height, screen.size.height);
}

}  // namespace platform
