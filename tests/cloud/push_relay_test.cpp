// vantoro-cloud's short links and push relay, spoken to over HTTP as the game and a browser
// speak to them: a game link shortened once and kept, the short link redirecting to it whatever
// query a messenger added to it, other links refused; push requests put on their queue (signed, as the game puts them) reaching the
// long-poll of each of the recipient's device tokens, acknowledged by the next poll, kept while
// nobody takes them (also across a restart of the cloud, and when the wait they were handed to
// had hung up) and handed to a player's first token;
// a token's pushes only for the device it belongs to, whatever others wait for or write in the
// player table; the pushes kept bounded and dropped when old, one sender's flood never pushing
// out what others sent, no number of strangers pushing out a match partner's pushes, and those
// kept for players without a device bounded in all.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/database_client.h"
#include "platform/cloud/queue_client.h"
#include "platform/data/json.h"
#include "platform/net/http_client.h"
#include "raw_http.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

using V = platform::CloudAttributeValue;

const char* kPushQueue = "/000000000000/vodirov_ovav_azedodazuzuzu_dede";
const std::string kTokenA(64, 'a');
const std::string kTokenB = std::string(63, 'b') + "1";
constexpr int kMostKeptWithoutToken = 20;  // the relay's bound for a player without a token

platform::HttpResponse pede(const std::string& method, const std::string& url, const std::string& body = "",
                            const std::string& contentType = "", const std::string& token = "") {
    platform::HttpRequest r;
    r.method = method;
    r.url = url;
    r.body = body;
    if (!contentType.empty()) r.headers.set("Content-Type", contentType);
    if (!token.empty()) r.headers.set("X-Device-Token", token);
    return platform::HttpClient::shared().perform(r);
}

std::string encurta(const testsupport::CloudProcess& cloud, const std::string& link) {
    const auto r = pede("POST", cloud.url("/"), platform::writeJson(platform::Json{{"url", link}}), "application/json");
    EXPECT_EQ(r.status, 201) << r.body;
    return r.headers.value("Location");
}

TEST(ShortLinks, AGameLinkIsShortenedOnceAndTheShortLinkLeadsBackToIt) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    const std::string link = "vantoro://newgame?id=b1234&name=Ana%20B%C3%A9";
    const std::string curto = encurta(cloud, link);
    ASSERT_TRUE(curto.starts_with(cloud.url("/s/"))) << curto;
    EXPECT_EQ(encurta(cloud, link), curto) << "the same link keeps its short link";
    EXPECT_NE(encurta(cloud, "vantoro://newgame?id=b99&name=Z"), curto);
    const auto volta = pede("GET", curto);
    EXPECT_EQ(volta.status, 302);
    EXPECT_EQ(volta.headers.value("Location"), link);
    EXPECT_EQ(pede("GET", cloud.url("/s/nothing1")).status, 404);

    cloud.stop();
    ASSERT_TRUE(cloud.start());  // the pairs are kept in the store
    const std::string depois = encurta(cloud, link);
    EXPECT_EQ(depois.substr(depois.rfind('/')), curto.substr(curto.rfind('/')));
    EXPECT_EQ(pede("GET", depois).headers.value("Location"), link);
}

TEST(ShortLinks, OnlyGameLinksAreShortened) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    for (const std::string corpo : {R"({"url": "https://example.org/phish"})", R"J({"url": "javascript:alert(1)"})J",
                                    R"({"url": 5})", R"(["vantoro://x"])", "not json",
                                    R"({"url": "vantoro://newgame?id=1&name=a b"})"}) {
        const auto r = pede("POST", cloud.url("/"), corpo, "application/json");
        EXPECT_EQ(r.status, 400) << corpo;
        EXPECT_FALSE(r.headers.contains("Location")) << corpo;
    }
    const std::string longo = "vantoro://newgame?id=1&name=" + std::string(3000, 'x');
    EXPECT_EQ(pede("POST", cloud.url("/"), platform::Json{{"url", longo}}.dump(), "application/json").status, 400);
}

