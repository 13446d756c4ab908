// The social service's Graph requests as the game makes them: its FQL texts exactly as it
// writes them, evaluated for the signed-in user; queries that would read others' friendships,
// every user or the service's own tables refused; square pictures; app requests listed, limited
// and deleted only by their recipient.
#include <gtest/gtest.h>

#include <algorithm>

#include "social_test_support.h"

namespace {

using namespace socialtest;

// The %s is filled by withExclusions, not by printf, and must stand in the text exactly as
// written. The two texts differ only in the is_app_user value, so together they cover all of the
// asker's friends, and the blanks on both sides of %s stay when nothing is put in.
const char* kWithApp =
    "SELECT uid, name FROM user WHERE uid in(SELECT uid2 FROM friend WHERE uid1 = me()) AND is_app_user = 1 %s ORDER BY "
    "name";
const char* kWithoutApp =
    "SELECT uid, name FROM user WHERE uid in(SELECT uid2 FROM friend WHERE uid1 = me()) AND is_app_user = 0 %s ORDER BY "
    "name";

// Swaps the two characters of the first "%s" for the exclusion. A text without the mark would make
// find return npos and replace throw std::out_of_range, so pass only kWithApp or kWithoutApp.
std::string withExclusions(const char* text, const std::string& exclusion) {
    std::string out = text;
    out.replace(out.find("%s"), 2, exclusion);
    return out;
}

// GoogleTest builds a new fixture object for each test, so every test starts a CloudProcess of its
// own and the sign-ins and app requests of one test do not show in the counts of another.
class SocialGraph : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        // The token comes from the whole sign-in: opener, one-time code, exchange. signIn gives an
        // empty text when the exchange is refused, and the fatal check below then keeps the test
        // body from running.
        alice = signIn(cloud, "alice");
        ASSERT_FALSE(alice.empty());
    }

    // The query travels as a GET parameter and so counts towards the length of the request line.
    // That is why the long query has to be posted without this helper.
    Answer fql(const std::string& query, const std::string& token) {
        return graph(cloud, "GET", "fql", {{"q", query}, {"access_token", token}});
    }

    // alice's friends who do (or do not) play, as `social list` tells them, in byte order.
    std::vector<std::pair<std::string, std::string>> friendsOfAlice(bool playing) {
        // The expected answer is worked out from the `social list` command instead of a Graph
        // request, so the FQL answers are compared with a second source. The first listed user is
        // taken to be alice.
        const platform::Json list = socialList(cloud);
        std::vector<std::pair<std::string, std::string>> out;  // name, id
        for (const auto& id : list["users"][0]["friends"])
            for (const auto& u : list["users"])
                if (u["id"] == id && u["isAppUser"] == playing) out.emplace_back(u["name"], u["id"]);
        // Pairs compare by name first and by id for equal names. std::string compares its
        // characters as unsigned bytes, so "B" (0x42) comes before "avery" (0x61), the order that
        // ORDER BY name is expected to give.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Keeps the rows in the order they came, so comparing with friendsOfAlice checks the order as
    // well as the contents. Each uid must be a JSON integer and is turned into decimal text,
    // because `social list` gives ids as text.
    static std::vector<std::pair<std::string, std::string>> rows(const Answer& answer) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& row : answer.json["data"]) {
            EXPECT_TRUE(row["uid"].is_number_integer()) << row;
            out.emplace_back(row["name"], std::to_string(row["uid"].get<std::int64_t>()));
        }
        return out;
    }

    testsupport::CloudProcess cloud;
    std::string alice;
};

