// The device tests (Utils) answer from the current device profile.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "base/Utils.h"
#include "platform/device/device_profile.h"
#include "platform/ui/view.h"

namespace {

// Each test makes a device profile current through usa and then compares what the static Utils
// functions answer. The current profile is shared by the whole process, so the fixture remembers
// the one it found and TearDown puts it back, even after a failed assertion. Because usa takes its
// profile by value, a test that edits its own copy must call usa again before its next question.
class UtilsTest : public ::testing::Test {
protected:
    void TearDown() override { platform::DeviceProfile::setCurrent(anterior_); }
    static void usa(platform::DeviceProfile p) { platform::DeviceProfile::setCurrent(p); }

private:
    platform::DeviceProfile anterior_ = platform::DeviceProfile::current();
};

struct Screen {
    platform::DeviceKind kind;
    float largura, altura;
    bool quatroPolegadas, retina, pad;
};

TEST_F(UtilsTest, ScreenQuestionsFollowTheDevice) {
    const Screen casos[] = {
        {platform::DeviceKind::Phone, 320, 480, false, true, false},
        {platform::DeviceKind::Phone4, 320, 568, true, true, false},
        {platform::DeviceKind::Pad, 768, 1024, false, false, true},
    };
    for (const Screen& c : casos) {
        usa(platform::DeviceProfile::make(c.kind));
        // Read after the switch, so a failure names the device under test.
        SCOPED_TRACE(platform::DeviceProfile::current().name);
        EXPECT_EQ(Utils::getScreenWidth(), c.largura);
        EXPECT_EQ(Utils::getScreenHeight(), c.altura);
        EXPECT_EQ(Utils::isFourInchDisplay(), c.quatroPolegadas);
        EXPECT_EQ(Utils::isRetinaDisplay(), c.retina);
        EXPECT_EQ(Utils::isIPad(), c.pad);
    }
}

TEST_F(UtilsTest, APadIsNeverAFourInchPhoneWhateverItsHeight) {
    platform::DeviceProfile p = platform::DeviceProfile::make(platform::DeviceKind::Pad);
    // 568 is the height of the four-inch phone in the table above, so a check on height alone
    // would answer true here.
    p.landscapePoints = {568, 320};
    usa(p);
    EXPECT_FALSE(Utils::isFourInchDisplay());
}

TEST_F(UtilsTest, SystemVersionsCompareNumberByNumber) {
    // Compared as text, "10.0" would come before "9.0" and "6.10" before "6.9". Equal versions are
    // not earlier, and "7.0" is earlier than "7.0.1".
    struct {
        const char* sistema;
        const char* limite;
        bool anterior;
    } casos[] = {
        {"6.1.3", "7.0", true}, {"10.0", "9.0", false}, {"6.1", "6.1", false}, {"5.1.1", "6.0", true},
        {"7.0", "7.0.1", true}, {"7.0.1", "7.0", false}, {"6.10", "6.9", false},
    };
    platform::DeviceProfile p = platform::DeviceProfile::make(platform::DeviceKind::Phone);
    for (const auto& c : casos) {
        p.systemVersion = c.sistema;
        usa(p);
        EXPECT_EQ(Utils::isUsingSystemPreiOSVersion(c.limite), c.anterior) << c.sistema << " < " << c.limite;
    }
    // 6.1 lies between the two limits, so the two shortcuts must disagree.
    p.systemVersion = "6.1";
    usa(p);
    EXPECT_TRUE(Utils::isUsingSystemPreiOS7());
    EXPECT_FALSE(Utils::isUsingSystemPreiOS6());
    EXPECT_EQ(Utils::getSystemVersion(), "6.1");
}

TEST_F(UtilsTest, BlankTextsAndTheBuildVersion) {
    EXPECT_TRUE(Utils::isEmpty(std::nullopt));
    EXPECT_TRUE(Utils::isEmpty(std::string("")));
    EXPECT_TRUE(Utils::isEmpty(std::string(" \t  ")));
    // Line breaks count as content; spaces and tabs do not.
    EXPECT_FALSE(Utils::isEmpty(std::string("\n\n")));
    EXPECT_FALSE(Utils::isEmpty(std::string(" a ")));

    platform::DeviceProfile p = platform::DeviceProfile::make(platform::DeviceKind::Phone);
    p.buildVersion = "   ";
    usa(p);
    EXPECT_EQ(Utils::appVersion(), "unknown");
    p.buildVersion = "1.2.3";
    usa(p);
    EXPECT_EQ(Utils::appVersion(), "1.2.3");
}

TEST_F(UtilsTest, OppositeViewsShowOneOfTwo) {
    auto a = std::make_shared<platform::View>();
    auto b = std::make_shared<platform::View>();
    Utils::showOrHideOpositeView(a.get(), b.get(), true);
    EXPECT_TRUE(a->isHidden());
    EXPECT_FALSE(b->isHidden());
    // The reverse call must change both views, which shows that the function also unhides.
    Utils::showOrHideOpositeView(a.get(), b.get(), false);
    EXPECT_FALSE(a->isHidden());
    EXPECT_TRUE(b->isHidden());
}

}  // namespace
