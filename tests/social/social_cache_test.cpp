// The social cache database: its file and schema as the game keeps them (checked by Python's
// sqlite3), rows written twice, the friends list's order and joins, pictures, and the freshness
// states of cached records at the edges of the renew and expire ages.
#include "social_fixture.h"

#include <cmath>

#include "support/python.h"

namespace {

using SocialCache = SocialTest;

// The assign fills 64 bytes, 4 for each of the 16 pixels, with the shade. The loop then sets bytes
// 3, 7, 11 and so on to 255, so only the first three bytes of a pixel carry the shade.
platform::Image square(uint8_t shade) {
    platform::Image image;
    image.width = image.height = 4;
    image.pixels.assign(4 * 4 * 4, shade);
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

// SQLite keeps the text of each CREATE TABLE statement in sqlite_master, so spacing and column
// order are compared here and not just the columns. Sorting by rowid lists the tables in the order
// they were created.
TEST_F(SocialCache, TheFileHoldsTheSchemaStatementsAsTheGameWritesThem) {
    QVOFacebookCache& cache = QVOFacebookCache::instance();
    EXPECT_EQ(cache.schemaVersion(), 1);
    const auto file = platform::Profile::shared().caches() / ".qvofbdb" / "qvofbdb.sqlite";
    ASSERT_EQ(QVOFacebookCache::databasePath(), file);
    const auto r = testsupport::runPython(
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "for (sql,) in db.execute(\"SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid\"): print(sql)\n"
        "print(db.execute('SELECT schema_version, last_reset_time FROM database_info').fetchall())\n",
        {file.string()});
    // Python's connect makes an empty database where the path has none, so a wrong path first
    // shows in the second query, whose missing table ends the script with a traceback in the
    // output.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output,
              "CREATE TABLE users (facebookId TEXT PRIMARY KEY,facebookName TEXT, created_at TEXT, updated_at TEXT)\n"
              "CREATE TABLE users_picture (facebookId TEXT PRIMARY KEY,facebookSquareImage BLOB, created_at TEXT, updated_at TEXT)\n"
              "CREATE TABLE users_friends (fId1 TEXT,fId2 TEXT,is_app_user INTEGER,created_at TEXT, updated_at TEXT, PRIMARY KEY (fId1, fId2))\n"
              "CREATE TABLE database_info (schema_version INTEGER PRIMARY KEY,last_reset_time INTEGER)\n"
              "[(1, 0)]\n");
}

// The second write of a row replaces its name, its flag and both of its times.
TEST_F(SocialCache, RowsWrittenTwiceStayOneWithTheTimesOfTheLastWrite) {
    QVOFacebookCache& cache = QVOFacebookCache::instance();
    // The clock may stand at a fraction of a second while the rows hold whole ones, hence the
    // floor below: a clock at 1000.7 gives 1100 after the advance.
    const double first = clock.now();
    cache.insertUserInDatabaseById("7", "Ana");
    cache.insertUserInDatabaseById("1", "7", true);
    clock.advance(100);
    cache.insertUserInDatabaseById("7", "Ana Maria");
    cache.insertUserInDatabaseById("1", "7", false);
    auto user = cache.getUserInDatabaseById("7");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name(), "Ana Maria");
    // The creation time moves too, so it tells when the row was last written, not when the user
    // was first seen.
    EXPECT_EQ(user->createdAt, std::floor(first + 100));
    EXPECT_EQ(user->updatedAt, std::floor(first + 100));
    EXPECT_EQ(cache.getFriendsIdListFromUserById("1"), std::vector<std::string>{"7"});
    // The second write turned the link's app flag off, so asking for app users finds nobody, while
    // asking without a filter or for the others finds 7.
    EXPECT_TRUE(cache.getFriendsIdListFromUserById("1", true).empty());
    EXPECT_EQ(cache.getFriendsIdListFromUserById("1", false), std::vector<std::string>{"7"});
    // Links and users have separate deletes: this one takes the pair 1 and 7, the next one the
    // users row of 7.
    cache.deleteUserFromDatabaseByUserId("1", "7");
    EXPECT_TRUE(cache.getFriendsIdListFromUserById("1").empty());
    cache.deleteUserFromDatabaseById("7");
    EXPECT_FALSE(cache.getUserInDatabaseById("7"));
    EXPECT_FALSE(cache.getUserInDatabaseById("missing"));
}

