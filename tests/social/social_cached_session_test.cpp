// The cached session against a real vantoro-cloud, signed in as the seeded alice: friends, users
// and pictures come from the service and land in the cache database; within 15 s a friend list
// comes from the cache alone; entries older than 3 days are answered and renewed, those older
// than 7 days are dropped and fetched again; every request answers exactly once, also when the
// network fails.
#include "social_fixture.h"

#include <thread>

namespace {

constexpr double kDay = 86400;

QVOFacebookSessionWithCache& cachedSession() { return QVOFacebookSessionWithCache::instance(); }
QVOFacebookCache& cache() { return QVOFacebookCache::instance(); }

// What one request answered, and how often.
struct Answer {
    // Callbacks add to this instead of setting a flag, so a second answer to the same request
    // shows up once the test has let the background work run out.
    int count = 0;
    // No value means that no list was given, as after an error; an empty list is an answer of its
    // own. The names below come out empty in both cases, so tests that care look at this field.
    std::optional<QVOFacebookUserList> users;
    QVOPicture picture;
    QVOError error;
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        if (users)
            for (const auto& u : *users) n.push_back(u->name());
        return n;
    }
};

class SocialCachedSession : public SocialCloudTest {
protected:
    void SetUp() override {
        SocialCloudTest::SetUp();
        ASSERT_TRUE(signIn("alice"));
        ASSERT_EQ(currentUserId(), testsupport::kAliceId);
        // Rows keep their times in whole seconds. Starting on one lets the tests compare stored
        // times with start exactly.
        start = std::floor(clock.now());
        clock.set(start);
    }