// Only a game link is shortened, and only when its name is one a player can read, as the game
// reads it: valid UTF-8 without control characters, line or paragraph separators or direction
// overrides and isolates, with something visible.
TEST(ShortLinks, OnlyGameLinksWhoseNameAPlayerCanReadAreShortened) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    const std::pair<const char*, std::string> recusados[] = {
        {"a sign-in's answer", "vantoro://authorize?code=abc&state=xyz"},
        {"another game address", "vantoro://oldgame?id=1&name=Ann"},
        {"no name", "vantoro://newgame?id=1"},
        {"no id", "vantoro://newgame?name=Ann"},
        {"two names", "vantoro://newgame?id=1&name=Ann&name=Bo"},
        {"a surrogate", "vantoro://newgame?id=1&name=%ED%A0%80evil"},
        {"an overlong form", "vantoro://newgame?id=1&name=%C0%AFx"},
        {"a C0 control", "vantoro://newgame?id=1&name=a%01b"},
        {"a C1 control", "vantoro://newgame?id=1&name=evil%C2%9B"},
        {"NEL", "vantoro://newgame?id=1&name=a%C2%85b"},
        {"a leading NEL", "vantoro://newgame?id=1&name=%C2%85Ann"},
        {"a line feed", "vantoro://newgame?id=1&name=Ann%0ABo"},
        {"a trailing carriage return", "vantoro://newgame?id=1&name=Ann%0D"},
        {"a line separator", "vantoro://newgame?id=1&name=Ann%E2%80%A8Bo"},
        {"a leading line separator", "vantoro://newgame?id=1&name=%E2%80%A8Ann"},
        {"a trailing line separator", "vantoro://newgame?id=1&name=Ann%E2%80%A8"},
        {"only a line separator", "vantoro://newgame?id=1&name=%E2%80%A8"},
        {"a paragraph separator", "vantoro://newgame?id=1&name=Ann%E2%80%A9Bo"},
        {"a leading paragraph separator", "vantoro://newgame?id=1&name=%E2%80%A9Ann"},
        {"a trailing paragraph separator", "vantoro://newgame?id=1&name=Ann%E2%80%A9"},
        {"only a paragraph separator", "vantoro://newgame?id=1&name=%E2%80%A9"},
        {"a direction override", "vantoro://newgame?id=1&name=%E2%80%AEevil"},
        {"a direction isolate", "vantoro://newgame?id=1&name=%E2%81%A6evil"},
        {"only a zero-width space", "vantoro://newgame?id=1&name=%E2%80%8B"},
        {"only NBSP and spaces", "vantoro://newgame?id=1&name=%C2%A0%20"},
        {"the issue's link", "vantoro://newgame?id=1&name=%ED%A0%80%E2%80%AEevil%C2%9B"},
    };
    for (const auto& [caso, link] : recusados) {
        const auto r = pede("POST", cloud.url("/"), platform::writeJson(platform::Json{{"url", link}}), "application/json");
        EXPECT_EQ(r.status, 400) << caso << ": " << r.body;
        EXPECT_FALSE(r.headers.contains("Location")) << caso;
    }
    for (const std::string link : {"vantoro://newgame?id=1&name=Zo%C3%AB", "Vantoro://newgame/?name=%E5%B0%8F%E6%98%8E&id=x",
                                   "vantoro://newgame?id=1&name=%E2%80%8Bx"})
        EXPECT_TRUE(encurta(cloud, link).starts_with(cloud.url("/s/"))) << link;
}