TEST_F(SocialGraph, TheGamesFriendQueriesAnswerTheSignedInUsersFriendsInByteOrder) {
    const auto playing = friendsOfAlice(true), notPlaying = friendsOfAlice(false);
    // 13 friends play and 12 do not. These are fatal checks because the test later reads
    // playing[0] and playing[2], which a shorter list would not have.
    ASSERT_EQ(playing.size() + notPlaying.size(), 25u);
    ASSERT_EQ(playing.size(), 13u);

    // No exclusions: the empty text, so two blanks stand before ORDER BY.
    const Answer with = fql(withExclusions(kWithApp, ""), alice);
    ASSERT_EQ(with.status, 200) << with.body;
    EXPECT_EQ(rows(with), playing);
    // A row holds the two columns asked for, uid and name, and nothing more; is_app_user in the
    // WHERE does not bring itself into the answer.
    EXPECT_EQ(with.json["data"][0].size(), 2u);
    EXPECT_EQ(rows(fql(withExclusions(kWithoutApp, ""), alice)), notPlaying);
    // Upper case sorts before lower case: "B" and "Sven" come before "avery" and "chris".
    const auto names = rows(fql(withExclusions(kWithoutApp, ""), alice));
    EXPECT_EQ(names.front().first, "B");
    EXPECT_EQ(names.back().first, "chris");

    // Friends already fresh in the game's cache are left out.
    const std::string exclusion = "AND NOT (uid in (" + playing[0].second + "," + playing[2].second + "))";
    auto rest = playing;
    // The higher index goes first: with index 0 erased first, the entry at 2 would have moved to 1
    // and the wrong friend would be dropped.
    rest.erase(rest.begin() + 2);
    rest.erase(rest.begin());
    EXPECT_EQ(rows(fql(withExclusions(kWithApp, exclusion), alice)), rest);

    // Another player sees his own friends through the same text.
    const std::string ben = signIn(cloud, kBen);
    // The text is the same as alice's; only the token differs, so me() must be resolved from the
    // token.
    const auto bens = rows(fql(withExclusions(kWithApp, ""), ben));
    EXPECT_EQ(bens.size(), 5u);  // Uma does not play
    EXPECT_NE(std::find(bens.begin(), bens.end(), std::pair<std::string, std::string>{"z", "100000000000030"}), bens.end());
}

TEST_F(SocialGraph, AQueryTooLongForAnAddressComesAsThePostsBody) {
    // The game leaves out every friend fresh in its cache: with hundreds, the text passes the
    // 8 KB a request line may have.
    std::string ids = std::string(kAnna) + "," + kBen;
    // Each made-up id has 15 digits and a comma, so 600 of them add 9600 characters, enough to
    // pass 8192 on their own. They name none of alice's friends and so do not change the expected
    // rows.
    for (int i = 0; i < 600; ++i) ids += "," + std::to_string(200000000000000 + i);
    const std::string query = withExclusions(kWithApp, "AND NOT (uid in (" + ids + "))");
    // 414 is HTTP's answer for a request address that is too long.
    EXPECT_EQ(fql(query, alice).status, 414);
    httplib::Client client("127.0.0.1", cloud.port());
    // Only the token stays in the address. The body is the bare query text, neither form-encoded
    // nor wrapped in JSON.
    const auto posted = client.Post(("/graph/fql?access_token=" + alice).c_str(), query, "text/plain; charset=utf-8");
    ASSERT_TRUE(posted);
    ASSERT_EQ(posted->status, 200) << posted->body;
    const platform::Json data = platform::parseJson(posted->body).value()["data"];
    EXPECT_EQ(data.size(), 11u);  // alice's 13 playing friends but Anna and Ben
    // The same body under another content type is refused, so the type decides whether a body is
    // taken as a query.
    EXPECT_EQ(client.Post(("/graph/fql?access_token=" + alice).c_str(), query, "application/json")->status, 400);
}