    std::shared_ptr<Answer> friends(bool withApp) {
        // The callback holds its own share of the answer, so one that comes after this helper has
        // returned still writes to a live object and is counted.
        auto a = std::make_shared<Answer>();
        cachedSession().requestOrderedUserFriendsWithApp(withApp, [a](std::optional<QVOFacebookUserList> users, const QVOError& e) {
            ++a->count;
            a->users = std::move(users);
            a->error = e;
        });
        // The wait ends at the first answer; whether more follow is for the tests to check later.
        // EXPECT is used because gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(pump([a] { return a->count > 0; }));
        return a;
    }
    std::shared_ptr<Answer> users(const std::vector<std::string>& ids) {
        auto a = std::make_shared<Answer>();
        cachedSession().requestFBUserInformationById(ids, [a](std::optional<QVOFacebookUserList> users, const QVOError& e) {
            ++a->count;
            a->users = std::move(users);
            a->error = e;
        });
        EXPECT_TRUE(pump([a] { return a->count > 0; }));
        return a;
    }
    std::shared_ptr<Answer> picture(const std::string& id) {
        auto a = std::make_shared<Answer>();
        cachedSession().requestUserSquarePictureByFBId(id, [a](QVOPicture p, const std::string&, const QVOError& e) {
            ++a->count;
            a->picture = std::move(p);
            a->error = e;
        });
        EXPECT_TRUE(pump([a] { return a->count > 0; }));
        return a;
    }
    // Lets background refreshes run out: the session's queues and the main run loop.
    void settle() {
        // Forty rounds with 10 ms of sleep give other threads at least 0.4 s to work, and each
        // round runs the main loop so that what they post there is delivered.
        for (int i = 0; i < 40; ++i) {
            loop.runOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Writes a users row as it was `age` seconds ago.
    void cachedUser(const std::string& id, const std::string& name, double age) {
        // The row takes its time from the clock, which is therefore moved back for the write.
        // Afterwards it returns to start, not to where it stood, so an earlier advance is undone:
        // an advance of 16 after each call gives start + 16 both times.
        clock.set(start - age);
        cache().insertUserInDatabaseById(id, name);
        clock.set(start);
    }

    double start = 0;
};

TEST_F(SocialCachedSession, FriendListsComeFromTheServiceThenFromTheCacheForFifteenSeconds) {
    auto first = friends(true);
    ASSERT_FALSE(first->error);
    const auto names = first->names();
    EXPECT_EQ(names.size(), 13u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "by name, in byte order";
    // The friend links are in the database by the time the answer is seen, which is what lets a
    // later request do without the network.
    EXPECT_EQ(cache().getFriendsIdListFromUserById(testsupport::kAliceId, true).size(), 13u);
    EXPECT_EQ(cachedSession().timeWhenCachedLastFriendInformation(true), start);
    // Friends without the app are a separate request with a list of their own: 12 here against the
    // 13 with the app.
    auto without = friends(false);
    EXPECT_EQ(without->names().size(), 12u);
    settle();
    EXPECT_EQ(first->count, 1);
    EXPECT_EQ(without->count, 1);

    // Within 15 s: the cache alone.
    clock.advance(15);
    // The limit is inclusive: at exactly 15 s the list still counts as recent.
    auto second = friends(true);
    EXPECT_EQ(second->names(), names);
    settle();
    // This time moves only when an answer from the service is handled, so finding it unchanged
    // after settling shows that no refresh ran.
    EXPECT_EQ(cachedSession().timeWhenCachedLastFriendInformation(true), start) << "no network answer was handled";
    // After more than 15 s: answered from the cache at once, refreshed behind it.
    clock.advance(1);
    auto third = friends(true);
    EXPECT_EQ(third->names(), names);
    // The refresh ends after the caller has been answered, so its mark, start + 16, has to be
    // waited for.
    EXPECT_TRUE(pump([&] { return cachedSession().timeWhenCachedLastFriendInformation(true) == start + 16; }));
    settle();
    EXPECT_EQ(second->count, 1);
    EXPECT_EQ(third->count, 1);
}

TEST_F(SocialCachedSession, AFailedFirstFetchAnswersTheErrorAndTheNextRequestTriesAgain) {
    // The working address is kept so that it can be put back for the second request.
    const std::string graph = platform::Settings::shared().string("socialGraphURL");
    platform::Settings::shared().setString("socialGraphURL", "http://127.0.0.1:1/graph");  // nobody listens
    auto failed = friends(true);
    EXPECT_FALSE(failed->users);
    ASSERT_TRUE(failed->error);
    // A failure leaves the time at 0. Were it stamped, the next request, made without moving the
    // clock, would fall within the 15 s and be answered from an empty cache.
    EXPECT_EQ(cachedSession().timeWhenCachedLastFriendInformation(true), 0);
    platform::Settings::shared().setString("socialGraphURL", graph);
    auto next = friends(true);
    EXPECT_EQ(next->names().size(), 13u);
    settle();
    EXPECT_EQ(failed->count, 1);
    EXPECT_EQ(next->count, 1);
}

TEST_F(SocialCachedSession, AFormerFriendStaysUntilHisRowIsOlderThanSevenDays) {
    friends(true);
    const std::string former = "100000000000099";
    // The list joins links with users rows, so the former friend needs both: the link here and the
    // row from the next call. The name Aaron sorts before the others, so the front of the list
    // tells whether he is in it.
    cache().insertUserInDatabaseById(testsupport::kAliceId, former, true);
    // Six days is past the renew age but short of the expire age, so the row may still be shown
    // and must survive the refresh.
    cachedUser(former, "Aaron", 6 * kDay);
    clock.advance(16);
    EXPECT_EQ(friends(true)->names().front(), "Aaron");
    settle();
    cachedUser(former, "Aaron", 8 * kDay);
    clock.advance(16);
    EXPECT_EQ(friends(true)->names().front(), "Aaron") << "the list as it was read";
    // The refresh behind the answer drops his row.
    EXPECT_TRUE(pump([&] { return !cache().getUserInDatabaseById(former); }));
    clock.advance(16);
    // With his users row gone the join can no longer produce him.
    EXPECT_NE(friends(true)->names().front(), "Aaron");
}

TEST_F(SocialCachedSession, UsersAreRenewedAfterThreeDaysAndFetchedAgainAfterSeven) {
    auto fresh = users({testsupport::kAnnaId, testsupport::kBenId});
    EXPECT_EQ(fresh->names(), (std::vector<std::string>{"Anna", "Ben"}));
    EXPECT_EQ(cache().getUserInDatabaseById(testsupport::kBenId)->name(), "Ben");

    // Four days lies between the two limits: the stale name is good enough to answer with, and the
    // service's name replaces it afterwards.
    cachedUser(testsupport::kAnnaId, "Old Anna", 4 * kDay);
    auto renewed = users({testsupport::kAnnaId});
    EXPECT_EQ(renewed->names(), std::vector<std::string>{"Old Anna"}) << "answered at once from the cache";
    EXPECT_TRUE(pump([] { return cache().getUserInDatabaseById(testsupport::kAnnaId)->name() == "Anna"; }));
    // The helper put the clock back to start, so the renewed row carries exactly that time.
    EXPECT_EQ(cache().getUserInDatabaseById(testsupport::kAnnaId)->updatedAt, start);

    cachedUser(testsupport::kAnnaId, "Older Anna", 8 * kDay);
    auto refetched = users({testsupport::kAnnaId, testsupport::kBenId});
    // Anna was asked for first but comes second, so callers must not match the answer to their ids
    // by position.
    EXPECT_EQ(refetched->names(), (std::vector<std::string>{"Ben", "Anna"})) << "the cached first, then the fetched";

    auto none = users({});
    // Asking for nobody gives an empty list, not a missing one, and still answers.
    EXPECT_TRUE(none->users && none->users->empty());
    EXPECT_FALSE(none->error);
    settle();
    for (const auto& a : {fresh, renewed, refetched, none}) EXPECT_EQ(a->count, 1);
}

TEST_F(SocialCachedSession, PicturesAreCachedAndAnOldOneIsAnsweredOnceAndReplaced) {
    auto first = picture(testsupport::kAnnaId);
    ASSERT_TRUE(first->picture);
    EXPECT_EQ(first->picture->width, 100);
    EXPECT_EQ(first->picture->height, 100);
    ASSERT_TRUE(cache().getUserImageInDatabaseById(testsupport::kAnnaId));

    // A picture written 4 days ago: answered from the cache, replaced by a download.
    platform::Image blank;
    // The size marks the picture: 2 pixels wide is this one, with 16 bytes for its 4 pixels, and
    // 100 wide is the service's. The width alone then tells which of the two was answered or
    // stored.
    blank.width = blank.height = 2;
    blank.pixels.assign(16, 255);
    clock.set(start - 4 * kDay);
    cache().insertUserImageInDatabaseById(testsupport::kAnnaId, &blank);
    clock.set(start);
    auto old = picture(testsupport::kAnnaId);
    ASSERT_TRUE(old->picture);
    EXPECT_EQ(old->picture->width, 2);
    EXPECT_TRUE(pump([] { return cache().getUserImageInDatabaseById(testsupport::kAnnaId)->width == 100; }));

    // Nobody's picture: no picture and no error, nothing stored.
    auto nobody = picture("100000000000999");
    EXPECT_FALSE(nobody->picture);
    // A missing picture is not a failure, so callers have to check the picture itself and not only
    // the error.
    EXPECT_FALSE(nobody->error);
    EXPECT_FALSE(cache().getUserImageInDatabaseById("100000000000999"));
    settle();
    for (const auto& a : {first, old, nobody}) EXPECT_EQ(a->count, 1);
}

TEST_F(SocialCachedSession, ARequestFromAQueueOfNoQueueAnswersOnTheMainRunLoop) {
    std::shared_ptr<Answer> a = std::make_shared<Answer>();
    // This plain thread runs no loop of its own and has ended before the answer is waited for, so
    // the answer needs another thread to arrive on. The callback copies the shared pointer because
    // it can run after the thread is gone.
    std::thread outsider([&] {
        cachedSession().requestFBUserInformationById({testsupport::kBenId}, [a, this](std::optional<QVOFacebookUserList> u, const QVOError&) {
            EXPECT_TRUE(loop.isCurrentThread());
            a->users = std::move(u);
            ++a->count;
        });
    });
    outsider.join();
    EXPECT_TRUE(pump([a] { return a->count == 1; }));
    EXPECT_EQ(a->names(), std::vector<std::string>{"Ben"});
}

}  // namespace
