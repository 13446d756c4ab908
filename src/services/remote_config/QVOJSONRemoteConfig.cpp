/*
 * Chooses which sections of a JSON document apply to the running version and applies them in
 * order. applyMapping applies "defaults" first, then asks matchingVersionSections for the names
 * that match. That method pads names and version to equal length, sorts by number and tests each
 * name. Later sections overwrite earlier ones, so the order of the returned names decides which
 * value wins.
 */
#include "services/remote_config/QVOJSONRemoteConfig.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/device/device_profile.h"
#include "services/remote_config/json_values.h"

namespace {

std::vector<std::string> components(const std::string& text) { return remote_config::splitText(text, '.'); }

char suffixOf(const std::string& key) {
    return !key.empty() && (key.back() == '+' || key.back() == '-') ? key.back() : '\0';
}

// The key with N components: the suffix moves to the end of the padding.
std::string normalised(const std::string& key, int n) {
    // With n = 3, "1.2+" has two components, so the suffix is taken off, "1.2" becomes "1.2.0" and
    // the result is "1.2.0+". Padding without removing the suffix would give "1.2+.0", where
    // suffixOf finds nothing.
    const int count = static_cast<int>(components(key).size());
    if (count >= n) return key;
    const char suffix = suffixOf(key);
    std::string bare = suffix ? key.substr(0, key.size() - 1) : key;
    std::string padded = QVOJSONRemoteConfig::completeWithZeros(bare, n - count);
    if (suffix) padded += suffix;
    return padded;
}

std::vector<int> numbers(const std::string& form) {
    std::vector<int> out;
    for (const std::string& part : components(form)) out.push_back(remote_config::intValueOfText(part));
    return out;
}

// The sort: at the first index where they differ, the smaller number first.
bool sortsBefore(const std::vector<int>& a, const std::vector<int>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        const int other = i < b.size() ? b[i] : 0;
        if (a[i] != other) return a[i] < other;
    }
    // Equal lists must give false, because std::stable_sort needs a strict ordering.
    return false;
}

// The first differing component decides. For version 1.3.0, "1.2.0+" applies since 2 < 3 and the
// suffix is '+', while "1.2.0-" and "1.2.0" do not. With no difference the section applies
// whatever its suffix.
bool applies(const std::string& form, const std::vector<int>& key, const std::vector<int>& app) {
    for (size_t i = 0; i < key.size(); ++i) {
        const int mine = i < app.size() ? app[i] : 0;
        if (key[i] < mine) return suffixOf(form) == '+';
        if (key[i] > mine) return suffixOf(form) == '-';
    }
    return true;
}

}  // namespace

std::string QVOJSONRemoteConfig::completeWithZeros(const std::string& text, int nTimes) {
    std::string out = text;
    for (int i = 0; i < nTimes; ++i) out += ".0";
    return out;
}

std::vector<std::string> QVOJSONRemoteConfig::matchingVersionSections(const platform::Json& document,
                                                                       const std::string& appVersion) {
    std::vector<std::string> applying;
    if (!document.is_object()) return applying;
    // 2, 3. N: the most components among the version names and the running version.
    int n = static_cast<int>(components(appVersion).size());
    std::vector<std::string> keys;
    for (const auto& [key, value] : document.items()) {
        if (key == "defaults") continue;
        keys.push_back(key);
        n = std::max(n, static_cast<int>(components(key).size()));
    }
    // 4-6. Normalised forms, sorted ascending (equal forms keep the document's order).
    struct Form {
        std::string key;
        std::string form;
        std::vector<int> numbers;
    };
    std::vector<Form> forms;
    for (const std::string& key : keys) {
        std::string form = normalised(key, n);
        // Read before the next line moves the form away.
        std::vector<int> numbersOfForm = numbers(form);
        forms.push_back(Form{key, std::move(form), std::move(numbersOfForm)});
    }
    std::stable_sort(forms.begin(), forms.end(), [](const Form& a, const Form& b) { return sortsBefore(a.numbers, b.numbers); });
    // 7. The walk.
    const std::vector<int> app = numbers(completeWithZeros(appVersion, n - static_cast<int>(components(appVersion).size())));
    for (const Form& form : forms) {
        // The name as written is returned, not the padded form, because applyMapping uses it to
        // look the section up in the document.
        if (applies(form.form, form.numbers, app)) applying.push_back(form.key);
    }
    return applying;
}

std::string QVOJSONRemoteConfig::applicationVersion() const { return platform::DeviceProfile::current().shortVersion; }

void QVOJSONRemoteConfig::applyMapping(const platform::Json& document) {
    // One set serves all sections, so a key counts as missing only if neither "defaults" nor a
    // matching version section has it.
    FoundKeys found;
    if (const auto defaults = document.find("defaults"); defaults != document.end()) {
        applySection(*defaults, found);
    } else {
        platform::logLine("remote config: the document has no \"defaults\" section");
    }
    for (const std::string& key : matchingVersionSections(document, applicationVersion())) applySection(document[key], found);
    reportMissingKeys(found);
}