TEST_F(SocialGraph, UsersByIdAnswerNamesOfAnyoneNamed) {
    // The third id belongs to nobody and is left out of the answer without an error: three ids,
    // two rows. There is no ORDER BY, so the names are sorted before they are compared; the bytes
    // c3 a1 are the UTF-8 form of an accented a.
    const Answer users =
        fql("SELECT uid, name FROM user WHERE uid in (100000000000029,100000000000026,999999999999999)", alice);
    ASSERT_EQ(users.status, 200) << users.body;
    ASSERT_EQ(users.json["data"].size(), 2u);
    std::vector<std::string> names;
    for (const auto& row : users.json["data"]) names.push_back(row["name"]);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Tom\xc3\xa1s", "Zoe"}));

    // Keywords may be lower case. is_app_user comes back as a JSON boolean although a query
    // compares it with 0 or 1, and pic_square is a whole address, not a path.
    const Answer more = fql("select name, is_app_user, pic_square from user where uid = 100000000000005", alice);
    ASSERT_EQ(more.status, 200) << more.body;
    EXPECT_EQ(more.json["data"][0]["name"], "B");
    EXPECT_EQ(more.json["data"][0]["is_app_user"], false);
    EXPECT_EQ(more.json["data"][0]["pic_square"], cloud.url("/graph/100000000000005/picture?type=square"));
    // The link names the server itself, whatever host the request says it went to.
    httplib::Client client("127.0.0.1", cloud.port());
    const auto forged = client.Get("/graph/fql", {{"q", "select pic_square from user where uid = 100000000000005"},
                                                  {"access_token", alice}},
                                   {{"Host", "evil.example"}});
    ASSERT_TRUE(forged && forged->status == 200);
    EXPECT_EQ(platform::parseJson(forged->body).value_or(platform::Json())["data"][0]["pic_square"],
              cloud.url("/graph/100000000000005/picture?type=square"));
    // When no id matches, data is still present as an empty array, so a caller can loop over it
    // without a special case.
    EXPECT_EQ(fql("SELECT uid, name FROM user WHERE uid in (1,2)", alice).json["data"], platform::Json::array());
}

TEST_F(SocialGraph, QueriesOutsideTheAskersReachOrTheLanguageAreRefused) {
    // The code tells the kinds of refusal apart. 601 is for a text outside the language, such as a
    // second statement, a comment, a star or 12345678901234567890, which is above the signed
    // 64-bit limit of 9223372036854775807. 602 is for a column and 603 for a table that is not
    // offered. 604 is for a query that reads well but whose WHERE does not keep it to named ids or
    // the asker's own friends.
    const struct {
        std::string query;
        int code;
    } cases[] = {
        {"SELECT uid2 FROM friend WHERE uid1 = " + std::string(kBen), 604},        // another's friendships
        {"SELECT uid2 FROM friend WHERE uid1 = me() OR uid1 = 100000000000004", 604},
        {"SELECT uid, name FROM user WHERE name = 'alice'", 604},                 // no named users
        {"SELECT uid, name FROM user WHERE uid = 1 OR 1 = 1", 604},
        {"SELECT uid, name FROM user WHERE uid in (SELECT uid2 FROM friend WHERE uid1 = 100000000000004)", 604},
        {"SELECT uid, name FROM user", 604},
        {"SELECT uid FROM social_users WHERE uid = 1", 603},
        {"SELECT uid FROM sqlite_master WHERE uid = 1", 603},
        {"SELECT picture FROM user WHERE uid = 1", 602},
        {"SELECT uid FROM user WHERE uid = 1; DROP TABLE social_users", 601},
        {"SELECT uid FROM user WHERE uid = 1 -- comment", 601},
        {"SELECT uid FROM user WHERE uid = '1') OR ('1' = '1", 601},
        {"SELECT uid FROM user WHERE uid = -1", 601},
        {"SELECT uid FROM user WHERE uid = 0x10", 601},
        {"SELECT uid FROM user WHERE uid = 12345678901234567890", 601},
        {"SELECT uid FROM user WHERE uid = now()", 601},
        {"SELECT * FROM user WHERE uid = 1", 601},
        {"SELECT uid FROM user WHERE uid in (SELECT uid, name FROM user WHERE uid = 1)", 601},
        {"", 601},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // The HTTP status and error type are the same for each case, so the code is what shows
        // that the query was refused for the expected reason.
        const Answer refused = fql(c.query, alice);
        EXPECT_EQ(refused.status, 400) << refused.body;
        EXPECT_EQ(refused.json["error"]["code"], c.code) << refused.body;
        EXPECT_EQ(refused.json["error"]["type"], "OAuthException");
    }
    // A missing q is a parameter error, code 100, while the empty q in the table above is a query
    // that cannot be read, code 601.
    EXPECT_EQ(graph(cloud, "GET", "fql", {{"access_token", alice}}).json["error"]["code"], 100);  // no q
    // The tables are all still there, and a quote in a text is only a text.
    const Answer quoted = fql(R"(SELECT uid FROM user WHERE uid = 100000000000001 AND name != 'x\' OR \'1\'=\'1')", alice);
    EXPECT_EQ(quoted.json["data"].size(), 1u) << quoted.body;
    EXPECT_EQ(socialList(cloud)["users"].size(), 30u);
}

