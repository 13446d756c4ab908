#include "platform/device/settings_checks.h"

#include <algorithm>
#include <vector>

namespace platform::settings_checks {

namespace {

// Follows the parser through the file, keeping the path to the value it is reading, and keeps
// what it met where it stopped.
class PathTracker : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return element(); }
    bool boolean(bool) override { return element(); }
    bool number_integer(number_integer_t) override { return element(); }
    bool number_unsigned(number_unsigned_t) override { return element(); }
    bool number_float(number_float_t, const string_t&) override { return element(); }
    bool string(string_t&) override { return element(); }
    bool binary(binary_t&) override { return element(); }
    bool start_object(std::size_t) override {
        element();
        frames_.push_back({false, {}, 0});
        return true;
    }
    bool key(string_t& name) override {
        frames_.back().key = name;
        return true;
    }
    bool end_object() override {
        frames_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        element();
        frames_.push_back({true, {}, 0});
        return true;
    }
    bool end_array() override {
        frames_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& failure) override {
        position_ = position;
        token_ = token;
        outOfRange_ = failure.id == 406;
        stopped_ = true;
        return false;
    }

    bool stopped() const { return stopped_; }
    bool outOfRange() const { return outOfRange_; }
    std::size_t position() const { return position_; }
    const std::string& token() const { return token_; }
    // The top-level key being read, when the file is an object that got that far.
    std::string setting() const { return !frames_.empty() && !frames_[0].array ? frames_[0].key : std::string(); }
    // Where inside that setting's value: "" for the value itself, else as "list[2].name".
    std::string inside() const {
        std::string where;
        for (size_t i = 1; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            // An outer list has counted the element being read; the innermost one has not yet.
            if (f.array) where += "[" + std::to_string(i + 1 == frames_.size() ? f.count : f.count - 1) + "]";
            else where += (where.empty() ? "" : ".") + f.key;
        }
        return where;
    }

private:
    struct Frame {
        bool array;
        std::string key;
        std::size_t count;
    };
    bool element() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
        return true;
    }

    std::vector<Frame> frames_;
    bool stopped_ = false, outOfRange_ = false;
    std::size_t position_ = 0;
    std::string token_;
};

// "line L, column C" of the byte `offset` of `text`.
std::string placeOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const size_t line = 1 + std::count(before.begin(), before.end(), '\n');
    const size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart);
}

// A number setting and the least value it can take: more than `least`, or `least` itself too
// when `leastMeans` says what that value does.
struct NumberRule {
    const char* key;
    int least;
    const char* leastMeans;
};

// The number settings the game reads. A pause or a time-out of no time or less means nothing;
// banners that refresh every 0 seconds never refresh.
constexpr NumberRule kNumberRules[] = {
    {"cloudResendFirstPauseSeconds", 0, nullptr},
    {"cloudResendLongestPauseSeconds", 0, nullptr},
    {"adRequestTimeoutSeconds", 0, nullptr},
    {"adBannerRefreshSeconds", 0, "never"},
};

// The number under `key`, or nothing when it is absent or no number.
const nlohmann::json* numberAt(const nlohmann::json& settings, const char* key) {
    const auto found = settings.find(key);
    return found != settings.end() && found->is_number() ? &*found : nullptr;
}

}  // namespace

std::string whyNotJson(std::string_view text) {
    PathTracker tracker;
    nlohmann::json::sax_parse(text, &tracker);
    if (!tracker.stopped()) return "it is not JSON";
    const std::string setting = tracker.setting(), inside = tracker.inside();
    const std::string where = inside.empty() ? "" : " (at " + inside + ")";
    if (tracker.outOfRange() && !setting.empty()) {
        // A number of hundreds of digits is told by its first ones.
        const std::string& digits = tracker.token();
        const std::string shown = digits.size() > 32 ? digits.substr(0, 24) + "..." : digits;
        return "\"" + setting + "\" holds the number " + shown + where + ", which is out of range";
    }
    const std::string place = placeOf(text, tracker.position());
    if (setting.empty()) return "it is not JSON (" + place + ")";
    return "\"" + setting + "\" holds something that is not JSON" + where + " (" + place + ")";
}

std::string numberProblem(const nlohmann::json& settings) {
    for (const NumberRule& rule : kNumberRules) {
        const nlohmann::json* value = numberAt(settings, rule.key);
        if (value == nullptr) continue;
        const double number = value->get<double>();
        if (number > rule.least || (rule.leastMeans && number == rule.least)) continue;
        const std::string least = std::to_string(rule.least);
        return "\"" + std::string(rule.key) + "\" must be " +
               (rule.leastMeans ? least + " (" + rule.leastMeans + ") or more" : "more than " + least) + " seconds, not " +
               value->dump();
    }
    const nlohmann::json* first = numberAt(settings, "cloudResendFirstPauseSeconds");
    const nlohmann::json* longest = numberAt(settings, "cloudResendLongestPauseSeconds");
    if (first && longest && longest->get<double>() < first->get<double>())
        return "\"cloudResendLongestPauseSeconds\" (" + longest->dump() + ") must be at least \"cloudResendFirstPauseSeconds\" (" +
               first->dump() + ")";
    return {};
}

}  // namespace platform::settings_checks