TEST_F(SocialCache, FriendsListsSortByBytesAndLeaveOutFriendsWithoutAUserRow) {
    QVOFacebookCache& cache = QVOFacebookCache::instance();
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{{"2", "bob"}, {"3", "Zed"}, {"4", "Ana"}}) {
        cache.insertUserInDatabaseById(id, name);
        cache.insertUserInDatabaseById("1", id, true);
    }
    // Friend 5 has nothing to join with, so no nameless entry may appear in the ordered list.
    cache.insertUserInDatabaseById("1", "5", true);  // a link without a users row
    cache.insertUserInDatabaseById("6", "Other");
    cache.insertUserInDatabaseById("1", "6", false);
    std::vector<std::string> names;
    for (const auto& f : cache.getOrderedFriendsListByUserId("1", true)) names.push_back(f->name());
    // Bytes decide the order: A is 65, Z is 90 and b is 98. A sort that ignored case would put bob
    // before Zed. User 6 is missing because that link is not flagged as an app user.
    EXPECT_EQ(names, (std::vector<std::string>{"Ana", "Zed", "bob"}));
    EXPECT_EQ(cache.getOrderedFriendsListByUserId("1", false).size(), 1u);
    EXPECT_TRUE(cache.getOrderedFriendsListByUserId("nobody", true).empty());
}

TEST_F(SocialCache, PicturesAreKeptAsPngAndAMissingPictureWritesNothing) {
    QVOFacebookCache& cache = QVOFacebookCache::instance();
    const platform::Image red = square(200);
    cache.insertUserImageInDatabaseById("9", &red);
    // Neither a null pointer nor an image without pixels may clear what is stored: the read below
    // must still give the first picture.
    cache.insertUserImageInDatabaseById("9", static_cast<const platform::Image*>(nullptr));
    platform::Image empty;
    cache.insertUserImageInDatabaseById("9", &empty);
    auto picture = cache.getUserImageInDatabaseById("9");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 4);
    EXPECT_EQ(picture->pixels, red.pixels);
    // A second reader looks at the raw blob, because a round trip through the cache alone would
    // pass with whatever format it wrote. The query has no WHERE and so relies on 9 being the only
    // row.
    const auto r = testsupport::runPython(
        "import sqlite3, sys\n"
        "blob = sqlite3.connect(sys.argv[1]).execute('SELECT facebookSquareImage FROM users_picture').fetchone()[0]\n"
        "print(blob[:8] == b'\\x89PNG\\r\\n\\x1a\\n')\n",
        {QVOFacebookCache::databasePath().string()});
    EXPECT_EQ(r.output, "True\n");
    cache.deleteUserImageFromDatabaseById("9");
    EXPECT_FALSE(cache.getUserImageInDatabaseById("9"));
}

TEST_F(SocialCache, PictureDataThatIsNoSmallPngGivesNoPicture) {
    EXPECT_FALSE(QVOFBCache::getImageForData(""));
    EXPECT_FALSE(QVOFBCache::getImageForData("not a picture at all, but long enough"));
    std::string huge = platform::encodePng(square(1));
    // The width of a PNG is a big-endian number in bytes 16 to 19, so 4 becomes 0x7f7f0004, over
    // two billion. Taking the header at its word would mean allocating gigabytes before any pixel
    // is read.
    huge[16] = huge[17] = 0x7f;  // a header claiming a picture of millions of pixels a side
    EXPECT_FALSE(QVOFBCache::getImageForData(huge));
    std::string cut = platform::encodePng(square(1));
    // Half the bytes still begin like a PNG, but the closing chunk is gone.
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(QVOFBCache::getImageForData(cut));
    // The same square left whole decodes, so the refusals above come from the damage and not from
    // the picture.
    EXPECT_TRUE(QVOFBCache::getImageForData(platform::encodePng(square(1))));
}

TEST_F(SocialCache, FreshnessFollowsTheRenewAndExpireAgesStrictly) {
    constexpr double kExpire = 604800, kRenew = 259200;
    const double now = std::floor(clock.now());
    // The clock is put on a whole second so that the ages below are measured from a known instant,
    // which matters for cases one second apart.
    clock.set(now);
    // State 1 lasts up to and including 259200 s, state 3 runs from 259201 to 604800 s, and state
    // 2 begins at 604801 s. A record without a date also counts as 2, which is why the age is
    // optional: 0 already means written just now.
    struct Case {
        std::optional<double> age;
        int state;
    } cases[] = {{0, 1}, {kRenew, 1}, {kRenew + 1, 3}, {kExpire, 3}, {kExpire + 1, 2}, {std::nullopt, 2}};
    for (const Case& c : cases) {
        QVOFacebookUserCached user("1", "a", std::nullopt, c.age ? std::optional<double>(now - *c.age) : std::nullopt);
        EXPECT_EQ(cacheStateOf(&user, kExpire, kRenew), c.state) << (c.age ? *c.age : -1);
    }
    EXPECT_EQ(cacheStateOf(nullptr, kExpire, kRenew), 0);
    // Times count seconds from the start of 2001 in UTC, so 0 is a real date. Text that cannot be
    // parsed therefore has to give no value instead of 0.
    EXPECT_EQ(QVOFBCache::getISO8601StringFromDate(0), "2001-01-01T00:00:00Z");
    EXPECT_EQ(QVOFBCache::getTimeFromISO8601String("2001-01-01T00:01:00Z"), 60.0);
    EXPECT_FALSE(QVOFBCache::getTimeFromISO8601String("yesterday"));
}

}  // namespace