TEST_F(SocialGraph, PicturesAreSquarePngsOfEachUserWithSmoothedEdges) {
    // Pictures are asked for without an access token, and with or without type=square the same
    // kind of answer is expected.
    httplib::Client client("127.0.0.1", cloud.port());
    std::string first;
    for (const char* path : {"/graph/100000000000001/picture?type=square", "/graph/100000000000002/picture"}) {
        SCOPED_TRACE(path);
        const auto picture = client.Get(path);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->status, 200);
        EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
        EXPECT_LT(picture->body.size(), 65536u);
        // On the first pass `first` is empty, so this only shows that the body is not; on the
        // second it shows that two users get different pictures.
        EXPECT_NE(picture->body, first);
        first = picture->body;
        // Read by an independent reader: the chunks' checksums, the header, every row inflated.
        const auto checked = testsupport::runPython(R"PY(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
at, chunks = 8, {}
while at < len(data):
    n, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + n]
    assert zlib.crc32(kind + body) == struct.unpack('>I', data[at + 8 + n:at + 12 + n])[0]
    chunks[kind] = chunks.get(kind, b'') + body
    at += 12 + n
w, h, depth, colour = struct.unpack('>IIBB', chunks[b'IHDR'][:10])
rows = zlib.decompress(chunks[b'IDAT'])
# The shades of the picture: smoothed edges (of the disc, of the letter) give many more than
# its three flat colours.
shades = set()
for y in range(h):
    row = rows[y * (1 + 4 * w):(y + 1) * (1 + 4 * w)]
    assert row[0] == 0
    shades.update(row[1 + 4 * x:5 + 4 * x] for x in range(w))
print(w, h, depth, colour, len(rows) == h * (1 + 4 * w), len(shades) > 20)
)PY", {[&] {
                // This runs while the argument list is being built, so the file is complete before
                // Python opens it. Binary mode keeps the PNG's bytes as they are, and the second
                // pass overwrites the first picture.
                const std::string file = (cloud.dataDir() / "picture.png").string();
                FILE* out = std::fopen(file.c_str(), "wb");
                std::fwrite(picture->body.data(), 1, picture->body.size(), out);
                std::fclose(out);
                return file;
            }()});
        // Colour type 6 is RGBA, so a row is one filter byte and 4 bytes for each pixel: 100 rows
        // of 401 bytes inflate to 40100. A failed assert in the script ends it before the print,
        // and the output then differs from this line.
        EXPECT_EQ(checked.output, "100 100 8 6 True True\n");
    }
    // A well-formed id that names nobody is 404, while a picture type that is not offered or an id
    // that is not a number is 400.
    EXPECT_EQ(client.Get("/graph/999999999999999/picture?type=square")->status, 404);
    EXPECT_EQ(client.Get("/graph/100000000000001/picture?type=large")->status, 400);
    EXPECT_EQ(client.Get("/graph/abc/picture")->status, 400);
}

