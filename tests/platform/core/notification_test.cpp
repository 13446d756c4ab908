// Named notifications: observers by name and sender, removal, and removal while posting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/notification_center.h"

using namespace platform;

TEST(NotificationCenter, DeliversByNameAndSenderInObserverOrder) {
    NotificationCenter center;
    std::vector<std::string> seen;
    // The two integers only lend their addresses as senders; their values are not used.
    int shopA = 0, shopB = 0;
    center.addObserver("PressedUseItOfShopViewController", [&](const Notification& n) {
        // The cast throws unless the stored type is exactly std::string, so the posts below wrap
        // their literals.
        seen.push_back("any:" + std::any_cast<std::string>(n.userInfo.at("item")));
    });
    // The last argument limits this observer to posts from shopA; the one above, without it, hears
    // both shops.
    center.addObserver("PressedUseItOfShopViewController", [&](const Notification&) { seen.push_back("fromA"); }, &shopA);
    center.addObserver("Other", [&](const Notification&) { seen.push_back("other"); });

    center.post(Notification{"PressedUseItOfShopViewController", &shopB, {{"item", std::string("fish")}}});
    center.post(Notification{"PressedUseItOfShopViewController", &shopA, {{"item", std::string("stars")}}});
    // The shopB post reaches only the first observer; the shopA post reaches both, in the order
    // they were added.
    EXPECT_EQ(seen, (std::vector<std::string>{"any:fish", "any:stars", "fromA"}));
}

TEST(NotificationCenter, ObserverRemovedDuringPostIsNotCalled) {
    NotificationCenter center;
    int second = 0;
    NotificationCenter::Token secondToken = 0;
    // Captured by reference, because the second observer's token is known only after the next
    // line.
    center.addObserver("n", [&](const Notification&) { center.removeObserver(secondToken); });
    secondToken = center.addObserver("n", [&](const Notification&) { ++second; });
    center.post("n");
    // The second post removes the same token again, which must do no harm.
    center.post("n");
    EXPECT_EQ(second, 0);
}
