// The cloud database's numbers: read in every form the protocol allows, written in one, refused
// past 38 digits and the magnitudes kept; sums exact; order keys in the numbers' order.
#include "database/decimal_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using cloud::DecimalNumber;

// A refusal becomes text with its reason, so one string comparison covers both the value and the
// error.
std::string canonical(const std::string& text) {
    std::string problem;
    const auto n = DecimalNumber::parse(text, &problem);
    return n ? n->text() : "refused: " + problem;
}

// Adds only if both texts parse; a failed parse and a refused sum both come out as "refused: " and
// the reason.
std::string sum(const std::string& a, const std::string& b) {
    std::string problem;
    const auto x = DecimalNumber::parse(a, &problem), y = DecimalNumber::parse(b, &problem);
    const auto s = x && y ? x->plus(*y, &problem) : std::nullopt;
    return s ? s->text() : "refused: " + problem;
}

TEST(DecimalNumber, ReadsEveryFormAndWritesOne) {
    const std::pair<const char*, const char*> casos[] = {
        {"1.50", "1.5"},   {"-0", "0"},         {"0.000", "0"},      {"1e2", "100"},       {"1E+2", "100"},
        {"-1.23e-2", "-0.0123"}, {".5", "0.5"}, {"5.", "5"},         {"+7", "7"},          {"007.10", "7.1"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(canonical(texto), esperado) << texto;
    // Numbers are written out in full, with no exponent, even at both ends of the range.
    EXPECT_EQ(canonical("1e125"), "1" + std::string(125, '0'));
    EXPECT_EQ(canonical("1e-130"), "0." + std::string(129, '0') + "1");
    for (const char* errado : {"", "-", ".", "e5", "1e", "1.2.3", "0x10", "1 ", " 1", "NaN", "Infinity", "1e+-2"})
        EXPECT_EQ(canonical(errado), "refused: The parameter cannot be converted to a numeric value") << errado;
    EXPECT_EQ(canonical("123456789012345678901234567890123456789"),
              "refused: Attempting to store more than 38 significant digits in a Number");
    // Only the start of the message is compared: "refused: Number overflow." is 25 characters, and
    // the underflow text 26.
    EXPECT_EQ(canonical("1e126").substr(0, 25), "refused: Number overflow.");
    // The exponent is too large for a 32-bit integer, yet it must still be reported as overflow
    // and not as text that is no number.
    EXPECT_EQ(canonical("-1e99999999999").substr(0, 25), "refused: Number overflow.");
    EXPECT_EQ(canonical("1e-131").substr(0, 26), "refused: Number underflow.");
    EXPECT_EQ(canonical("0e999999"), "0") << "zero has no magnitude";
}

TEST(DecimalNumber, AddsExactly) {
    EXPECT_EQ(sum("0.1", "0.2"), "0.3");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a sum made in floating point
    // would show here.
    EXPECT_EQ(sum("9007199254740993", "1.0"), "9007199254740994");
    EXPECT_EQ(sum("-5", "5"), "0");
    EXPECT_EQ(sum("-5.5", "2.25"), "-3.25");
    EXPECT_EQ(sum("2.25", "-5.5"), "-3.25");
    // The result has 39 digits but just one significant one, so it is allowed. The next sum needs
    // 41 significant digits, from 10^20 down to 10^-20, and is refused.
    EXPECT_EQ(sum("99999999999999999999999999999999999999", "1"), "100000000000000000000000000000000000000");
    EXPECT_EQ(sum("1e20", "1e-20"), "refused: Attempting to store more than 38 significant digits in a Number");
    EXPECT_EQ(sum("9.9e125", "1e125").substr(0, 25), "refused: Number overflow.");
    // Both operands are in range, but their difference, 1e-131, is too small to keep.
    EXPECT_EQ(sum("1.5e-130", "-1.4e-130").substr(0, 26), "refused: Number underflow.");
}

TEST(DecimalNumber, OrderKeysSortAsTheNumbers) {
    // Among negatives the longer number may come first: -1.23 is below -1.2, the reverse of the
    // positive pair.
    const std::vector<std::string> ordem = {"-1e125", "-100", "-1.23", "-1.2", "-1", "-0.5", "-1e-130", "0",
                                            "1e-130", "0.5",    "1",   "1.2",   "1.23", "100", "9.99e125"};
    std::vector<std::string> chaves;
    std::string problem;
    for (const auto& n : ordem) chaves.push_back(DecimalNumber::parse(n, &problem)->orderKey());
    // Comparing neighbours is enough: "less than" carries along the list, so each key is below all
    // those after it.
    for (size_t i = 1; i < chaves.size(); ++i) EXPECT_LT(chaves[i - 1], chaves[i]) << ordem[i - 1] << " < " << ordem[i];
}

}  // namespace
