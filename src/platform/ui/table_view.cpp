// TableView: row geometry, visible cells and their reuse, headers, the section index, selection.
#include "platform/ui/table_view.h"

#include <algorithm>

#include "platform/ui/canvas.h"

namespace platform {

namespace {
// Lays out rows of varying height in sections and keeps cell views only for rows that show.
// reloadData asks the data source for counts, titles and heights and stores them as running
// positions, which the rect functions read back. layoutSubviews compares these with the scroll
// offset, retires cells that left and asks the data source for missing ones; it can refill retired
// cells through dequeueReusableCell. Taps reach cellTapped through a cell's table_ pointer and
// index touches reach indexTouched through the strip's, so the destructor clears both kinds of
// pointer.
constexpr float kIndexWidth = 20;
}

// --- cell -------------------------------------------------------------------------------------

TableViewCell::TableViewCell(std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}),
      reuseIdentifier_(std::move(reuseIdentifier)),
      textLabel_(std::make_shared<Label>()),
      detailLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
    setBackgroundColor(Color::white());
    textLabel_->setFont("DejaVuSans-Bold", 17);
    detailLabel_->setFont("DejaVuSans", 14);
    detailLabel_->setTextColor(Color::rgb(80, 80, 80));
    detailLabel_->setAlignment(TextAlignment::Right);
    addSubview(imageView_);
    addSubview(textLabel_);
    addSubview(detailLabel_);
}

void TableViewCell::layoutSubviews() {
    Rect box = bounds();
    float left = 10;
    if (!imageView_->imageName().empty()) {
        imageView_->setFrame({0, 0, box.size.height, box.size.height});
        left = box.size.height + 10;
    } else {
        // A reused cell may still have the frame of an earlier row's image, so it is emptied here.
        imageView_->setFrame({});
    }
    // In a cell 320 wide without an image the detail takes 112, the text runs from 10 to 198, and
    // the detail from 198 to 310.
    float detailWidth = detailLabel_->text().empty() ? 0 : box.size.width * 0.35f;
    textLabel_->setFrame({left, 0, box.size.width - left - detailWidth - 10, box.size.height});
    detailLabel_->setFrame({box.size.width - detailWidth - 10, 0, detailWidth, box.size.height});
}

void TableViewCell::draw(Canvas& canvas) const {
    if (highlighted_ || selected_) canvas.fillRect(bounds(), selectedColor);
    else View::draw(canvas);
    // A cell that belongs to no table draws its separator too.
    if (table_ == nullptr || table_->separatorStyle == TableView::SeparatorStyle::SingleLine)
        canvas.fillRect({10, bounds().size.height - 1, bounds().size.width - 10, 1}, Color::rgb(224, 224, 224));
}

void TableViewCell::touchesBegan(const TouchList&, const TouchEvent&) { highlighted_ = true; }

void TableViewCell::touchesEnded(const TouchList& touches, const TouchEvent&) {
    // Lifting the finger outside the cell ends the highlight without counting as a tap.
    bool inside = !touches.empty() && bounds().contains(touches.front()->locationIn(this));
    highlighted_ = false;
    if (inside && table_) table_->cellTapped(*this);
}

void TableViewCell::touchesCancelled(const TouchList&, const TouchEvent&) { highlighted_ = false; }

float TableDelegate::heightForRow(TableView& table, IndexPath) { return table.rowHeight; }

// --- section index ----------------------------------------------------------------------------

// The column of section titles at the right edge; touching a title scrolls to its section.
class TableView::IndexStrip : public View {
public:
    explicit IndexStrip(TableView& table) : table_(&table) {}
    const char* typeName() const override { return "TableIndex"; }

    void draw(Canvas& canvas) const override {
        const auto& titles = table_->indexTitles();
        if (titles.empty()) return;
        float step = bounds().size.height / static_cast<float>(titles.size());
        TextStyle style;
        style.fontName = "DejaVuSans-Bold";
        // 26 titles on a strip 260 high get a step of 10 and a font size of 9; the size stops
        // growing at 11.
        style.fontSize = std::min(11.f, step * 0.9f);
        style.color = Color::rgb(60, 60, 60);
        style.alignment = TextAlignment::Center;
        for (size_t i = 0; i < titles.size(); ++i)
            canvas.drawText(titles[i], style, {0, step * static_cast<float>(i), bounds().size.width, step});
    }
    void touchesBegan(const TouchList& touches, const TouchEvent&) override { pick(touches); }
    void touchesMoved(const TouchList& touches, const TouchEvent&) override { pick(touches); }
    void touchesEnded(const TouchList&, const TouchEvent&) override {}
    void touchesCancelled(const TouchList&, const TouchEvent&) override {}
    void detach() { table_ = nullptr; }

private:
    void pick(const TouchList& touches) {
        if (!table_ || touches.empty() || table_->indexTitles().empty()) return;
        float y = touches.front()->locationIn(this).y;
        float step = bounds().size.height / static_cast<float>(table_->indexTitles().size());
        // With 10 titles on a strip 300 high, y = 95 picks index 3. A finger that slides past
        // either end stays on the first or last title.
        int index = std::clamp(static_cast<int>(y / step), 0, static_cast<int>(table_->indexTitles().size()) - 1);
        table_->indexTouched(index);
    }
    TableView* table_;
};

