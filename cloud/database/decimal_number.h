// The cloud database's numbers: exact decimals of at most 38 significant digits, of magnitude
// 1e-130 to under 1e126 (or zero), as the service keeps them. Read from the protocol's text
// ("-12.50", "1e2", ".5"), written back in one canonical form: plain digits, no exponent, no
// leading or trailing zeros, no "-0" ("-12.5", "100", "0.5"). Sums are exact.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace cloud {

class DecimalNumber {
public:
    // The number `text` stands for, or nothing with the service's words for why in `problem`.
    static std::optional<DecimalNumber> parse(std::string_view text, std::string* problem);

    // The exact sum, or nothing (and why) when it is not a number the database keeps.
    std::optional<DecimalNumber> plus(const DecimalNumber& other, std::string* problem) const;

    std::string text() const;
    // A text whose byte order is the numbers' order (for ordering range keys).
    std::string orderKey() const;

    bool isZero() const { return digits_.empty(); }

private:
    // Checks the digits' count and the magnitude; false (and why) when out of the database's range.
    bool inRange(std::string* problem) const;
    // The power of ten of the first digit: 2 for 123, -1 for 0.5.
    int magnitude() const { return scale_ + static_cast<int>(digits_.size()) - 1; }

    bool negative_ = false;
    std::string digits_;  // the coefficient without leading or trailing zeros; empty for zero
    int scale_ = 0;       // the value is digits_ times ten to this
};

}  // namespace cloud
