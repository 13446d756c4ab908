/*
 * Does decimal arithmetic on strings of digits, so no value passes through a binary fraction and
 * gets rounded. parse and plus both end in one form, a coefficient stripped of zeros at both ends
 * with a power of ten beside it, and both refuse what inRange refuses. text and orderKey lean on
 * that form: equal numbers have equal fields and so give equal texts. Zero is the empty
 * coefficient and is set apart before a magnitude is worked out, which would mean nothing without
 * a first digit.
 */
#include "decimal_number.h"

#include <algorithm>
#include <cstdio>

namespace cloud {

namespace {

constexpr std::size_t kMostDigits = 38;
constexpr int kLargestMagnitude = 125;   // below 1e126
constexpr int kSmallestMagnitude = -130;  // 1e-130 and above
// A text this long is no number the database could keep, whatever it holds.
constexpr std::size_t kLongestText = 1024;

constexpr const char* kNotANumber = "The parameter cannot be converted to a numeric value";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compares two coefficients of the same scale (no leading zeros).
int compareDigits(const std::string& a, const std::string& b) {
    // Without leading zeros the longer coefficient is the larger, so 99 is below 100 by length
    // alone; at equal lengths byte order is number order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// Works from the last digit back and turns the result round at the end. The loop goes on while a
// carry is left, so 99 + 1 collects 0, 0, 1 and gives 100.
std::string addDigits(const std::string& a, const std::string& b) {
    std::string sum;
    int carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        const int d = x + y + carry;
        sum.push_back(static_cast<char>('0' + d % 10));
        carry = d / 10;
    }
    std::reverse(sum.begin(), sum.end());
    return sum;
}

// a - b for a >= b.
std::string subtractDigits(const std::string& a, const std::string& b) {
    // The result is as long as a and may start with zeros: 100 - 99 gives 001. plus strips them.
    std::string difference;
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int d = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = d < 0;
        if (borrow) d += 10;
        difference.push_back(static_cast<char>('0' + d));
    }
    std::reverse(difference.begin(), difference.end());
    return difference;
}

}  // namespace

std::optional<DecimalNumber> DecimalNumber::parse(std::string_view text, std::string* problem) {
    *problem = kNotANumber;
    if (text.empty() || text.size() > kLongestText) return std::nullopt;
    DecimalNumber n;
    std::size_t at = 0;
    if (text[at] == '-' || text[at] == '+') n.negative_ = text[at++] == '-';
    std::string digits;
    int fraction = 0;
    bool point = false, anyDigit = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (isDigit(c)) {
            anyDigit = true;
            // A leading zero is not kept, but after the point it still counts as a fraction digit.
            // 0.050 leaves the digits 50 and a fraction of 3, so a scale of -3, and stripping the
            // last zero makes it 5 at -2.
            if (!digits.empty() || c != '0') digits.push_back(c);
            if (point) ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point ends here, while ".5" and "5." both pass.
    if (!anyDigit) return std::nullopt;
    long long exponent = 0;
    if (at < text.size()) {
        if (text[at] != 'e' && text[at] != 'E') return std::nullopt;
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) negativeExponent = text[at++] == '-';
        if (at == text.size()) return std::nullopt;
        for (; at < text.size(); ++at) {
            if (!isDigit(text[at])) return std::nullopt;
            // The cap keeps a long exponent from overflowing. The text's length limits the digits
            // and the fraction to about a thousand, too few to bring a capped exponent back into
            // range.
            exponent = std::min(exponent * 10 + (text[at] - '0'), 1'000'000'000LL);  // far out of range already
        }
        if (negativeExponent) exponent = -exponent;
    }
    // Trailing zeros of the coefficient move into the scale.
    long long scale = exponent - fraction;
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++scale;
    }
    n.digits_ = std::move(digits);
    if (n.digits_.empty()) return DecimalNumber{};  // zero, "-0" and "0e99" alike
    // The range is checked on the wide scale, before it is narrowed to an int. 12.5 has the digits
    // 125 and the scale -1, so its magnitude is 1.
    const long long magnitude = scale + static_cast<long long>(n.digits_.size()) - 1;
    if (magnitude > kLargestMagnitude) {
        *problem = "Number overflow. Attempting to store a number with magnitude larger than supported range";
        return std::nullopt;
    }
    if (magnitude < kSmallestMagnitude) {
        *problem = "Number underflow. Attempting to store a number with magnitude smaller than supported range";
        return std::nullopt;
    }
    n.scale_ = static_cast<int>(scale);
    if (!n.inRange(problem)) return std::nullopt;
    problem->clear();
    return n;
}

