/*
 * Answers small questions about the device, the system version and the build by reading the
 * current device profile. The version thresholds go through one text comparison, which walks both
 * strings in step and treats each run of digits as a number. Nothing is cached here, so an answer
 * follows whatever the profile holds when it is asked.
 */
#include "base/Utils.h"

#include <cstddef>

#include "platform/device/device_profile.h"
#include "platform/ui/view.h"

namespace {
const platform::DeviceProfile& aparelho() { return platform::DeviceProfile::current(); }
// Plain range test: unlike std::isdigit it is well defined for a negative char and ignores the
// locale.
bool ehDigito(char c) { return c >= '0' && c <= '9'; }
}  // namespace

float Utils::getScreenHeight() { return aparelho().screenBounds().height; }
float Utils::getScreenWidth() { return aparelho().screenBounds().width; }

bool Utils::isFourInchDisplay() {
    const platform::DeviceProfile& d = aparelho();
    // 568 has an exact float form, so equality works here. It is compared with the height, so
    // bounds reported with the long side as width would not match.
    return d.idiom == platform::DeviceIdiom::Phone && d.screenBounds().height == 568.0f;
}

bool Utils::isRetinaDisplay() { return aparelho().scale == 2.0f; }
bool Utils::isIPad() { return aparelho().idiom == platform::DeviceIdiom::Pad; }

int Utils::comparaVersoes(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (ehDigito(a[i]) && ehDigito(b[j])) {
            // Compare the two runs of digits by value: skip leading zeros, then the longer run
            // is larger, then the first differing digit decides.
            size_t fimA = i, fimB = j;
            while (fimA < a.size() && ehDigito(a[fimA])) ++fimA;
            while (fimB < b.size() && ehDigito(b[fimB])) ++fimB;
            // Stripping stops one digit before the end of the run, so "0" and "000" both leave a
            // single "0" and compare equal.
            size_t ia = i, ib = j;
            while (ia + 1 < fimA && a[ia] == '0') ++ia;
            while (ib + 1 < fimB && b[ib] == '0') ++ib;
            // With leading zeros gone, more digits means a larger number: "10" against "9" is 2
            // digits against 1, giving 1. No conversion to int, so a long run cannot overflow.
            if (fimA - ia != fimB - ib) return fimA - ia < fimB - ib ? -1 : 1;
            for (; ia < fimA; ++ia, ++ib)
                if (a[ia] != b[ib]) return a[ia] < b[ib] ? -1 : 1;
            // Equal values can have runs of different length ("01" and "1"), so each index jumps
            // to the end of its own run.
            i = fimA;
            j = fimB;
            continue;
        }
        // Compared as unsigned bytes, so the order of non-ASCII characters does not depend on
        // whether char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // Everything shared was equal, so the text with something left is the larger: "7.0" against
    // "7" gives 1.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool Utils::isUsingSystemPreiOSVersion(const std::string& version) {
    // Strictly lower: a system at exactly `version` compares 0 and is not "pre".
    return comparaVersoes(getSystemVersion(), version) < 0;
}
bool Utils::isUsingSystemPreiOS7() { return isUsingSystemPreiOSVersion("7.0"); }
bool Utils::isUsingSystemPreiOS6() { return isUsingSystemPreiOSVersion("6.0"); }
std::string Utils::getSystemVersion() { return aparelho().systemVersion; }

std::string Utils::appVersion() {
    const std::string& versao = aparelho().buildVersion;
    return isEmpty(versao) ? "unknown" : versao;
}

bool Utils::isEmpty(const std::optional<std::string>& texto) {
    if (!texto) return true;
    // An empty string also gives npos here. A line break counts as text.
    return texto->find_first_not_of(" \t") == std::string::npos;
}

void Utils::showOrHideOpositeView(platform::View* view, platform::View* opositeView,
                                  bool withConditionToHideReferenceView) {
    if (view) view->setHidden(withConditionToHideReferenceView);
    // The opposite of what the reference view shows now (a missing one reads as shown).
    const bool referenciaEscondida = view != nullptr && view->isHidden();
    // Uses the state read back from `view`, so with no reference view the opposite one is hidden
    // whatever the flag says.
    if (opositeView) opositeView->setHidden(!referenciaEscondida);
}