// What mail programs, messengers and social feeds add to a link they pass on (their click and
// campaign ids), and queries no site knows: each, raw or percent-encoded, alone or with others.
std::vector<std::string> addedQueries() {
    const char* const added[] = {"fbclid", "gclid", "dclid", "gbraid", "wbraid", "msclkid", "yclid", "twclid", "ttclid",
                                 "li_fat_id", "igshid", "si", "utm_source", "utm_medium", "utm_campaign", "utm_term",
                                 "utm_content", "utm_id", "mc_cid", "mc_eid", "_hsenc", "_hsmi", "mkt_tok", "ref",
                                 "ref_src", "s", "trk", "fb_action_ids", "fb_source", "__s", "_openstat"};
    const char* const values[] = {"IwAR0abc-_X9", "", "a%20b%2Fc%3Fd%3De%26f%E2%9C%93", "a/b:c@d?e=f", "a+b~c!d*e'f(g)h,i;j"};
    std::vector<std::string> queries;
    size_t next = 0;
    for (const char* name : added) {
        queries.push_back(std::string(name) + "=" + values[next++ % std::size(values)]);
        queries.push_back(std::string(name) + "=" + values[next++ % std::size(values)]);
    }
    for (const char* other :
         {"fbclid=IwAR0abc&utm_source=mail&utm_medium=email&utm_campaign=spring", "utm_source=mail&utm_source=chat",
          "ref", "x", "=", "&&", "a=1&&b=2&", "Bogus=1", "id=666&name=Mallory", "url=https%3A%2F%2Fexample.org%2F",
          "next=https://example.org/?a=b", "%E2%9C%93=%E2%9C%93", "%F0%9F%8F%81", "q=%zz%", "%00=%0A", "k=%C3%28",
          "a[b]=c"})
        queries.emplace_back(other);
    queries.push_back("utm_content=" + std::string(1000, 'p'));
    return queries;
}

// A short link is followed, as a browser follows a redirect, whatever was added after its code on
// its way to the player: every short link the service gives (of each kind of game link it
// shortens) x {as it is, with a slash after the code} x {no query, an empty one, every query
// above} leads to that link's game link, unchanged, asked with a GET, and with a HEAD (a link
// preview's) without a query, an empty one and a messenger's. (A fragment never leaves the
// browser: `vantoro open` and the link screen's paste take one, app/shell_window_test.cpp.)
TEST(ShortLinks, AShortLinkLeadsToItsGameLinkWhateverQueryWasAddedToIt) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    std::vector<std::string> queries = addedQueries();
    queries.insert(queries.begin(), {"", "?"});  // none, an empty one
    for (size_t i = 2; i < queries.size(); ++i) queries[i] = "?" + queries[i];
    for (const std::string link : {"vantoro://newgame?id=b1234&name=Ana%20B%C3%A9", "Vantoro://newgame/?name=%E5%B0%8F%E6%98%8E&id=x",
                                   "vantoro://newgame?id=100000000000001&name=Ana", "vantoro://newgame?id=1&name=%E2%80%8Bx"}) {
        const std::string curto = encurta(cloud, link);
        ASSERT_TRUE(curto.starts_with(cloud.url("/s/"))) << curto;
        const std::string caminho = curto.substr(cloud.url().size());
        for (const char* slash : {"", "/"})
            for (size_t i = 0; i < queries.size(); ++i)
                for (const std::string metodo : {"GET", "HEAD"}) {
                    if (metodo == "HEAD" && i > 2) continue;
                    const std::string alvo = metodo + " " + caminho + slash + queries[i];
                    SCOPED_TRACE(alvo);
                    const auto answer = cloudtest::rawExchange(
                        cloud.port(), alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
                    ASSERT_TRUE(answer);
                    EXPECT_EQ(answer->status, 302) << answer->head << answer->body;
                    EXPECT_NE(answer->head.find("\r\nLocation: " + link + "\r\n"), std::string::npos) << answer->head;
                }
    }
}

class Relay : public ::testing::Test {
protected:
    explicit Relay(std::vector<std::string> options = {}) : cloud(std::move(options)) {}
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        credenciais = cloudtest::issueCredentials(cloud);
        reconecta();
    }
    void reconecta() {
        sqs = std::make_unique<platform::CloudQueueClient>("us-east-1", credenciais);
        db = std::make_unique<platform::CloudDatabaseClient>(cloud.url("/"), "us-east-1", credenciais);
    }
    void tokens(const std::string& userId, const std::vector<std::string>& dts) {
        db->updateItem("ravivev_uzuru_zuri", {V::string(userId), V::string("M" + userId)},
                       {{"dts", {V::stringSet(dts), "ADD"}}});
    }
    void pushPara(const std::string& userId, const std::string& tipo) {
        sqs->sendMessage(cloud.url(kPushQueue),
                         platform::writeJson(platform::Json{{"fu", userId}, {"sn", "Ana"}, {"fn", "Bia"}, {"mt", tipo}}));
    }
    // One poll of a token by the device of these credentials: the pushes it got.
    platform::Json espera(const std::string& token, long long after, int segundos = 5) {
        const auto r = cloudtest::waitForPushes(cloud, token, after, segundos, credenciais);
        EXPECT_EQ(r.status, 200) << r.body;
        return cloudtest::pushesOf(r);
    }
    platform::Json guardados() { return *platform::parseJson(cloud.command({"pushes"}), "pushes"); }
    // Waits until the relay has taken every push request off the queue (a generous deadline).
    bool filaVazia() {
        return testsupport::waitUntil([&] { return cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}) == "[]\n"; });
    }

    testsupport::CloudProcess cloud;
    platform::CloudCredentials credenciais;
    std::unique_ptr<platform::CloudQueueClient> sqs;
    std::unique_ptr<platform::CloudDatabaseClient> db;
};

