/*
 * Keeps the settings as one JSON object behind a mutex and answers typed lookups from it. The
 * built-in file and a player's file both go through loadFile, which checks a merged copy and puts
 * it in place only when the whole of it passes. Lookups return copies, and give the caller's
 * fallback for a missing key or a value of an unsuitable kind.
 */
#include "platform/device/settings.h"

#include <nlohmann/json.hpp>

#include "platform/core/bundle.h"
#include "platform/core/log.h"
#include "platform/device/settings_checks.h"
#include "platform/storage/atomic_file.h"

namespace platform {

struct Settings::Values {
    nlohmann::json object = nlohmann::json::object();
};

Settings::Settings() : values_(std::make_unique<Values>()) {}
// Defaulted here, where Values is complete, because unique_ptr needs the full type to delete it.
Settings::~Settings() = default;

Settings& Settings::shared() {
    // Made once even if several threads ask first, and never deleted, so it outlives static
    // destruction. If the built-in file fails to load, the object stays empty and lookups give
    // their fallbacks.
    static Settings* settings = [] {
        auto* made = new Settings();
        made->loadBuiltIn();
        return made;
    }();
    return *settings;
}

bool Settings::loadBuiltIn() {
    auto file = Bundle::main().pathForResource("settings", "json");
    if (!file) {
        logLine("settings: settings.json is not in the bundle");
        return false;
    }
    return loadFile(*file);
}

namespace {
// What a setting holds, as its value's kind is named in messages.
const char* kindOf(const nlohmann::json& value) {
    if (value.is_string()) return "text";
    if (value.is_boolean()) return "true or false";
    // Whole and fractional numbers are one kind, so 2.5 may replace 10.
    if (value.is_number()) return "a number";
    if (value.is_object()) return "an object";
    if (value.is_array()) return "a list";
    return "null";
}
}  // namespace

bool Settings::loadFile(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](const std::string& why) {
        logf("settings: %s", why.c_str());
        if (error) *error = why;
        return false;
    };
    auto text = readWholeFile(file);
    if (!text) return fail("cannot read " + file.string());
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return fail(file.string() + ": " + settings_checks::whyNotJson(*text));
    if (!doc.is_object()) return fail(file.string() + " is not a JSON object");
    // Held from the comparison to the final assignment, so a setString in between cannot be lost;
    // reading and parsing come before it, so lookups do not wait for the disk.
    std::lock_guard lock(mutex_);
    // A value of another kind than the one it replaces would be read as missing, and the game
    // would run on its fallback without a word: the whole file is refused instead.
    for (const auto& [key, value] : doc.items()) {
        auto held = values_->object.find(key);
        if (held != values_->object.end() && std::string(kindOf(*held)) != kindOf(value))
            return fail(file.string() + ": \"" + key + "\" must be " + kindOf(*held) + ", not " + kindOf(value));
    }
    // So would a number that means nothing (a pause of no time), taken with the held values.
    nlohmann::json taken = values_->object;
    // Merges top-level keys only: an object given for a held key replaces the old one whole.
    for (auto& [key, value] : doc.items()) taken[key] = std::move(value);
    // Checking the merged values catches a file that names only a longest resend pause of 5 while
    // the held first pause is 10.
    if (const std::string problem = settings_checks::numberProblem(taken); !problem.empty())
        return fail(file.string() + ": " + problem);
    values_->object = std::move(taken);
    return true;
}

// Skips loadFile's checks: text set over a number makes number() return its fallback.
void Settings::setString(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    values_->object[key] = value;
}

bool Settings::contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_->object.contains(key);
}

std::string Settings::string(const std::string& key, const std::string& fallback) const {
    std::lock_guard lock(mutex_);
    auto found = values_->object.find(key);
    if (found == values_->object.end() || !found->is_string()) return fallback;
    return found->get<std::string>();
}

double Settings::number(const std::string& key, double fallback) const {
    std::lock_guard lock(mutex_);
    auto found = values_->object.find(key);
    if (found == values_->object.end() || !found->is_number()) return fallback;
    return found->get<double>();
}

// Text such as "true" is not converted and gives the fallback.
bool Settings::flag(const std::string& key, bool fallback) const {
    std::lock_guard lock(mutex_);
    auto found = values_->object.find(key);
    if (found == values_->object.end()) return fallback;
    if (found->is_boolean()) return found->get<bool>();
    if (found->is_number()) return found->get<double>() != 0;
    return fallback;
}

std::vector<std::string> Settings::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const auto& entry : values_->object.items()) result.push_back(entry.key());
    return result;
}

}  // namespace platform
