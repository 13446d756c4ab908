// A rate many holders share is taken fairly however many they are: past the bound, each holder
// that took none of it lately is still served once, and those that hold their share or more are
// refused. The space: bounds of 1, 2, 6 and 100 units x 1 to three times as many holders as
// units (each taking single units until refused) x the first take of one more holder, of a unit,
// of half the bound and of the whole bound. Then through a real vantoro-cloud: more client
// addresses than the cloud registers devices a minute register as fast as they may, and a new
// player at yet another address still registers.
#include <gtest/gtest.h>

#include <string>

#include "cloud_test_support.h"
#include "common/fair_share.h"
#include "raw_http.h"

namespace {

TEST(SharedRate, AHolderThatHoldsNoneIsServedHoweverManyHoldTheRest) {
    int cases = 0;
    for (const double bound : {1.0, 2.0, 6.0, 100.0}) {
        const int most = static_cast<int>(3 * bound) + 2;
        for (int holders = 1; holders <= most; holders += bound > 6 ? 37 : 1) {
            for (const double first : {1.0, bound / 2, bound}) {
                // So slow a rate that nothing comes back while the test runs.
                cloud::SharedRate rate(bound, bound / 1e7);
                for (int h = 0; h < holders; ++h) {
                    const std::string holder = "crowd-" + std::to_string(h);
                    int takes = 0;
                    while (takes < most && rate.takeIfFair(holder, 1)) ++takes;
                    EXPECT_GE(takes, 1) << "holder " << h << " of " << holders << " never served, bound " << bound;
                    // At most its share among those that hold part of it, itself among them (and
                    // its first take, when that share is under one).
                    EXPECT_LE(takes, bound / (h + 1) + 1) << "holder " << h << " of " << holders << ", bound " << bound;
                }
                EXPECT_TRUE(rate.takeIfFair("player", first))
                    << "a new holder's first take of " << first << " beside " << holders << " holders of " << bound;
                ++cases;
            }
        }
    }
    EXPECT_GT(cases, 50);
}

TEST(SharedRate, ManyAddressesRegisteringLeaveANewPlayerHisRegistration) {
    // Two devices a minute for the whole cloud; five addresses register as fast as they may.
    testsupport::CloudProcess cloud({"--registrations-per-minute", "2", "--registrations-per-address", "50"});
    ASSERT_TRUE(cloud.running());
    const auto registers = [&](const std::string& address) {
        const cloudtest::Device device = cloudtest::newDevice();
        platform::HttpRequest request;
        request.url = cloud.url("/registerdevice?uid=" + device.uid + "&key=" + device.key);
        return cloudtest::AddressClient(cloud.port(), address).send(cloudtest::rawRequest(request)).status;
    };
    for (int address = 2; address <= 6; ++address) {
        int registered = 0, answer = 0;
        while (registered < 10 && (answer = registers("127.0.0." + std::to_string(address))) == 200) ++registered;
        EXPECT_EQ(answer, 429) << "127.0.0." << address << " was never refused";
        EXPECT_GE(registered, 1) << "127.0.0." << address << " holding none was refused";
    }
    EXPECT_EQ(registers("127.0.0.9"), 200) << "the new player elsewhere";
    EXPECT_EQ(registers("127.0.0.9"), 429) << "and then he holds his share";
}

}  // namespace
