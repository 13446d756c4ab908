/*
 * Registers the layout types at construction, then fits the loaded view to four-inch phones.
 */
#include "base/screens/BaseViewController.h"

#include "base/Utils.h"
#include "base/layout_types.h"

BaseViewController::BaseViewController(std::string className) : ViewController(std::move(className)) {
    registerShellLayoutTypes();
}

void BaseViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    adjustView(view());
}

void BaseViewController::adjustView(platform::View* view) {
    // 1.
    if (view == nullptr || !Utils::isFourInchDisplay()) return;
    // 2-3.
    float largura = view->frame().size.width, altura = view->frame().size.height;
    // A 480-point-high view takes both screen dimensions, becoming 568 high; one already 568 or
    // taller keeps its size and only moves to the origin.
    if (altura < Utils::getScreenHeight()) {
        largura = Utils::getScreenWidth();
        altura = Utils::getScreenHeight();
    }
    // 4.
    view->setFrame({0, 0, largura, altura});
}