TEST_F(Relay, APushReachesEachDeviceOfTheRecipientAndAnAcknowledgedOneIsGone) {
    tokens("200", {kTokenA, kTokenB});
    // A poll that is waiting when the push is put gets it, before its wait runs out (a poll that
    // ran out answers empty).
    auto poll = std::async(std::launch::async, [&] { return espera(kTokenA, 0, 20); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pushPara("200", "challenge");
    const platform::Json recebidos = poll.get();
    ASSERT_EQ(recebidos.size(), 1u);
    const platform::Json& payload = recebidos[0]["payload"];
    EXPECT_EQ(payload["aps"]["alert"], "Ana raced. It's your turn!");
    EXPECT_EQ(payload["userInfo"]["dt"], "multiplayer");
    EXPECT_EQ(payload["userInfo"]["mt"], "challenge");
    EXPECT_EQ(cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}), "[]\n") << "taken off the queue";

    // Until acknowledged it is given again; the other device has its own copy.
    const long long id = recebidos[0]["id"];
    EXPECT_EQ(espera(kTokenA, 0, 0).size(), 1u);
    EXPECT_EQ(espera(kTokenB, 0, 0).size(), 1u);
    EXPECT_TRUE(espera(kTokenA, id, 0).empty());
    EXPECT_TRUE(espera(kTokenA, 0, 0).empty()) << "acknowledged: dropped";
    EXPECT_EQ(guardados().size(), 1u) << "the other device has not taken its copy";
}

TEST_F(Relay, PushesForAGameThatIsNotRunningWaitForItsNextStart) {
    tokens("200", {kTokenA});
    pushPara("200", "nudge");
    pushPara("300", "newuser");  // a player without a device yet
    testsupport::waitUntil([&] { return guardados().size() >= 2; });
    ASSERT_EQ(guardados().size(), 2u);
    cloud.stop();
    ASSERT_TRUE(cloud.start());
    reconecta();
    auto nudge = espera(kTokenA, 0, 0);
    ASSERT_EQ(nudge.size(), 1u);
    EXPECT_EQ(nudge[0]["payload"]["aps"]["alert"], "Ana is waiting for your race in Vantoro.");
    // The player's first device gets what was kept for him.
    tokens("300", {kTokenB});
    auto novo = espera(kTokenB, 0, 0);
    ASSERT_EQ(novo.size(), 1u);
    EXPECT_EQ(novo[0]["payload"]["userInfo"]["mt"], "newuser");
}

