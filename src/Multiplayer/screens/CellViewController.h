// CellViewController: the owner of a list row's layout file. The rows of the multiplayer and
// social lists (games, rankings, friends) each come from a layout file of their own named after
// this owner's class ("<Owner>iPad", "<Owner>Iphone5" or "<Owner>"); the file's view is the row's
// cell (a TableViewCell type registered for layouts) and its outlets bind into `outlets`, which
// the loaded cell then takes. The owner is a plain landscape-only screen controller with no
// behaviour of its own.
//
//   auto cell = CellViewController<RankingViewCell>::loadCell("RankingCellViewController");
//
// Cell must offer `struct Outlets`, `static void registerOutlets(CellViewController<Cell>&,
// Outlets&)` (outlets, and the row's actions through rowAction) and `void takeOutlets(const
// Outlets&)`. Main thread.
// Depends on: platform ui.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/layout_loader.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

template <class Cell>
class CellViewController : public platform::ViewController {
public:
    explicit CellViewController(std::string layoutClass) : ViewController(std::move(layoutClass)) {
        Cell::registerOutlets(*this, outlets);
    }

    // Landscape only: orientations 3 and 4.
    bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 3 || orientation == 4; }

    // Lets layout files name the cell's type as `cellType` (registered once).
    static void registerCellType(const char* cellType) {
        static const bool registered = [cellType] {
            platform::registerLayoutViewType(cellType, [] { return std::make_shared<Cell>(); });
            return true;
        }();
        (void)registered;
    }

    // A new row from the layout file of `layoutClass`: the first cell among the file's outermost
    // views, its background made clear; nullptr when the file holds none.
    static std::shared_ptr<Cell> loadCell(const std::string& layoutClass) {
        auto owner = std::make_shared<CellViewController>(layoutClass);
        auto cell = std::dynamic_pointer_cast<Cell>(owner->sharedView());
        for (size_t i = 0; !cell && i < owner->layoutObjects().size(); ++i)
            cell = std::dynamic_pointer_cast<Cell>(owner->layoutObjects()[i]);
        if (!cell) {
            platform::logf("%s: the layout holds no row", layoutClass.c_str());
            return nullptr;
        }
        cell->setBackgroundColor(platform::Color::clear());
        cell->takeOutlets(owner->outlets);
        return cell;
    }

    // The row that holds `view` (a button of the row sends its action with itself), or nullptr.
    static Cell* cellOf(platform::View& view) {
        for (platform::View* v = &view; v != nullptr; v = v->superview())
            if (auto* cell = dynamic_cast<Cell*>(v)) return cell;
        return nullptr;
    }
    // Binds the layout's action `name` to `method` of the row that sends it.
    template <class Method> void rowAction(const std::string& name, Method method) {
        action(name, [method](platform::Control& sender) {
            if (Cell* cell = cellOf(sender)) (cell->*method)();
        });
    }

    typename Cell::Outlets outlets;
};
