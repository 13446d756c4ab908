// A look at a SQLite database's write-ahead file ("<file>-wal") before the database is opened.
// SQLite replays such a file into the database it lies beside, whatever database wrote it, and
// silently stops at the first frame that does not check out, so a file that does not belong or
// is damaged costs rows without a word. This reads the database's header and the file's frames
// (salts and checksums, as SQLite's file format defines them) and says what SQLite would make
// of them, so that the owner can move such a file aside and say so.
// Depends on: nothing of the game; reads files only.
#pragma once
#include <cstdint>
#include <filesystem>

namespace platform {

struct WriteAheadLogCheck {
    bool present = false;        // a non-empty write-ahead file lies beside the database
    bool databaseUsesIt = false;  // the database's header says it keeps a write-ahead log
    std::uint64_t bytes = 0;      // the file's size
    std::uint64_t committedFrames = 0;  // frames SQLite would replay (up to the last commit)
    // Frames of the current log (their salts match its header) that SQLite would drop although
    // they follow the replayed ones: a write cut short, or damage. Also true for a non-empty
    // file whose header does not check out.
    bool unreadableFrames = false;
    // Whether the file should go aside before SQLite sees it: it is not the database's own (the
    // database keeps no write-ahead log), or part of it cannot be read.
    bool suspect() const { return present && (!databaseUsesIt || unreadableFrames); }
};

WriteAheadLogCheck checkWriteAheadLog(const std::filesystem::path& database);

}  // namespace platform
