// RankingViewCell: one row of the ranking screen: the player's picture, name and wins, and a
// trophy for the first three places. Rows come from the layout file of RankingCellViewController
// (CellViewController.h). Main thread.
// Depends on: the ranking lists (RankingUnit), platform ui.
#pragma once
#include <memory>

#include "Multiplayer/screens/CellViewController.h"
#include "Multiplayer/RankingManager.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

class RankingViewCell : public platform::TableViewCell {
public:
    struct Outlets {
        platform::ImageView* imgRanking = nullptr;
        platform::Label* lblName = nullptr;
        platform::Label* lblWins = nullptr;
        platform::ImageView* imgPositionOnRanking = nullptr;
    };
    static constexpr const char* kAvatar = "PDMulti_barra-avatar.png";

    const char* typeName() const override { return "RankingViewCell"; }
    static void registerLayoutType();
    static std::shared_ptr<RankingViewCell> load();
    static void registerOutlets(CellViewController<RankingViewCell>& owner, Outlets& outlets);
    void takeOutlets(const Outlets& outlets) { o = outlets; }
    const Outlets& outlets() const { return o; }

    // The two flags are not used.
    void setRankingUnit(const RankingUnit& unit, bool IsFirst, bool IsLast, int Position);
    void setPhoto(std::shared_ptr<const platform::Image> photo);

private:
    Outlets o;
};

using RankingCellViewController = CellViewController<RankingViewCell>;