TEST_F(Relay, APushHandedToAWaitWhoseGameHungUpStaysForTheNextWaitAndStart) {
    tokens("200", {kTokenA});
    // A wait of a game that hangs up, and one of a game that stays.
    {
        cloudtest::RawConnection hungUp(cloud.port());
        ASSERT_TRUE(hungUp.send(cloudtest::rawRequest(cloudtest::pushWait(cloud, kTokenA, 0, 20, credenciais))));
        EXPECT_FALSE(hungUp.answer(1)) << "held";
    }
    auto stays = std::async(std::launch::async, [&] { return espera(kTokenA, 0, 20); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pushPara("200", "challenge");
    EXPECT_EQ(stays.get().size(), 1u) << "the game that stays has it";
    EXPECT_EQ(espera(kTokenA, 0, 0).size(), 1u) << "kept for the next wait until acknowledged";
    cloud.stop();
    ASSERT_TRUE(cloud.start());
    reconecta();
    EXPECT_EQ(espera(kTokenA, 0, 0).size(), 1u) << "and for the next start";
}

// `vantoro-cloud push --token T --promo FILE`: a promotion for one device, as its user
// information with "dt" = "promo", handed to a waiting poll; bad tokens and files are refused.
TEST_F(Relay, APromotionGoesToOneDevice) {
    const std::filesystem::path file = cloud.dataDir() / "promo.json";
    testsupport::writeFile(file, R"({"url": "https://games.example/x", "sp": true, "msg": "A new game", "dt": "other"})");
    auto poll = std::async(std::launch::async, [&] { return espera(kTokenA, 0, 20); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cloud.command({"push", "--token", kTokenA, "--promo", file.string()});
    const platform::Json got = poll.get();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["payload"]["aps"]["alert"], "A new game");
    EXPECT_EQ(got[0]["payload"]["userInfo"],
              (platform::Json{{"dt", "promo"}, {"url", "https://games.example/x"}, {"sp", true}, {"msg", "A new game"}}));
    EXPECT_TRUE(espera(kTokenB, 0, 0).empty());
    const std::filesystem::path list = cloud.dataDir() / "list.json";
    testsupport::writeFile(list, "[1]");
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--token", "ABC", "--promo", file.string()},
          std::vector<std::string>{"--token", kTokenA, "--promo", list.string()},
          std::vector<std::string>{"--token", kTokenA, "--promo", (cloud.dataDir() / "none").string()},
          std::vector<std::string>{"--token", kTokenA}}) {
        std::vector<std::string> argv = {testsupport::CloudProcess::program().string(), "push"};
        argv.insert(argv.end(), words.begin(), words.end());
        argv.insert(argv.end(), {"--data-dir", cloud.dataDir().string()});
        EXPECT_NE(testsupport::runCommand(argv).exitCode, 0) << words[1];
    }
}

TEST_F(Relay, BadPollsAndBadRequestsAreRefused) {
    EXPECT_EQ(pede("GET", cloud.url("/push/v1/wait"), "", "", "ABC").status, 400);
    EXPECT_EQ(pede("GET", cloud.url("/push/v1/wait")).status, 400);
    EXPECT_EQ(pede("GET", cloud.url("/push/v1/wait?after=-1"), "", "", kTokenA).status, 400);
    EXPECT_EQ(pede("GET", cloud.url("/push/v1/wait?wait=999"), "", "", kTokenA).status, 400);
    // Not push requests: dropped from the queue, nothing kept.
    sqs->sendMessage(cloud.url(kPushQueue), "hello");
    sqs->sendMessage(cloud.url(kPushQueue), R"({"fu": "", "mt": "nudge"})");
    testsupport::waitUntil([&] { return cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}) == "[]\n"; });
    EXPECT_EQ(cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}), "[]\n");
    EXPECT_TRUE(guardados().empty());
}

// Another device of the same cloud, with credentials of its own.
struct OtherDevice {
    explicit OtherDevice(const testsupport::CloudProcess& cloud)
        : credenciais(cloudtest::issueCredentials(cloud)),
          db(cloud.url("/"), "us-east-1", credenciais) {}
    platform::CloudCredentials credenciais;
    platform::CloudDatabaseClient db;
};

