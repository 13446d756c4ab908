#include "platform/data/salvage.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>

namespace platform {

namespace {

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// Whether a scan from rowid `from` starts without meeting a damaged page; in `first`, the rowid
// it starts on (none when no row lies at or past `from`).
bool scanStarts(Database& db, const std::string& table, std::int64_t from, std::optional<std::int64_t>* first) {
    Statement s = db.prepare("SELECT rowid FROM " + table + " WHERE rowid >= ? ORDER BY rowid LIMIT 1");
    if (!s.isValid() || !s.bindInt64(1, from)) return false;
    switch (s.step()) {
        case Statement::Step::Row: *first = s.columnInt64(0); return true;
        case Statement::Step::Done: first->reset(); return true;
        case Statement::Step::Error: return false;
    }
    return false;
}

// The lowest rowid past `from` from which a scan starts, or none when no scan past it does; in
// `first`, the rowid that scan starts on. The rowids that land on the damaged page are a stretch
// that starts at `from`: they are stepped over in growing strides, then the stride's last part is
// halved down to the page's end.
std::optional<std::int64_t> firstReadableAfter(Database& db, const std::string& table, std::int64_t from,
                                               std::optional<std::int64_t>* first) {
    std::int64_t bad = from, stride = 1;
    std::int64_t good = kLargest;
    for (;;) {
        const std::int64_t probe = bad > kLargest - stride ? kLargest : bad + stride;
        if (scanStarts(db, table, probe, first)) {
            good = probe;
            break;
        }
        if (probe == kLargest) return std::nullopt;
        bad = probe;
        if (stride < kLargest / 2) stride *= 2;
    }
    while (good - bad > 1) {
        const std::int64_t middle = bad + (good - bad) / 2;
        std::optional<std::int64_t> there;
        if (scanStarts(db, table, middle, &there)) {
            good = middle;
            *first = there;
        } else {
            bad = middle;
        }
    }
    return good;
}

}  // namespace

long salvageRows(Database& db, const std::string& table, const std::string& columns,
                 const std::function<void(Statement& row)>& each) {
    long read = 0;
    db.exec("PRAGMA writable_schema=ON");
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    // A damaged tree can lead a scan back to rows it gave before, or to rowids below the ones
    // asked for (its pages pointing at each other): each row is handed over once, and a stretch
    // that finds nothing new where the tree led backwards moves on in growing strides, so such
    // a tree is left after a bounded number of stretches instead of being walked a rowid at a
    // time.
    std::set<std::int64_t> handed;
    std::int64_t stride = 1;
    for (;;) {
        Statement s = db.prepare("SELECT " + columns + ", rowid FROM " + table + " WHERE rowid >= ? ORDER BY rowid");
        if (!s.isValid() || !s.bindInt64(1, from)) return read;
        std::int64_t next = from;  // the first rowid not read yet
        bool fresh = false;        // this stretch handed over a row not handed before
        Statement::Step step;
        while ((step = s.step()) == Statement::Step::Row) {
            const std::int64_t rowid = s.columnInt64(s.columnCount() - 1);
            if (rowid >= from && handed.insert(rowid).second) {
                each(s);
                ++read;
                fresh = true;
            }
            if (rowid == kLargest) return read;
            next = std::max(next, rowid + 1);  // (a damaged tree may hold its keys out of order)
        }
        if (step == Statement::Step::Done) return read;
        // Stopped on the next row itself (its rowid can be read, not the rest of it): past that
        // row. Or stopped by a damaged page on the way to it: past that page.
        std::optional<std::int64_t> first;
        std::optional<std::int64_t> resume;
        if (scanStarts(db, table, next, &first)) {
            if (!first || *first == kLargest) return read;
            resume = std::max(*first, next) + 1;
        } else {
            resume = firstReadableAfter(db, table, next, &first);
            if (!resume) return read;
        }
        const bool ledBackwards = first && *first < next;  // (`resume` always lies past `next`)
        if (fresh || !ledBackwards) {
            stride = 1;
        } else {
            resume = std::max(*resume, from > kLargest - stride ? kLargest : from + stride);
            if (stride < kLargest / 2) stride *= 2;
        }
        from = *resume;
    }
}

}  // namespace platform