// parse has checked the magnitude by the time it calls this, but a sum comes here unchecked: two
// numbers that fit can make one that does not, as 1e38 + 1, which needs 39 digits.
bool DecimalNumber::inRange(std::string* problem) const {
    if (isZero()) return true;
    if (digits_.size() > kMostDigits) {
        *problem = "Attempting to store more than 38 significant digits in a Number";
        return false;
    }
    if (magnitude() > kLargestMagnitude) {
        *problem = "Number overflow. Attempting to store a number with magnitude larger than supported range";
        return false;
    }
    if (magnitude() < kSmallestMagnitude) {
        *problem = "Number underflow. Attempting to store a number with magnitude smaller than supported range";
        return false;
    }
    return true;
}

std::optional<DecimalNumber> DecimalNumber::plus(const DecimalNumber& other, std::string* problem) const {
    if (isZero()) return other;
    if (other.isZero()) return *this;
    // Both coefficients at the smaller scale (the numbers are in range, so this stays short).
    const int scale = std::min(scale_, other.scale_);
    // 12.5 + 0.75 is 125 at -1 and 75 at -2; at the scale -2 they become 1250 and 75, and the sum
    // 1325 reads 13.25. With the ranges kept here, neither text grows past 293 digits.
    const std::string a = digits_ + std::string(static_cast<std::size_t>(scale_ - scale), '0');
    const std::string b = other.digits_ + std::string(static_cast<std::size_t>(other.scale_ - scale), '0');
    DecimalNumber sum;
    if (negative_ == other.negative_) {
        sum.digits_ = addDigits(a, b);
        sum.negative_ = negative_;
    } else {
        // With unlike signs the smaller coefficient is taken from the larger, as subtractDigits
        // requires, and the larger one gives the sign: 5 + -7 is -2. Equal ones return a fresh
        // zero, which carries no sign.
        const int order = compareDigits(a, b);
        if (order == 0) return DecimalNumber{};
        sum.digits_ = order > 0 ? subtractDigits(a, b) : subtractDigits(b, a);
        sum.negative_ = order > 0 ? negative_ : other.negative_;
    }
    sum.scale_ = scale;
    // Zeros at both ends must go before inRange, which counts the digits. 5 + 5 gives 10, kept as
    // 1 with the scale one higher.
    sum.digits_.erase(0, sum.digits_.find_first_not_of('0'));
    while (!sum.digits_.empty() && sum.digits_.back() == '0') {
        sum.digits_.pop_back();
        ++sum.scale_;
    }
    if (!sum.inRange(problem)) return std::nullopt;
    return sum;
}

std::string DecimalNumber::text() const {
    if (isZero()) return "0";
    std::string out = negative_ ? "-" : "";
    if (scale_ >= 0) return out + digits_ + std::string(static_cast<std::size_t>(scale_), '0');
    const std::size_t fraction = static_cast<std::size_t>(-scale_);
    // 125 at -1 has more digits than the fraction takes and splits into 12.5; 5 at -2 has fewer
    // and is padded to 0.05.
    if (digits_.size() > fraction)
        return out + digits_.substr(0, digits_.size() - fraction) + "." + digits_.substr(digits_.size() - fraction);
    return out + "0." + std::string(fraction - digits_.size(), '0') + digits_;
}

std::string DecimalNumber::orderKey() const {
    // Negative numbers, then zero, then positive ones; within a sign by magnitude, then by
    // digits. A negative number's magnitude and digits are complemented (a larger one is less),
    // and it ends in a byte above every digit, so that -1.2 comes after -1.23.
    if (isZero()) return "1";
    char power[16];
    // The added 200 keeps the power positive and three digits wide, so its text sorts as the
    // number does. 12.5 has the power 201 and the key 2201125; -12.5 has 999 - 201 = 798 and the
    // key 0798874~.
    const int biased = magnitude() + 200;  // 70 to 325
    std::snprintf(power, sizeof power, "%03d", negative_ ? 999 - biased : biased);
    std::string key = (negative_ ? "0" : "2") + std::string(power);
    for (char d : digits_) key.push_back(negative_ ? static_cast<char>('9' - (d - '0')) : d);
    if (negative_) key.push_back('~');
    return key;
}

}  // namespace cloud