// --- table ------------------------------------------------------------------------------------

TableView::TableView(Rect frame) : ScrollView(frame), indexStrip_(std::make_shared<IndexStrip>(*this)) {
    setBackgroundColor(Color::white());
}

TableView::~TableView() {
    indexStrip_->detach();
    for (auto& [path, cell] : visible_) cell->table_ = nullptr;
    for (auto& [id, cells] : reusable_)
        for (auto& cell : cells) cell->table_ = nullptr;
}

int TableView::numberOfRows(int section) const {
    // Row checks elsewhere go through this function, so a bad section counts as having no rows and
    // is never used as an index.
    if (section < 0 || section >= numberOfSections()) return 0;
    return static_cast<int>(sections_[static_cast<size_t>(section)].rowTops.size());
}

bool TableView::setLayoutAttribute(const std::string& name, const std::string& value) {
    if (name != "separatorStyle") return ScrollView::setLayoutAttribute(name, value);
    if (value == "none") separatorStyle = SeparatorStyle::None;
    else if (value == "singleLine") separatorStyle = SeparatorStyle::SingleLine;
    else return false;
    return true;
}

void TableView::reloadData() {
    // Old cells go to the pool first, so the layout that follows can hand them out again.
    for (auto& [path, cell] : visible_) {
        cell->removeFromSuperview();
        keepForReuse(cell);
    }
    visible_.clear();
    for (auto& [section, header] : headers_) header->removeFromSuperview();
    headers_.clear();
    sections_.clear();
    indexTitles_.clear();
    // The selection is a position, which may mean another row after the reload.
    selected_.reset();

    if (dataSource) {
        int count = std::max(0, dataSource->numberOfSections(*this));
        float y = 0;
        for (int s = 0; s < count; ++s) {
            Section section;
            section.top = y;
            section.title = dataSource->titleForHeader(*this, s);
            // An untitled section has a header height of 0, so layoutSubviews never asks for its
            // header view.
            section.headerHeight = section.title.empty() ? 0 : sectionHeaderHeight;
            y += section.headerHeight;
            int rows = std::max(0, dataSource->numberOfRows(*this, s));
            for (int r = 0; r < rows; ++r) {
                // With a header height of 20 and rows of 44, a titled first section of two rows
                // gets row tops 20 and 64, and the next section starts at 108.
                float h = tableDelegate ? tableDelegate->heightForRow(*this, {s, r}) : rowHeight;
                section.rowTops.push_back(y);
                section.rowHeights.push_back(h);
                y += h;
            }
            sections_.push_back(std::move(section));
        }
        indexTitles_ = dataSource->sectionIndexTitles(*this);
        setContentSize({frame().size.width, y});
    } else {
        setContentSize({frame().size.width, 0});
    }
    Point most = maximumOffset();
    // Keeps the scroll position unless the content became too short for it. This must follow
    // setContentSize, which maximumOffset depends on.
    setContentOffset({0, std::min(contentOffset().y, most.y)});
    setNeedsLayout();
}

void TableView::keepForReuse(const std::shared_ptr<TableViewCell>& cell) {
    // Without an identifier the cell could never be looked up again, so it is cut loose from the
    // table instead of pooled.
    if (cell->reuseIdentifier().empty()) {
        cell->table_ = nullptr;
        return;
    }
    reusable_[cell->reuseIdentifier()].push_back(cell);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    auto it = reusable_.find(reuseIdentifier);
    // A null result tells the data source to make a new cell.
    if (it == reusable_.end() || it->second.empty()) return nullptr;
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    // Only these flags are reset; texts and image remain from the earlier row until the data
    // source sets them.
    cell->highlighted_ = cell->selected_ = false;
    return cell;
}

Rect TableView::rectForRow(IndexPath path) const {
    // The empty rectangle has no height, so layoutSubviews treats a path that no longer exists as
    // out of view.
    if (path.row < 0 || path.row >= numberOfRows(path.section)) return {};
    const Section& s = sections_[static_cast<size_t>(path.section)];
    auto r = static_cast<size_t>(path.row);
    return {0, s.rowTops[r], frame().size.width, s.rowHeights[r]};
}

Rect TableView::rectForHeader(int section) const {
    if (section < 0 || section >= numberOfSections()) return {};
    const Section& s = sections_[static_cast<size_t>(section)];
    return {0, s.top, frame().size.width, s.headerHeight};
}

TableViewCell* TableView::cellForRow(IndexPath path) const {
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second.get();
}

std::vector<TableViewCell*> TableView::visibleCells() const {
    std::vector<TableViewCell*> cells;
    for (const auto& [path, cell] : visible_) cells.push_back(cell.get());
    return cells;
}

