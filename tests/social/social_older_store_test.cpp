// The older user store, which nothing in the game calls: users and the signed-in player kept
// through its front's queue, a damaged file made anew, a copy in the documents folder moved to the
// caches, the vacuum threshold, and a reset after which the next start makes the store whole.
#include "social_fixture.h"

#include "social/ZulFacebookPersistanceManager.h"
#include "support/python.h"

namespace {

using OlderStore = SocialTest;

ZulFacebookManagerDatabase& store() { return ZulFacebookManagerDatabase::sharedZulFacebookManagerDatabase(); }

std::string tables(const std::filesystem::path& file) {
    const auto r = testsupport::runPython(
        "import sqlite3, sys\n"
        "for (sql,) in sqlite3.connect(sys.argv[1]).execute(\"SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name\"): print(sql)\n",
        {file.string()});
    return r.output;
}

TEST_F(OlderStore, UsersAndThePlayerAreKeptAndReadBack) {
    platform::Image picture;
    picture.width = picture.height = 3;
    picture.pixels.assign(36, 255);
    auto shared = std::make_shared<const platform::Image>(picture);
    ZulFacebookPersistanceManager& front = ZulFacebookPersistanceManager::getInstance();
    front.setInformationForUser(ZulFacebookUser("5", "Ana", shared));
    front.setInformationForUser(ZulFacebookUser("6", std::nullopt));
    front.setInformationForCurrentUser(ZulFacebookUser("5", "Ana", shared));
    const auto ana = front.getInformationForUserWithId("5");
    ASSERT_TRUE(ana);
    EXPECT_EQ(ana->name, "Ana");
    ASSERT_TRUE(ana->squarePicture);
    EXPECT_EQ(ana->squarePicture->width, 3);
    EXPECT_FALSE(front.getInformationForUserWithId("6")->name);
    EXPECT_FALSE(front.getInformationForUserWithId("7"));
    EXPECT_EQ(front.getCurrentUserInformation()->facebookId, "5");
    front.setInformationForCurrentUser(std::nullopt);
    EXPECT_FALSE(front.getCurrentUserInformation()) << "a player's row without an id is nobody";
    EXPECT_EQ(tables(ZulFacebookManagerDatabase::zulFacebookManagerDatabasePath()),
              "CREATE TABLE facebookAppUsers (facebookId TEXT PRIMARY KEY, facebookName TEXT, facebookSquareImage BLOB)\n"
              "CREATE TABLE specialFacebookAppUsers (specialFacebookId TEXT PRIMARY KEY, facebookId TEXT, facebookName TEXT, "
              "facebookSquareImage BLOB)\n"
              "CREATE TABLE zulFacebookManagerDataBase_info (schema_version INTEGER PRIMARY KEY, last_reset_time INTEGER)\n");
}

TEST_F(OlderStore, AResetKeepsThePlayerAndTheNextStartMakesTheStoreWhole) {
    ASSERT_TRUE(store().setCurrentUserInfoWithId("9", "Me", std::nullopt));
    ASSERT_TRUE(store().setFacebookUserInfoForId("8", "Other", std::nullopt));
    ASSERT_TRUE(store().resetDataBase());
    EXPECT_EQ(store().schemaVersion(), 0);
    ZulFacebookManagerDatabase::resetForTests();  // the next start
    EXPECT_EQ(store().schemaVersion(), 1);
    std::optional<std::string> id, name, image;
    store().getCurrentUserInformationWithRetrievedUserId(id, name, image);
    EXPECT_EQ(id, "9");
    EXPECT_FALSE(store().getFacebookInfoForUserWithId("8", name, image));
    EXPECT_TRUE(store().setFacebookUserInfoForId("8", "Other", std::nullopt));
    EXPECT_FALSE(store().setFacebookUserInfoForId(std::nullopt, "x", std::nullopt));
}

TEST_F(OlderStore, ADamagedFileIsMadeAnewAndAnOldCopyMovesToTheCaches) {
    const auto old = platform::Profile::shared().documents() / ".zulFacebookManager";
    std::filesystem::create_directories(old);
    testsupport::writeFile(old / "zulFacebookManager.sqlite", std::string(4096, 'x'));
    EXPECT_EQ(store().schemaVersion(), 1) << "the damaged file was replaced";
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(ZulFacebookManagerDatabase::zulFacebookManagerDatabasePath()));
}

// Free pages of the store's file, read by Python's sqlite3 (none once it was vacuumed).
int freePages() {
    const auto r = testsupport::runPython(
        "import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute('PRAGMA freelist_count').fetchone()[0])",
        {ZulFacebookManagerDatabase::zulFacebookManagerDatabasePath().string()});
    return r.exitCode == 0 ? std::atoi(r.output.c_str()) : -1;
}

TEST_F(OlderStore, OnlyAFileAboveFourHundredThousandBytesIsVacuumed) {
    // Rows written long, then short: a file of about 300000 bytes with free pages in it.
    ASSERT_TRUE(store().beginTransaction("fill"));
    for (int i = 0; i < 120; ++i) store().setFacebookUserInfoForId(std::to_string(i), std::string(2000, 'n'), std::nullopt);
    for (int i = 0; i < 120; ++i) store().setFacebookUserInfoForId(std::to_string(i), "short", std::nullopt);
    ASSERT_TRUE(store().releaseTransaction("fill"));
    const auto path = ZulFacebookManagerDatabase::zulFacebookManagerDatabasePath();
    ASSERT_LT(store().databaseSize(), ZulFacebookManagerDatabase::kVacuumAboveBytes);
    ASSERT_GT(freePages(), 0);
    // The file made exactly as long as the threshold (the store reads only its own pages), then one byte longer.
    std::filesystem::resize_file(path, 400000);
    EXPECT_TRUE(store().vacuumIfRequired());
    EXPECT_EQ(store().databaseSize(), 400000) << "not vacuumed at 400000 bytes";
    EXPECT_GT(freePages(), 0);
    std::filesystem::resize_file(path, 400001);
    EXPECT_TRUE(store().vacuumIfRequired());
    EXPECT_LT(store().databaseSize(), 400000) << "vacuumed at 400001 bytes";
    EXPECT_EQ(freePages(), 0);
    // The store works on after it.
    EXPECT_TRUE(store().beginTransaction("t"));
    EXPECT_TRUE(store().setFacebookUserInfoForId("x", "x", std::nullopt));
    EXPECT_TRUE(store().rollbackTransaction("t"));
    EXPECT_TRUE(store().releaseTransaction("t"));
    std::optional<std::string> name, image;
    EXPECT_FALSE(store().getFacebookInfoForUserWithId("x", name, image));
    EXPECT_TRUE(store().getFacebookInfoForUserWithId("7", name, image));
    EXPECT_EQ(name, "short");
}

}  // namespace
