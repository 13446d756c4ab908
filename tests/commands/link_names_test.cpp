// A game link's name is judged by one rule wherever it is met: `vantoro open` (the game's check of
// a link, before a start) and vantoro-cloud's short-link service (a POST of the link to shorten).
// The property is checked over code points generated from the rule's own tables: every general
// category it takes for showing nothing, every code point blank by design, white space and the
// default-ignorable code points, each alone, doubled, and after a visible letter.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/GameLink.h"
#include "platform/core/utf8.h"
#include "platform/data/json.h"
#include "platform/net/http_client.h"
#include "support/cloud_process.h"
#include "support/python.h"
#include "support/temp_dir.h"

namespace linknames {

std::string program() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

std::string utf8Of(char32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

std::string percentEncoded(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The code points each entry of the rule's tables stands for: of every category, the first, the
// last and three between; every code point blank by design; a spread of the white space and the
// default-ignorable ones. Surrogates have no UTF-8 form, so their category is met through the
// overlong and surrogate bytes the UTF-8 reader refuses (tested with the reader).
std::vector<std::pair<std::string, char32_t>> codePointsOfTheRule() {
    std::vector<std::pair<std::string, char32_t>> picked;
    for (int category : platform::invisibleCategories()) {
        if (category == U_SURROGATE) continue;
        std::vector<char32_t> all;
        for (char32_t c = 0; c <= 0x10FFFF; ++c)
            if (u_charType(static_cast<UChar32>(c)) == category) all.push_back(c);
        EXPECT_FALSE(all.empty()) << "category " << category;
        if (all.empty()) continue;
        std::set<char32_t> chosen;
        for (size_t k = 0; k < 5; ++k) chosen.insert(all[k * (all.size() - 1) / 4]);
        for (char32_t c : chosen) picked.emplace_back("category " + std::to_string(category), c);
    }
    for (char32_t c : platform::blankByDesign()) picked.emplace_back("blank by design", c);
    std::vector<char32_t> white, ignorable;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const auto u = static_cast<UChar32>(c);
        if (u_isUWhiteSpace(u)) white.push_back(c);
        if (u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) ignorable.push_back(c);
    }
    for (size_t k = 0; k < white.size(); k += 3) picked.emplace_back("white space", white[k]);
    for (size_t k = 0; k < 5; ++k) picked.emplace_back("default ignorable", ignorable[k * (ignorable.size() - 1) / 4]);
    return picked;
}

int shorteningStatus(const testsupport::CloudProcess& cloud, const std::string& link) {
    platform::HttpRequest request;
    request.url = cloud.url("/");
    request.method = "POST";
    request.headers.set("Content-Type", "application/json");
    request.body = platform::Json{{"url", link}}.dump();
    return platform::HttpClient::shared().perform(request).status;
}

// Every code point the rule takes for showing nothing, alone or doubled, makes a name that shows
// nothing (or a refused one, for the controls and separators among them): the game's check and
// the cloud refuse it alike, and `vantoro open` says why, once for each entry of the tables,
// before any game starts. After a visible letter each such code point leaves a name both take
// (or both refuse).
TEST(LinkNames, TheGameAndTheCloudJudgeANameByOneRule) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    testsupport::TempDir profile;
    std::set<std::string> openedFor;
    const auto picked = codePointsOfTheRule();
    ASSERT_GT(picked.size(), 30u);
    for (const auto& [entry, code] : picked) {
        const std::string one = utf8Of(code);
        ASSERT_FALSE(platform::isVisibleCodePoint(code)) << entry << " U+" << std::hex << static_cast<unsigned>(code);
        for (const std::string& name : {one, one + one, "x" + one}) {
            SCOPED_TRACE(entry + ": " + percentEncoded(name));
            const std::string link = "vantoro://newgame?id=77&name=" + percentEncoded(name);
            const GameLinkReading read = readGameLink(link);
            const int status = shorteningStatus(cloud, link);
            EXPECT_EQ(status, read.link ? 201 : 400) << "the cloud and the game judge alike";
            if (name[0] != 'x') {
                EXPECT_FALSE(read.link) << "a name of nothing visible is taken";
                continue;
            }
            const bool refusedClass = platform::judgeName(one) == platform::NameVerdict::Refused;
            EXPECT_EQ(static_cast<bool>(read.link), !refusedClass);
        }
        // `vantoro open`, once for every entry of the tables (no game starts: the link is refused).
        if (!openedFor.insert(entry).second) continue;
        const std::string link = "vantoro://newgame?id=77&name=" + percentEncoded(one);
        const auto r = testsupport::runCommand({program(), "--data-dir", profile.path().string(), "open", link});
        EXPECT_EQ(r.exitCode, 1) << entry << ": " << r.output;
        const GameLinkReading read = readGameLink(link);
        ASSERT_FALSE(read.link);
        EXPECT_NE(r.output.find("vantoro open: the game takes no such link: " + gameLinkFaultReason(read.fault)), std::string::npos)
            << entry << ": " << r.output;
    }
    EXPECT_EQ(openedFor.size(), platform::invisibleCategories().size() - 1 + 3) << "every entry met through open";
}

// The name's length is part of the one rule: 64 bytes are taken, 65 refused, by both.
TEST(LinkNames, TheLengthOfANameIsJudgedAlike) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    for (const size_t bytes : {size_t{1}, platform::kLongestName - 1, platform::kLongestName, platform::kLongestName + 1}) {
        // One-byte letters, and two-byte ones (the bound counts bytes, not characters).
        std::string twoByteLetters;
        for (size_t k = 0; k < (bytes + 1) / 2; ++k) twoByteLetters += "\xC3\xAB";
        for (const std::string& name : {std::string(bytes, 'n'), twoByteLetters}) {
            SCOPED_TRACE(name.size());
            const std::string link = "vantoro://newgame?id=77&name=" + percentEncoded(name);
            const bool taken = name.size() <= platform::kLongestName;
            EXPECT_EQ(static_cast<bool>(readGameLink(link).link), taken);
            EXPECT_EQ(shorteningStatus(cloud, link), taken ? 201 : 400);
        }
    }
}

}  // namespace linknames