TEST_F(SocialGraph, AppRequestsAreListedNewestFirstAndDeletedByTheirRecipientOnly) {
    const std::string ben = signIn(cloud, kBen), anna = signIn(cloud, kAnna);
    // Sends a request as Ben through the dialog, with a new ticket each time, and returns the
    // request's id from the link that comes back. at() throws if the link has no request
    // parameter, which fails the test at once.
    const auto send = [&](const std::string& message, const std::string& to) {
        const auto opened = runOpener(dialogUrl(cloud, "apprequests", dialogTicket(cloud, ben), "st",
                                                {{"message", message}, {"to", to}, {"data", "{\"game\":7}"}}));
        return linkParameters(opened.output).at("request");
    };
    // Declarators are initialised from left to right, so "first" is sent before "second", and the
    // newest-first check below relies on it. Alice gets both requests, Anna only the first.
    const std::string first = send("first", std::string(kAlice) + "," + kAnna), second = send("second", kAlice);

    // 100000 is the largest limit accepted; 100001 is refused below along with 0, a text and an
    // empty value.
    const Answer listed = graph(cloud, "GET", "me/apprequests", {{"limit", "100000"}, {"access_token", alice}});
    ASSERT_EQ(listed.status, 200) << listed.body;
    ASSERT_EQ(listed.json["data"].size(), 2u);
    const auto& newest = listed.json["data"][0];
    // A listed id is the request's id, an underscore and the recipient's id, so a request sent to
    // two people has a separate copy for each.
    EXPECT_EQ(newest["id"], second + "_" + kAlice);
    EXPECT_EQ(newest["message"], "second");
    // The game's data comes back as the same text it sent, not as parsed JSON.
    EXPECT_EQ(newest["data"], "{\"game\":7}");
    EXPECT_EQ(newest["from"], (platform::Json{{"id", kBen}, {"name", "Ben"}}));
    EXPECT_EQ(newest["to"], (platform::Json{{"id", kAlice}, {"name", "alice"}}));
    EXPECT_EQ(newest["application"]["id"], kAppId);
    EXPECT_EQ(newest["created_time"].get<std::string>().size(), 24u);
    EXPECT_EQ(graph(cloud, "GET", "me/apprequests", {{"limit", "1"}, {"access_token", alice}}).json["data"].size(), 1u);
    for (const char* limit : {"0", "100001", "x", ""})
        EXPECT_EQ(graph(cloud, "GET", "me/apprequests", {{"limit", limit}, {"access_token", alice}}).status, 400) << limit;

    // Anna may not delete alice's copy; alice may, once; a plain request id deletes one's own.
    EXPECT_EQ(graph(cloud, "DELETE", first + "_" + kAlice, {{"access_token", anna}}).status, 400);
    const Answer deleted = graph(cloud, "DELETE", first + "_" + kAlice, {{"access_token", alice}});
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(deleted.json, (platform::Json{{"success", true}}));
    EXPECT_EQ(graph(cloud, "DELETE", first + "_" + kAlice, {{"access_token", alice}}).status, 400);
    // Without a recipient in the id, the token decides whose copy goes: Anna's is deleted here.
    EXPECT_EQ(graph(cloud, "DELETE", first, {{"access_token", anna}}).status, 200);
    EXPECT_EQ(graph(cloud, "GET", "me/apprequests", {{"access_token", anna}}).json["data"].size(), 0u);
    // Alice had two copies and deleted one, and Anna's deletion of the same request left alice's
    // list alone, so "second" remains.
    EXPECT_EQ(graph(cloud, "GET", "me/apprequests", {{"access_token", alice}}).json["data"].size(), 1u);

    // Ben has sent requests to both, deleted or not.
    const Answer formers = graph(cloud, "GET", "me/apprequestformerrecipients", {{"access_token", ben}});
    // Alice received two requests but appears once, so the recipients are listed without repeats.
    EXPECT_EQ(formers.json["data"], (platform::Json{{{"recipient_id", kAlice}}, {{"recipient_id", kAnna}}}));
}

// The token is good, so each refusal is about the path or the method. Some of the paths do exist
// and are only asked with the wrong method, as with GET on me/dialog_tickets and on
// oauth/access_token.
TEST_F(SocialGraph, UnknownPathsAndMethodsAreGraphErrors) {
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "nothing"}, {"POST", "me"}, {"GET", "me/dialog_tickets"}, {"DELETE", "me"}, {"GET", "oauth/access_token"}}) {
        SCOPED_TRACE(method + " " + path);
        const Answer refused = graph(cloud, method, path, {{"access_token", alice}});
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.json["error"]["code"], 100);
    }
}

}  // namespace
