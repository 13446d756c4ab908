// Rewarded videos against a real vantoro-cloud: a video watched to the end rewards the listeners
// once, one closed early or tapped through rewards nothing; the preference list decides what is
// available and shown; absent networks only log; the events tracked on the way.
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "platform/ads/ad_screen.h"
#include "services/ads/AdsControllerRewardedVideo.h"
#include "services/ads/AdsControllerRewardedVideoAppLovin.h"
#include "support/link_opener.h"

namespace {

struct Player : AdsControllerRewardedVideoDelegate {
    int rewards = 0;
    void watchedFullVideo() override { ++rewards; }
};

class RewardedVideo : public AdsFixture {
protected:
    AdsControllerRewardedVideo& videos() { return AdsControllerRewardedVideo::instance(); }
    platform::AdScreen* video() {
        return window->subviews().empty() ? nullptr : dynamic_cast<platform::AdScreen*>(window->subviews().back().get());
    }
    // Until AppLovin's load has answered with a video (its "loaded" flag alone stays up after a
    // show until the next answer).
    void loaded() {
        ASSERT_TRUE(pumpUntil([&] {
            auto* applovin = dynamic_cast<AdsControllerRewardedVideoAppLovin*>(videos().rewardedVideosDictionary["applovin"].get());
            return applovin && !applovin->isLoadingVideo() && videos().isVideoAvailable();
        }));
    }
};

TEST_F(RewardedVideo, WatchedToTheEndItRewardsOnceAndClosedEarlyNothing) {
    Player player;
    videos().addRewardedVideoDelegate(&player);
    videos().setValues(platform::Json{{"rewarded_video_provider_list", {"applovin"}}}, "video");
    videos().initVideoProviders();
    videos().loadOneVideo();
    loaded();

    ASSERT_TRUE(videos().showOneVideoOnTopOfController(nullptr));
    ASSERT_NE(video(), nullptr);
    advance(14.9);
    EXPECT_EQ(player.rewards, 0);
    advance(0.2);
    EXPECT_EQ(player.rewards, 1);
    video()->close();
    advance(30);
    EXPECT_EQ(player.rewards, 1) << "once";

    // The next video (loaded when the last one closed), closed half-way.
    loaded();
    ASSERT_TRUE(videos().showOneVideoOnTopOfController(nullptr));
    advance(7.5);
    video()->close();
    EXPECT_EQ(player.rewards, 1);

    // Tapped through: its link opens, no reward, and the close counts as a click.
    testsupport::LinkOpener opener;
    loaded();
    ASSERT_TRUE(videos().showOneVideoOnTopOfController(nullptr));
    video()->click();
    ASSERT_TRUE(opener.waitForLinks(1));
    EXPECT_EQ(player.rewards, 1);
    videos().removeRewardedVideoDelegate(&player);
    loaded();  // the next one
    EXPECT_EQ(trackedAdEvents(),
              (std::vector<std::string>{"Ad Video r al -", "Ad Video rs al -", "Ad Video i al -", "Ad Video v al -",
                                        "Ad Video d al -", "Ad Video r al -", "Ad Video rs al -", "Ad Video i al -",
                                        "Ad Video d al -", "Ad Video r al -", "Ad Video rs al -", "Ad Video i al -",
                                        "Ad Video c al -", "Ad Video r al -", "Ad Video rs al -"}));
}

TEST_F(RewardedVideo, ThePreferenceListDecidesWhatIsAvailable) {
    EXPECT_FALSE(videos().isVideoAvailable()) << "no list";
    EXPECT_FALSE(videos().showOneVideoOnTopOfController(nullptr));
    videos().setProvidersPreferenceList(std::vector<std::string>{"vungle"});
    videos().initVideoProviders();
    EXPECT_TRUE(log.contains("Could not find the vungle manager"));
    videos().initAdColonyWithAppId("app", "zone");
    EXPECT_TRUE(log.contains("Could not find the ad colony manager"));
    videos().loadOneVideo();
    EXPECT_FALSE(videos().isVideoAvailable());

    videos().initAppLovin();  // made, but not in the list
    videos().loadOneVideo();
    ASSERT_TRUE(pumpUntil([&] { return videos().rewardedVideosDictionary["applovin"]->isVideoAvailable(); }));
    EXPECT_FALSE(videos().isVideoAvailable());
    videos().setValues(platform::Json{{"rewarded_video_provider_list", "applovin"}}, "video");  // not a list
    EXPECT_EQ(videos().providersPreferenceList(), std::vector<std::string>{"vungle"});
    videos().setProvidersPreferenceList(std::vector<std::string>{"vungle", "applovin"});
    EXPECT_TRUE(videos().isVideoAvailable());

    // No video loaded: the show fails and asks for one.
    cloud.command({"ads-provider", "applovin", "--fill-rate", "0"});
    AdsControllerRewardedVideoProtocol* applovin = videos().rewardedVideosDictionary["applovin"].get();
    ASSERT_TRUE(videos().showOneVideoOnTopOfController(nullptr));
    ASSERT_NE(video(), nullptr);
    video()->close();  // loads the next: none comes
    ASSERT_TRUE(pumpUntil([&] { return !applovin->isVideoAvailable(); }));
    EXPECT_FALSE(videos().showOneVideoOnTopOfController(nullptr));
}

}  // namespace
