#include "support/damaged_art.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// The cast keeps bytes above 0x7F from being sign-extended over the higher ones: 00 00 EA 60 gives
// 60000. Callers check that four bytes exist at `at`.
std::uint32_t bigEndian(const std::string& bytes, size_t at) {
    std::uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void putBigEndian(std::string& bytes, size_t at, std::uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// The CRC-32 a PNG chunk carries (ISO 3309), over its type and data.
std::uint32_t crc32(const std::string& bytes, size_t at, size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = at; i < at + length; ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace

const char* nameOf(ArtDamage damage) {
    switch (damage) {
        case ArtDamage::CutInHalf: return "cut in half";
        case ArtDamage::RandomBytes: return "random bytes";
        case ArtDamage::BadChecksum: return "a bad checksum";
        case ArtDamage::GiantSize: return "a giant size";
        case ArtDamage::Emptied: return "emptied";
        case ArtDamage::Missing: return "missing";
    }
    return "?";
}

std::string damagedPng(const std::string& png, ArtDamage damage) {
    std::string bytes = png;
    switch (damage) {
        case ArtDamage::CutInHalf: return bytes.substr(0, bytes.size() / 2);
        case ArtDamage::RandomBytes: {
            // Seeded with the file's size, so a picture gets the same bytes in every run.
            std::mt19937 random(static_cast<std::mt19937::result_type>(bytes.size()));
            for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
            return bytes;
        }
        case ArtDamage::BadChecksum:
            // Chunks from byte 8: length, type, data, CRC.
            for (size_t at = 8; at + 12 <= bytes.size(); at += 12 + bigEndian(bytes, at)) {
                if (bytes.compare(at + 4, 4, "IDAT") != 0) continue;
                // Skips length and type (8 bytes) and the data: a chunk at 33 with 100 data bytes
                // has its CRC at 141.
                const size_t crc = at + 8 + bigEndian(bytes, at);
                if (crc + 4 > bytes.size()) break;
                // XOR with a nonzero constant is sure to change the stored value.
                putBigEndian(bytes, crc, bigEndian(bytes, crc) ^ 0x5A5A5A5Au);
                return bytes;
            }
            ADD_FAILURE() << "no image data chunk to damage";
            return bytes;
        case ArtDamage::GiantSize:
            // The header chunk comes first: its width and height, then its CRC made again.
            if (bytes.size() < 33 || bytes.compare(12, 4, "IHDR") != 0) {
                ADD_FAILURE() << "no header chunk to damage";
                return bytes;
            }
            putBigEndian(bytes, 16, 60000);
            putBigEndian(bytes, 20, 60000);
            // Must follow both size writes. It covers the type and 13 data bytes, 12 to 28, so the
            // checksum matches the false size.
            putBigEndian(bytes, 29, crc32(bytes, 12, 17));
            return bytes;
        case ArtDamage::Emptied:
        case ArtDamage::Missing: return {};
    }
    return bytes;
}

DamagedArt::DamagedArt(const fs::path& bundle, const std::map<std::string, ArtDamage>& damaged) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(bundle, ec)) {
        const std::string name = entry.path().filename().string();
        const auto it = damaged.find(name);
        if (it == damaged.end()) {
            // A subfolder is one entry here and is linked whole.
            fs::create_symlink(entry.path(), folder() / name, ec);
            EXPECT_FALSE(ec) << entry.path() << ": " << ec.message();
            continue;
        }
        if (it->second != ArtDamage::Missing) writeFile(folder() / name, damagedPng(readFile(entry.path()), it->second));
    }
    // A folder that cannot be opened gives no entries, and its error shows here.
    EXPECT_FALSE(ec) << bundle << ": " << ec.message();
    // Catches a misspelt name, which would otherwise damage nothing unnoticed.
    for (const auto& [name, damage] : damaged) EXPECT_TRUE(fs::exists(bundle / name)) << "the build has no picture " << name;
}

}  // namespace testsupport