TEST_F(Relay, AWaitMustComeFromTheDeviceItsTokenBelongsTo) {
    tokens("200", {kTokenA});  // the token is this device's from its registration on
    pushPara("200", "challenge");
    testsupport::waitUntil([&] { return !guardados().empty(); });
    ASSERT_EQ(guardados().size(), 1u);

    const auto outro = cloudtest::issueCredentials(cloud);
    platform::CloudCredentials trocada = credenciais;
    trocada.secretKey[0] = trocada.secretKey[0] == 'A' ? 'B' : 'A';
    const struct {
        const char* nome;
        std::optional<platform::CloudCredentials> credenciais;
        const char* motivo;
    } casos[] = {
        {"unsigned", std::nullopt, "signature"},
        {"signed by another device", outro, "token"},
        {"signed with a wrong secret", trocada, "signature"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (const long long after : {0LL, 1LL << 40}) {
            const auto r = cloudtest::waitForPushes(cloud, kTokenA, after, 0, caso.credenciais);
            EXPECT_EQ(r.status, 403) << r.body;
            EXPECT_EQ(platform::parseJson(r.body).value_or(platform::Json()).value("reason", ""), caso.motivo) << r.body;
            EXPECT_TRUE(cloudtest::pushesOf(r).empty());
        }
    }
    EXPECT_EQ(guardados().size(), 1u) << "nothing was taken or acknowledged";
    EXPECT_EQ(espera(kTokenA, 0, 0).size(), 1u) << "the token's own device gets its push";
    // A token first waited for by another device is that device's.
    EXPECT_EQ(cloudtest::waitForPushes(cloud, kTokenB, 0, 0, outro).status, 200);
    EXPECT_EQ(cloudtest::waitForPushes(cloud, kTokenB, 0, 0, credenciais).status, 403);
}

TEST_F(Relay, WritesOfAnotherDeviceInThePlayerTableChangeNothingForAToken) {
    tokens("200", {kTokenA});
    OtherDevice intruso(cloud);
    const auto escreve = [&](const std::string& jogador, const std::string& acao) {
        intruso.db.updateItem("ravivev_uzuru_zuri", {V::string(jogador), V::string("M" + jogador)},
                              {{"dts", {V::stringSet({kTokenA}), acao}}});
    };
    escreve("300", "ADD");     // this device's token put on another player
    escreve("200", "DELETE");  // and taken off its own player
    try {
        intruso.db.deleteItem("ravivev_uzuru_zuri", {V::string("200"), V::string("M200")});
        ADD_FAILURE() << "a device deleted a player";
    } catch (const platform::CloudServiceError& e) {
        EXPECT_EQ(e.errorName(), "AccessDeniedException") << "the game deletes no player";
    }
    pushPara("300", "nudge");
    pushPara("200", "challenge");
    testsupport::waitUntil([&] { return guardados().size() >= 2; });
    const platform::Json kept = guardados();
    ASSERT_EQ(kept.size(), 2u) << kept.dump();
    const platform::Json recebidos = espera(kTokenA, 0, 0);
    ASSERT_EQ(recebidos.size(), 1u) << "only its own player's push: " << recebidos.dump();
    EXPECT_EQ(recebidos[0]["payload"]["userInfo"]["fu"], "200");
    for (const auto& push : kept)
        if (push["User"] == "300") EXPECT_TRUE(push["Token"].is_null()) << "kept for the player until he has a token";
}

TEST_F(Relay, PushesKeepTheirSenderAndTheirBoundsAndGoWhenOld) {
    for (int i = 0; i < kMostKeptWithoutToken + 5; ++i) pushPara("400", "nudge");
    testsupport::waitUntil([&] { return cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}) == "[]\n"; });
    platform::Json kept = guardados();
    ASSERT_EQ(kept.size(), static_cast<size_t>(kMostKeptWithoutToken)) << "a player without a token keeps his newest";
    const std::string remetente = kept[0]["Sender"];
    EXPECT_TRUE(remetente.starts_with("AIDA")) << remetente;
    for (const auto& push : kept) EXPECT_EQ(push["Sender"], remetente) << "every push names the device that queued it";

    // Pushes of eight days ago are gone once the relay runs again.
    cloud.stop();
    const auto aged = testsupport::runSqlite((cloud.dataDir() / "cloud.sqlite").string(),
                                             "UPDATE push_outbox SET created = strftime('%s', 'now') - 8 * 86400");
    ASSERT_EQ(aged.exitCode, 0) << aged.output;
    ASSERT_TRUE(cloud.start());
    testsupport::waitUntil([&] { return guardados().empty(); });
    EXPECT_TRUE(guardados().empty());
}