void TableView::scrollToSection(int section) {
    Rect header = rectForHeader(section);
    // A section near the end may not reach the top of the view, since the offset stops at its
    // maximum.
    setContentOffset({0, std::clamp(header.minY(), 0.f, maximumOffset().y)});
}

void TableView::selectRow(IndexPath path) {
    // The old selection goes before the new path is checked, so selecting a row that does not
    // exist clears the selection.
    if (selected_) deselectRow(*selected_);
    if (path.row < 0 || path.row >= numberOfRows(path.section)) return;
    selected_ = path;
    // A row without a cell is only remembered; layoutSubviews marks its cell when it makes one.
    if (TableViewCell* cell = cellForRow(path)) cell->selected_ = true;
}

void TableView::deselectRow(IndexPath path) {
    if (TableViewCell* cell = cellForRow(path)) cell->selected_ = false;
    if (selected_ == path) selected_.reset();
}

void TableView::cellTapped(TableViewCell& cell) {
    // The drag still counts as running while the finger's lift is delivered, so the lift that ends
    // a scroll selects nothing.
    if (isDragging()) return;
    IndexPath path = cell.indexPath_;
    selectRow(path);
    if (tableDelegate) tableDelegate->didSelectRow(*this, path);
}

void TableView::indexTouched(int index) {
    if (!dataSource || index < 0 || index >= static_cast<int>(indexTitles_.size())) return;
    // The data source maps titles to sections, so the index need not have one title for each
    // section.
    scrollToSection(dataSource->sectionForIndexTitle(*this, indexTitles_[static_cast<size_t>(index)], index));
}

void TableView::layoutSubviews() {
    const float width = frame().size.width;
    const float top = contentOffset().y, bottom = top + frame().size.height;
    // For a band from 100 to 300, a row at 56 with height 44 ends exactly at 100 and is out, while
    // one starting at 299 is in.
    auto shows = [&](float y, float h) { return h > 0 && y < bottom && y + h > top; };

    // 1. Cells and headers that left the visible band go back to the reuse pool.
    for (auto it = visible_.begin(); it != visible_.end();) {
        // Retiring comes before step 2 so that cells which just left can serve the rows coming in.
        Rect r = rectForRow(it->first);
        if (shows(r.minY(), r.size.height)) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        keepForReuse(it->second);
        it = visible_.erase(it);
    }
    std::erase_if(headers_, [&](auto& entry) {
        Rect r = rectForHeader(entry.first);
        if (shows(r.minY(), r.size.height)) return false;
        entry.second->removeFromSuperview();
        return true;
    });

    // 2. Rows and headers now in the band get their views.
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& section = sections_[static_cast<size_t>(s)];
        if (shows(section.top, section.headerHeight) && !headers_.count(s)) {
            // Without a view from the data source, a plain label with the section's title stands
            // in.
            std::shared_ptr<View> header = dataSource ? dataSource->viewForHeader(*this, s) : nullptr;
            if (header) {
                header->setFrame({0, section.top, width, section.headerHeight});
            } else {
                auto band = std::make_shared<Label>(Rect{0, section.top, width, section.headerHeight});
                band->setText("  " + section.title);
                band->setFont("DejaVuSans-Bold", 15);
                band->setTextColor(Color::white());
                band->setBackgroundColor(Color::rgb(150, 160, 170, 0.95f));
                header = band;
            }
            headers_[s] = header;
            addSubview(header);
        }
        for (size_t r = 0; r < section.rowTops.size(); ++r) {
            IndexPath path{s, static_cast<int>(r)};
            // Every row is tested on each pass, but only one in the band that has no cell yet
            // costs a call to the data source.
            if (!shows(section.rowTops[r], section.rowHeights[r]) || visible_.count(path) || !dataSource) continue;
            auto cell = dataSource->cellForRow(*this, path);
            // The row stays blank and is asked for again on the next layout, as it never enters
            // visible_.
            if (!cell) continue;
            cell->table_ = this;
            cell->indexPath_ = path;
            // Restores the mark on a selected row that scrolled out and came back, perhaps with a
            // different cell.
            cell->selected_ = selected_ == path;
            cell->setFrame({0, section.rowTops[r], width, section.rowHeights[r]});
            // Inserted at the bottom, so that cells pass beneath the headers and the index.
            insertSubview(cell, 0);
            visible_[path] = cell;
        }
    }

    // 3. The index stays at the right edge of what is shown, above the rows.
    if (indexTitles_.empty()) {
        indexStrip_->removeFromSuperview();
    } else {
        // Subviews sit in content coordinates, so the offset is added to hold the strip still
        // while the rows move: at offset 0 in a table 320 wide, x is 300.
        indexStrip_->setFrame({contentOffset().x + width - kIndexWidth, top, kIndexWidth, frame().size.height});
        addSubview(indexStrip_);
    }
}

}  // namespace platform
