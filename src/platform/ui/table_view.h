// A table: a vertical scrolling list of rows in sections, with section titles and an index of
// section titles down the right edge. Rows are cells made by the data source; only the cells of
// visible rows exist, and cells scrolled out are kept for reuse (those made with a reuse
// identifier; a cell without one is let go, its maker may keep it).
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace platform {

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

class TableViewCell : public View {
public:
    explicit TableViewCell(std::string reuseIdentifier = {});
    const char* typeName() const override { return "TableViewCell"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    Label* textLabel() const { return textLabel_.get(); }
    Label* detailTextLabel() const { return detailLabel_.get(); }
    ImageView* imageView() const { return imageView_.get(); }
    Color selectedColor = Color::rgb(40, 110, 220);

    bool isHighlighted() const { return highlighted_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    // Where the cell stands in its table (valid while it is on show).
    IndexPath indexPath() const { return indexPath_; }

    void layoutSubviews() override;
    void draw(Canvas& canvas) const override;
    // A highlighted or selected cell is filled with the selection's colour instead.
    bool drawsOpaqueBounds() const override {
        return highlighted_ || selected_ ? selectedColor.a >= 1 : View::drawsOpaqueBounds();
    }
    void touchesBegan(const TouchList& touches, const TouchEvent& event) override;
    void touchesMoved(const TouchList& touches, const TouchEvent& event) override {}
    void touchesEnded(const TouchList& touches, const TouchEvent& event) override;
    void touchesCancelled(const TouchList& touches, const TouchEvent& event) override;

private:
    friend class TableView;
    std::string reuseIdentifier_;
    std::shared_ptr<Label> textLabel_, detailLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableView* table_ = nullptr;
    IndexPath indexPath_;
    bool highlighted_ = false;
    bool selected_ = false;
};

class TableDataSource {
public:
    virtual ~TableDataSource() = default;
    virtual int numberOfSections(TableView& table) { return 1; }
    virtual int numberOfRows(TableView& table, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) = 0;
    virtual std::string titleForHeader(TableView& table, int section) { return {}; }
    // The view of a section's header (a section with a title); none: the table's own title band.
    // The view is placed at the header's place and given its width.
    virtual std::shared_ptr<View> viewForHeader(TableView& table, int section) { return nullptr; }
    // Titles of the index down the right edge; none shows no index.
    virtual std::vector<std::string> sectionIndexTitles(TableView& table) { return {}; }
    virtual int sectionForIndexTitle(TableView& table, const std::string& title, int index) { return index; }
};

class TableDelegate {
public:
    virtual ~TableDelegate() = default;
    virtual float heightForRow(TableView& table, IndexPath path);  // the table's rowHeight
    virtual void didSelectRow(TableView& table, IndexPath path) {}
};

class TableView : public ScrollView {
public:
    explicit TableView(Rect frame = {});
    ~TableView() override;
    const char* typeName() const override { return "TableView"; }

    TableDataSource* dataSource = nullptr;  // not owned
    TableDelegate* tableDelegate = nullptr;  // not owned
    float rowHeight = 44;
    float sectionHeaderHeight = 22;
    // A thin line under each row, or none (rows that draw their own edges; layout attribute
    // "separatorStyle": "none" or "singleLine").
    enum class SeparatorStyle { None, SingleLine };
    SeparatorStyle separatorStyle = SeparatorStyle::SingleLine;
    bool setLayoutAttribute(const std::string& name, const std::string& value) override;

    // Asks the data source again for everything.
    void reloadData();
    // A cell scrolled out that was made with `reuseIdentifier`, or nullptr.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);

    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRows(int section) const;
    Rect rectForRow(IndexPath path) const;      // content coordinates
    Rect rectForHeader(int section) const;
    TableViewCell* cellForRow(IndexPath path) const;  // only while visible
    std::vector<TableViewCell*> visibleCells() const;
    const std::vector<std::string>& indexTitles() const { return indexTitles_; }

    void scrollToSection(int section);
    void selectRow(IndexPath path);
    void deselectRow(IndexPath path);

    void layoutSubviews() override;

private:
    friend class TableViewCell;
    class IndexStrip;
    struct Section {
        float top = 0;
        float headerHeight = 0;
        std::string title;
        std::vector<float> rowTops, rowHeights;
    };
    void cellTapped(TableViewCell& cell);
    void keepForReuse(const std::shared_ptr<TableViewCell>& cell);
    void indexTouched(int index);

    std::vector<Section> sections_;
    std::vector<std::string> indexTitles_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int, std::shared_ptr<View>> headers_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusable_;
    std::shared_ptr<IndexStrip> indexStrip_;
    std::optional<IndexPath> selected_;
};

}  // namespace platform