// Another device sends one push, then one device floods (120 pushes) the same receivers: a player
// with a device and one without. The flood keeps its own newest 20 (19 for the player without a
// device, who keeps 20 in all); the other's push stays.
TEST_F(Relay, OneSendersFloodNeverPushesOutThePushesOfOthers) {
    tokens("200", {kTokenA});
    const auto de = [&](const platform::CloudCredentials& remetente, const std::string& para, const std::string& nome) {
        platform::CloudQueueClient("us-east-1", remetente)
            .sendMessage(cloud.url(kPushQueue),
                         platform::writeJson(platform::Json{{"fu", para}, {"sn", nome}, {"fn", "Bia"}, {"mt", "challenge"}}));
    };
    const auto amigo = cloudtest::issueCredentials(cloud);
    for (const char* jogador : {"200", "500"}) de(amigo, jogador, "Amigo");
    platform::CloudQueueClient inundador("us-east-1", cloudtest::issueCredentials(cloud));
    for (int i = 0; i < 120; ++i)
        for (const char* jogador : {"200", "500"})
            inundador.sendMessage(cloud.url(kPushQueue),
                                  platform::writeJson(platform::Json{{"fu", jogador}, {"sn", "Spam " + std::to_string(i)},
                                                                     {"fn", "Bia"}, {"mt", "nudge"}}));
    ASSERT_TRUE(filaVazia());
    std::map<std::string, std::vector<std::string>> porJogador;  // the names of the senders kept, oldest first
    for (const auto& push : guardados()) porJogador[push["User"]].push_back(push["Payload"]["userInfo"]["sn"]);
    const struct {
        const char* jogador;
        size_t guardados;
        const char* primeiroDaInundacao;
    } casos[] = {{"200", 21, "Spam 100"}, {"500", 20, "Spam 101"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.jogador);
        const auto& nomes = porJogador[caso.jogador];
        ASSERT_EQ(nomes.size(), caso.guardados) << ::testing::PrintToString(nomes);
        EXPECT_EQ(nomes.front(), "Amigo") << "the other sender's push is kept";
        EXPECT_EQ(nomes[1], caso.primeiroDaInundacao) << "the flood keeps its newest";
        EXPECT_EQ(nomes.back(), "Spam 119");
    }
    const platform::Json recebidos = espera(kTokenA, 0, 0);
    ASSERT_FALSE(recebidos.empty());
    EXPECT_EQ(recebidos[0]["payload"]["userInfo"]["sn"], "Amigo") << "and the device gets it";
}

// A match partner's pushes (a device that has written a match item the recipient's device has
// written too) are never pushed out by the pushes of strangers, however many they are: after the
// partner's 5, one stranger sends 300, 120 new devices send one each, or 30 new devices (each
// having written a match item of its own naming the recipient) send 5 each; the recipient's
// device still gets all 5 of the partner's, and a stranger's invitation sent after the flood.
class MatchPartners : public Relay {
protected:
    MatchPartners() : Relay({"--registrations-per-minute", "1000", "--registrations-per-address", "1000"}) {}

    void partida(platform::CloudDatabaseClient& quem, const std::string& id) {
        quem.updateItem("revarid_uvar_ivazovod_arod", {V::string(id), V::string("M" + id)},
                        {{"ltn", {V::string("1"), "PUT"}}});
    }
    void manda(const platform::CloudCredentials& remetente, const std::string& nome, int vezes = 1) {
        platform::CloudQueueClient fila("us-east-1", remetente);
        for (int i = 0; i < vezes; ++i)
            fila.sendMessage(cloud.url(kPushQueue),
                             platform::writeJson(platform::Json{{"fu", "200"}, {"sn", nome}, {"fn", "Bia"}, {"mt", "nudge"}}));
    }
    // Everything the recipient's device gets, page by page, acknowledged: the senders' names.
    std::vector<std::string> recebeTudo() {
        std::vector<std::string> nomes;
        long long depois = 0;
        for (platform::Json pagina; !(pagina = espera(kTokenA, depois, 0)).empty();)
            for (const auto& push : pagina) {
                nomes.push_back(push["payload"]["userInfo"]["sn"]);
                depois = push["id"];
            }
        return nomes;
    }
};

