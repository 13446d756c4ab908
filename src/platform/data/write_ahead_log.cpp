/*
 * Reads the whole write-ahead file into memory and walks it the way SQLite's recovery does,
 * without opening the database through SQLite. The file's header must check out first, then the
 * frames are taken in order. Each frame's checksum continues from the one before, so the walk
 * cannot skip a frame and ends at the first that does not fit. The result is filled in along the
 * way, and an early return leaves the later fields at their defaults.
 */
#include "platform/data/write_ahead_log.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string>

namespace platform {

namespace {

constexpr std::uint32_t kMagicLittleEndian = 0x377f0682;  // checksums over little-endian words
constexpr std::uint32_t kMagicBigEndian = 0x377f0683;     // checksums over big-endian words
constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;

std::uint32_t bigEndian(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

std::uint32_t littleEndian(const unsigned char* p) {
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | std::uint32_t(p[0]);
}

// SQLite's running checksum over `size` bytes (a multiple of 8), continued from `sum`.
void checksum(const unsigned char* data, std::size_t size, bool bigEndianWords, std::array<std::uint32_t, 2>& sum) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint32_t x0 = bigEndianWords ? bigEndian(data + i) : littleEndian(data + i);
        const std::uint32_t x1 = bigEndianWords ? bigEndian(data + i + 4) : littleEndian(data + i + 4);
        // The second sum uses the first one just updated, so the order matters. From {0, 0}, words
        // 1 and 2 give {1, 3}; words 3 and 4 then give {7, 14}. Overflow wraps at 32 bits, as the
        // format expects.
        sum[0] += x0 + sum[1];
        sum[1] += x1 + sum[0];
    }
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

WriteAheadLogCheck checkWriteAheadLog(const std::filesystem::path& database) {
    WriteAheadLogCheck check;
    const std::filesystem::path file = database.string() + "-wal";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return check;
    const std::string wal = readAll(file);
    check.bytes = wal.size();
    check.present = !wal.empty();
    if (!check.present) return check;

    // The database's header: bytes 18 and 19 are 2 when it keeps a write-ahead log.
    {
        std::ifstream db(database, std::ios::binary);
        char header[20] = {};
        // A database that is missing or shorter than 20 bytes leaves this false, so any non-empty
        // log beside it is suspect().
        check.databaseUsesIt = db.read(header, sizeof header) && header[18] == 2 && header[19] == 2;
    }

    const auto* bytes = reinterpret_cast<const unsigned char*>(wal.data());
    const std::uint32_t magic = wal.size() >= kHeaderBytes ? bigEndian(bytes) : 0;
    const std::uint32_t pageSize = wal.size() >= kHeaderBytes ? bigEndian(bytes + 8) : 0;
    // A file shorter than the header has magic 0 and fails here. The last test admits powers of
    // two only: 4096 & 4095 is 0, while 5000 & 4999 is not.
    if ((magic != kMagicLittleEndian && magic != kMagicBigEndian) || pageSize < 512 || pageSize > 65536 ||
        (pageSize & (pageSize - 1)) != 0) {
        check.unreadableFrames = true;
        return check;
    }
    // The lowest bit of the magic selects the word order for checksums only; the header fields are
    // big-endian either way.
    const bool bigEndianWords = (magic & 1) != 0;
    std::array<std::uint32_t, 2> sum{0, 0};
    // The checksum covers the 24 bytes before it, and its result seeds the first frame's.
    checksum(bytes, 24, bigEndianWords, sum);
    if (sum[0] != bigEndian(bytes + 24) || sum[1] != bigEndian(bytes + 28)) {
        check.unreadableFrames = true;
        return check;
    }
    const std::uint32_t salt1 = bigEndian(bytes + 16), salt2 = bigEndian(bytes + 20);

    // With 4096-byte pages a frame takes 4120 bytes, so the second starts at 32 + 4120 = 4152.
    const std::size_t frameBytes = kFrameHeaderBytes + pageSize;
    std::uint64_t frame = 0;
    for (std::size_t at = kHeaderBytes; at < wal.size(); at += frameBytes, ++frame) {
        const unsigned char* f = bytes + at;
        const bool whole = at + frameBytes <= wal.size();
        // The salts end at byte 16, so a frame cut short after them is still known as this log's.
        const bool current = at + 16 <= wal.size() && bigEndian(f + 8) == salt1 && bigEndian(f + 12) == salt2;
        if (!current) break;  // frames of an earlier log, reused space: SQLite stops here, rightly
        if (whole) {
            std::array<std::uint32_t, 2> next = sum;
            // Only the first 8 header bytes and the page are summed, not the salts or the stored
            // checksum.
            checksum(f, 8, bigEndianWords, next);
            checksum(f + kFrameHeaderBytes, pageSize, bigEndianWords, next);
            if (next[0] == bigEndian(f + 16) && next[1] == bigEndian(f + 20)) {
                sum = next;
                // Sound frames after the last commit are not counted: three frames with a commit
                // on the second give 2.
                if (bigEndian(f + 4) != 0) check.committedFrames = frame + 1;  // a commit frame
                continue;
            }
        }
        check.unreadableFrames = true;  // a frame of this log that does not check out
        break;
    }
    return check;
}

}  // namespace platform