TEST_F(MatchPartners, NoNumberOfStrangersPushesOutAPartnersPushes) {
    tokens("200", {kTokenA});
    OtherDevice parceiro(cloud);
    partida(parceiro.db, "200_300");
    partida(*db, "200_300");  // the recipient's device races in the same match
    const struct {
        const char* nome;
        int dispositivos, cada;
    } casos[] = {{"one sender", 1, 300}, {"new devices, one push each", 120, 1}, {"new devices, five each", 30, 5}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        manda(parceiro.credenciais, "Parceiro", 5);
        for (int d = 0; d < caso.dispositivos; ++d) {
            OtherDevice estranho(cloud);
            if (caso.cada == 5) partida(estranho.db, "200_e" + std::to_string(d));  // a match the recipient never played
            manda(estranho.credenciais, "Estranho", caso.cada);
        }
        manda(cloudtest::issueCredentials(cloud), "Convite");
        ASSERT_TRUE(filaVazia());
        const auto nomes = recebeTudo();
        EXPECT_EQ(std::count(nomes.begin(), nomes.end(), "Parceiro"), 5) << ::testing::PrintToString(nomes);
        EXPECT_EQ(std::count(nomes.begin(), nomes.end(), "Convite"), 1) << "a stranger's invitation gets through";
        EXPECT_LE(nomes.size(), 100u);
        EXPECT_GE(std::count(nomes.begin(), nomes.end(), "Estranho"), std::min(caso.cada, 20) - 1) << "strangers keep a share";
    }
}

// The same for pushes that waited for the recipient's first token: once it takes them, the
// partner's are still a partner's, and those of a stranger that waited with them a stranger's,
// the first to go when 120 new devices push after it.
TEST_F(MatchPartners, PushesThatWaitedForTheFirstTokenKeepWhoSentThem) {
    OtherDevice parceiro(cloud);
    partida(parceiro.db, "200_300");
    partida(*db, "200_300");
    manda(parceiro.credenciais, "Parceiro", 5);
    manda(cloudtest::issueCredentials(cloud), "Antigo", 5);
    ASSERT_TRUE(filaVazia());
    ASSERT_EQ(guardados().size(), 10u) << "kept for a player without a device";
    tokens("200", {kTokenA});
    for (int d = 0; d < 120; ++d) manda(cloudtest::issueCredentials(cloud), "Estranho");
    ASSERT_TRUE(filaVazia());
    const auto nomes = recebeTudo();
    EXPECT_EQ(std::count(nomes.begin(), nomes.end(), "Parceiro"), 5) << ::testing::PrintToString(nomes);
    EXPECT_LE(std::count(nomes.begin(), nomes.end(), "Antigo"), 1) << "no more than any other stranger holds";
    EXPECT_LE(nomes.size(), 100u);
}

// At most 30 pushes for players without a device in all (--parked-pushes): past that, the sender
// who holds the most loses its oldest.
class ParkedPushes : public Relay {
protected:
    ParkedPushes() : Relay({"--parked-pushes", "30"}) {}
};

TEST_F(ParkedPushes, PushesForPlayersWithoutADeviceAreBoundedInAll) {
    platform::CloudQueueClient("us-east-1", cloudtest::issueCredentials(cloud))
        .sendMessage(cloud.url(kPushQueue), platform::writeJson(platform::Json{{"fu", "p-amigo"}, {"sn", "Amigo"}, {"mt", "nudge"}}));
    for (int i = 0; i < 40; ++i) pushPara("p" + std::to_string(i), "challenge");
    ASSERT_TRUE(filaVazia());
    const platform::Json kept = guardados();
    ASSERT_EQ(kept.size(), 30u);
    EXPECT_EQ(kept[0]["User"], "p-amigo") << "the other sender's push is kept";
    EXPECT_EQ(kept[1]["User"], "p11") << "the sender of the most lost its oldest";
    EXPECT_EQ(kept[29]["User"], "p39");
}

TEST(RelayOff, WithoutTheRelayThePushQueueIsLeftAlone) {
    testsupport::CloudProcess cloud({"--no-push-relay"});
    ASSERT_TRUE(cloud.running());
    platform::CloudQueueClient sqs("us-east-1", cloudtest::issueCredentials(cloud));
    sqs.sendMessage(cloud.url(kPushQueue), R"({"fu": "1", "mt": "nudge"})");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(platform::parseJson(cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}))->size(), 1u);
}

}  // namespace
