// Every bound that many holders share in vantoro-cloud (its own list, kSharedBounds in
// cloud/common/fair_share.h) is shared fairly. A crowd of new identities (at one client address, at
// two, or registered a day ahead where the bound tells new devices from those already playing)
// takes it until it is reached, and is then refused past its share, or loses its own oldest where
// something kept is pushed out; meanwhile an ordinary player, who does what the game does, is
// served: his turn written, his id put on and taken from the random-opponent exchange, his
// registration and his account made, his friend's push delivered, his game's analytics kept. What
// the holders hold together stays within twice the bound (a rate: within twice what the time
// that passed gives back). Where the holders are client addresses, a player at the crowd's own
// address is one of the crowd: refused, or his push pushed out, as the crowd's (README says so).
// The space: every shared bound x {a crowd at one address, at two, a day ahead} x {the player at
// the crowd's address, at another}. A real vantoro-cloud for each cell, with small bounds set
// through its settings; the crowd at 127.0.0.2 and 127.0.0.3, a player elsewhere at 127.0.0.9;
// requests signed as botocore signs them (the platform's signer).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cloud_test_support.h"
#include "common/fair_share.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/cloud/database_client.h"
#include "platform/cloud/queue_client.h"
#include "platform/data/gzip.h"
#include "raw_http.h"
#include "social_test_support.h"
#include "support/python.h"
#include "support/wait_until.h"

namespace fair_shares {

using Clock = std::chrono::steady_clock;
using V = platform::CloudAttributeValue;
using cloud::SharedBy;

const char* kMatches = "revarid_uvar_ivazovod_arod";
const char* kPlayers = "ravivev_uzuru_zuri";
const char* kExchange = "/000000000000/zirudov_iveriv_ovar_uru_vavi";
const char* kPushQueue = "/000000000000/vodirov_ovav_azedodazuzuzu_dede";

enum class Crowd { oneAddress, twoAddresses, dayAhead };
enum class Player { atTheCrowdsAddress, elsewhere };
struct Cell {
    std::size_t row;
    Crowd crowd;
    Player player;
};

// A device's identity, and its credentials once it registered.
struct Identity {
    cloudtest::Device device = cloudtest::newDevice();
    platform::CloudCredentials credentials;
};

// One take of a bound: taken, or refused with the answer's status and text.
struct Take {
    bool taken = false;
    std::string refusal;
};
Take takeOf(const cloudtest::RawAnswer& answer, bool taken) {
    return taken ? Take{true, ""} : Take{false, std::to_string(answer.status) + " " + answer.body};
}

class FairShares;
using Address = cloudtest::AddressClient;

// How the test takes one shared bound: the small settings that show it, what it holds (in its
// own unit: takes, kilobytes, bytes), the crowd's and the player's takes, and for a bound that
// pushes out, what reached the player's receiver.
struct Driver {
    std::vector<std::string> settings;
    double bound;
    double perSecond = 0;     // what it gives back a second (a rate)
    double crowdUnits = 1;    // what one take of the crowd holds of it
    double playerUnits = 1;   // what the player's take holds of it
    int ownMost = 0;          // takes of one identity before the next takes over (0: until refused)
    const char* ownWords = "";  // in a refusal by an identity's own bound
    const char* words = "";     // in a refusal by the shared bound
    bool registers = false;     // the crowd's identities are not registered: they register, or need none
    std::function<void(FairShares&)> prepare;
    // A take by the crowd's identity `who` (its `n`th).
    std::function<Take(FairShares&, Address&, Identity&, int n)> crowd;
    // The ordinary player's doing, at `at`.
    std::function<Take(FairShares&, Address&)> player;
    // A bound that pushes out: whether the player's push (or upload) reached its receiver, and
    // what the receiver keeps in all, in the bound's unit.
    std::function<std::pair<bool, double>(FairShares&)> outcome;
};

const std::map<cloud::Shared, Driver>& drivers();

class FairShares : public ::testing::TestWithParam<Cell> {
public:
    const cloud::SharedBound& row() const { return cloud::kSharedBounds[GetParam().row]; }
    const Driver& driver() const { return drivers().at(static_cast<cloud::Shared>(GetParam().row)); }

    // The crowd's `n`th address (127.0.0.2 on); 7 is the player's elsewhere.
    Address at(int n) const { return Address(cloud->port(), "127.0.0." + std::to_string(n + 2)); }
    // A new identity registered from 127.0.0.1, with its credentials; when `dayAhead`, one of
    // a few registered together whose registrations were moved two days back before they asked
    // for credentials.
    Identity identity(bool dayAhead = false) {
        if (!dayAhead) {
            Identity made;
            EXPECT_EQ(cloudtest::registerDevice(*cloud, made.device).status, 200);
            made.credentials = cloudtest::credentialsFor(*cloud, made.device);
            return made;
        }
        if (dayAheadIdentities.empty()) {
            std::string uids;
            for (int i = 0; i < 6; ++i) {
                Identity& made = dayAheadIdentities.emplace_back();
                EXPECT_EQ(cloudtest::registerDevice(*cloud, made.device).status, 200);
                uids += (uids.empty() ? "'" : ", '") + made.device.uid + "'";
            }
            const auto moved = testsupport::runSqlite((cloud->dataDir() / "cloud.sqlite").string(),
                                                      "UPDATE tvm_devices SET registered = registered - 2 * 86400 "
                                                      "WHERE uid IN (" + uids + ")");
            EXPECT_EQ(moved.exitCode, 0) << moved.output;
        }
        Identity made = dayAheadIdentities.back();
        dayAheadIdentities.pop_back();
        made.credentials = cloudtest::credentialsFor(*cloud, made.device);
        return made;
    }
    // `request` signed now with `who`'s credentials for `service`, as the bytes that go over the wire.
    static std::string signedBy(platform::HttpRequest request, const Identity& who, const char* service) {
        platform::signCloudRequest(request, who.credentials, "us-east-1", service, cloudtest::unixNow());
        return cloudtest::rawRequest(request);
    }

    // A write of a new match item of `bytes` bytes by `who`.
    Take write(Address& at, const Identity& who, std::size_t bytes) {
        const std::string id = "f" + std::to_string(++items);
        platform::Json body{{"TableName", kMatches},
                            {"Item", {{"id", {{"S", id}}}, {"md5", {{"S", "M" + id}}}, {"ltcd", {{"S", std::string(bytes, 'r')}}}}}};
        platform::CloudDatabaseClient db(cloud->url("/"), "us-east-1", who.credentials);
        const auto answer = at.send(signedBy(db.makeRequest("PutItem", body), who, "dynamodb"));
        return takeOf(answer, answer.status == 200);
    }
    // An action on the queue at `path` by `who`: its answer.
    cloudtest::RawAnswer onQueue(Address& at, const Identity& who, const char* path,
                                 std::vector<std::pair<std::string, std::string>> parameters) {
        platform::CloudQueueClient sqs("us-east-1", who.credentials);
        return at.send(signedBy(sqs.makeRequest(cloud->url(path), std::move(parameters)), who, "sqs"));
    }
    // A push from `who` at `at` for the player `to`, naming its sender `name`.
    Take push(Address& at, const Identity& who, const std::string& to, const std::string& name) {
        const auto answer = onQueue(at, who, kPushQueue,
                                    {{"Action", "SendMessage"},
                                     {"MessageBody", platform::writeJson(platform::Json{{"fu", to}, {"sn", name}, {"mt", "challenge"}})}});
        return takeOf(answer, answer.status == 200);
    }
    // `who` writes a match item (it plays in that match: it shares it with those who wrote it too).
    void playIn(const Identity& who, const std::string& match) {
        platform::CloudDatabaseClient(cloud->url("/"), "us-east-1", who.credentials)
            .updateItem(kMatches, {V::string(match), V::string("M" + match)}, {{"ltn", {V::string("1"), "PUT"}}});
    }
    // `who`, a device of player `user`, puts `token` in his player row.
    void registerToken(const Identity& who, const std::string& user, const std::string& token) {
        platform::CloudDatabaseClient(cloud->url("/"), "us-east-1", who.credentials)
            .updateItem(kPlayers, {V::string(user), V::string("M" + user)}, {{"dts", {V::stringSet({token}), "ADD"}}});
    }
    // The senders' names of every push the device `who` gets for `token`, taken page by page.
    std::vector<std::string> pushesTo(const Identity& who, const std::string& token) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return cloud->command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}) == "[]\n"; }))
            << "the relay took every push off its queue";
        std::vector<std::string> names;
        long long after = 0;
        for (platform::Json page; !(page = cloudtest::pushesOf(cloudtest::waitForPushes(*cloud, token, after, 0, who.credentials))).empty();)
            for (const auto& one : page) {
                names.push_back(one["payload"]["userInfo"]["sn"]);
                after = one["id"];
            }
        return names;
    }
    // An account made on the social service's sign-in page from `at`.
    Take makeAccount(Address& at, const std::string& name) {
        auto fields = socialtest::linkParameters(socialtest::signInUrl(*cloud, "s", socialtest::newPkce().challenge));
        fields["name"] = name;
        platform::HttpRequest request;
        request.method = "POST";
        request.url = cloud->url("/dialog/oauth/create");
        request.headers.set("Content-Type", "application/x-www-form-urlencoded");
        for (const auto& [field, value] : fields)
            request.body += (request.body.empty() ? "" : "&") + field + "=" + platform::cloudUriEncode(value);
        const auto answer = at.send(cloudtest::rawRequest(request));
        return takeOf(answer, answer.status == 302);
    }
    // An upload of analytics for the application `app`: one batch named `batch` of `records`
    // records of about 1,500 bytes each.
    Take upload(Address& at, const std::string& app, const std::string& batch, int records) {
        std::string text = "{\"seq\":1,\"dt\":\"h\",\"u\":\"" + batch + "\"}\n";
        for (int i = 0; i < records; ++i)
            text += "{\"dt\":\"e\",\"u\":\"" + batch + "-" + std::to_string(i) + "\",\"n\":\"" + std::string(1500, 'x') + "\"}\n";
        platform::HttpRequest request;
        request.method = "POST";
        request.url = cloud->url("/api/v2/applications/" + app + "/uploads");
        request.headers.set("Content-Type", "application/x-gzip");
        request.body = platform::gzipCompress(text).value_or("");
        const auto answer = at.send(cloudtest::rawRequest(request));
        return takeOf(answer, answer.status == 200);
    }

    std::unique_ptr<testsupport::CloudProcess> cloud;
    std::vector<Identity> dayAheadIdentities;  // registered, not yet asked for credentials
    int items = 0;
    Identity receiver;       // the device of the player the pushes are for
    std::string token = std::string(64, 'a');
};

// The drivers, one for each bound the cloud shares.
const std::map<cloud::Shared, Driver>& drivers() {
    using S = cloud::Shared;
    // Pushes for the player "amigo": one from his friend, then one from each of the crowd.
    const auto friendsPush = [](FairShares& t, Address& at) { return t.push(at, t.identity(), "amigo", "Friend"); };
    const auto crowdsPush = [](FairShares& t, Address& at, Identity& who, int n) {
        return t.push(at, who, "amigo", "Crowd " + std::to_string(n));
    };
    // What his first device gets, once the crowd has pushed.
    const auto firstDeviceGets = [](FairShares& t) {
        t.receiver = t.identity();
        t.registerToken(t.receiver, "amigo", t.token);
        const auto names = t.pushesTo(t.receiver, t.token);
        return std::pair{std::count(names.begin(), names.end(), "Friend") == 1, static_cast<double>(names.size())};
    };
    const auto hisDevice = [](FairShares& t) {
        t.receiver = t.identity();
        t.registerToken(t.receiver, "amigo", t.token);
    };
    const auto hisDeviceGets = [](FairShares& t) {
        const auto names = t.pushesTo(t.receiver, t.token);
        return std::pair{std::count(names.begin(), names.end(), "Friend") == 1, static_cast<double>(names.size())};
    };
    static const std::map<S, Driver> rows = {
        {S::registrations,
         {.settings = {"--registrations-per-minute", "6", "--registrations-per-address", "12"},
          .bound = 6,
          .perSecond = 0.1,
          .playerUnits = 2,
          .ownMost = 1,
          .words = "--registrations-per-minute",
          .registers = true,
          .crowd =
              [](FairShares& t, Address& at, Identity& who, int) {
                  platform::HttpRequest request;
                  request.url = t.cloud->url("/registerdevice?uid=" + who.device.uid + "&key=" + who.device.key);
                  const auto answer = at.send(cloudtest::rawRequest(request));
                  return takeOf(answer, answer.status == 200);
              },
          // A household registers its two devices.
          .player =
              [](FairShares& t, Address& at) {
                  for (int device = 0; device < 2; ++device) {
                      Identity one;
                      platform::HttpRequest request;
                      request.url = t.cloud->url("/registerdevice?uid=" + one.device.uid + "&key=" + one.device.key);
                      const auto answer = at.send(cloudtest::rawRequest(request));
                      if (answer.status != 200) return takeOf(answer, false);
                  }
                  return Take{true, ""};
              }}},
        {S::accounts,
         {.bound = 10,
          .perSecond = 1.0 / 6,
          .ownMost = 1,
          .words = "Too many accounts",
          .registers = true,
          .crowd = [](FairShares& t, Address& at, Identity&, int n) { return t.makeAccount(at, "Crowd " + std::to_string(n)); },
          .player = [](FairShares& t, Address& at) { return t.makeAccount(at, "Player"); }}},
        // 32 KB at once, then 1 KB a second; the crowd writes items of 15 KB, the player a turn of 2 KB.
        {S::newDeviceWrites,
         {.settings = {"--new-devices-write-rate", "1"},
          .bound = 32,
          .perSecond = 1,
          .crowdUnits = 15,
          .playerUnits = 2,
          .ownWords = "--device-write-rate",
          .words = "--new-devices-write-rate",
          .crowd = [](FairShares& t, Address& at, Identity& who, int) { return t.write(at, who, 15000); },
          .player = [](FairShares& t, Address& at) { return t.write(at, t.identity(), 2000); }}},
        // Items of 60 KB (about 60,100 bytes kept): two a device, four an address, before its
        // bound; the player's turn is the game's largest, 40 KB.
        {S::addressItems,
         {.settings = {"--device-bytes", "130000", "--address-bytes", "250000", "--database-bytes", "100000000"},
          .bound = 250000,
          .crowdUnits = 60100,
          .playerUnits = 40100,
          .ownWords = "--device-bytes",
          .words = "--address-bytes",
          .crowd = [](FairShares& t, Address& at, Identity& who, int) { return t.write(at, who, 60000); },
          .player = [](FairShares& t, Address& at) { return t.write(at, t.identity(), 40000); }}},
        {S::addressMessages,
         {.settings = {"--address-messages", "60"},
          .bound = 60,
          .ownWords = "This device has",
          .words = "--address-messages",
          .crowd =
              [](FairShares& t, Address& at, Identity& who, int) {
                  const auto answer = t.onQueue(at, who, kExchange, {{"Action", "SendMessage"}, {"MessageBody", std::string(64, 'f')}});
                  return takeOf(answer, answer.status == 200);
              },
          .player =
              [](FairShares& t, Address& at) {
                  const auto answer = t.onQueue(at, t.identity(), kExchange, {{"Action", "SendMessage"}, {"MessageBody", "player-id"}});
                  return takeOf(answer, answer.status == 200);
              }}},
        {S::addressReceives,
         {.settings = {"--address-receives", "30"},
          .bound = 30,
          .ownWords = "This device received",
          .words = "--address-receives",
          // Ten players' ids wait, put from 127.0.0.1.
          .prepare =
              [](FairShares& t) {
                  const Identity seeder = t.identity();
                  Address home(t.cloud->port(), "127.0.0.1");
                  for (int i = 0; i < 10; ++i)
                      ASSERT_EQ(t.onQueue(home, seeder, kExchange, {{"Action", "SendMessage"}, {"MessageBody", "id" + std::to_string(i)}})
                                    .status,
                                200);
              },
          // The crowd looks without taking (hidden 0 s); the player takes an opponent's id.
          .crowd =
              [](FairShares& t, Address& at, Identity& who, int) {
                  const auto answer = t.onQueue(at, who, kExchange, {{"Action", "ReceiveMessage"}, {"VisibilityTimeout", "0"}});
                  return takeOf(answer, answer.status == 200 && answer.body.find("<Message>") != std::string::npos);
              },
          .player =
              [](FairShares& t, Address& at) {
                  const Identity you = t.identity();
                  const auto got = t.onQueue(at, you, kExchange, {{"Action", "ReceiveMessage"}});
                  const auto begins = got.body.find("<ReceiptHandle>"), ends = got.body.find("</ReceiptHandle>");
                  if (got.status != 200 || begins == std::string::npos || ends == std::string::npos) return takeOf(got, false);
                  const std::string receipt = got.body.substr(begins + 15, ends - begins - 15);
                  const auto deleted = t.onQueue(at, you, kExchange, {{"Action", "DeleteMessage"}, {"ReceiptHandle", receipt}});
                  return takeOf(deleted, deleted.status == 200);
              }}},
        {S::pushesWithoutDevice, {.bound = 20, .crowd = crowdsPush, .player = friendsPush, .outcome = firstDeviceGets}},
        {S::parkedPushes,
         {.settings = {"--parked-pushes", "10"},
          .bound = 10,
          .crowd = [](FairShares& t, Address& at, Identity& who, int n) { return t.push(at, who, "p" + std::to_string(n), "Crowd"); },
          .player = friendsPush,
          .outcome =
              [firstDeviceGets](FairShares& t) {
                  EXPECT_TRUE(testsupport::waitUntil(
                      [&] { return t.cloud->command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}) == "[]\n"; }));
                  const auto kept = platform::parseJson(t.cloud->command({"pushes"}), "pushes").value_or(platform::Json::array());
                  return std::pair{firstDeviceGets(t).first, static_cast<double>(kept.size())};
              }}},
        // His friend and the crowd are strangers to his device.
        {S::strangersPushes,
         {.bound = 50, .prepare = hisDevice, .crowd = crowdsPush, .player = friendsPush, .outcome = hisDeviceGets}},
        // His friend and the crowd all write into his match.
        {S::devicePushes,
         {.bound = 100,
          .prepare =
              [hisDevice](FairShares& t) {
                  hisDevice(t);
                  t.playIn(t.receiver, "amigo_m");
              },
          .crowd =
              [](FairShares& t, Address& at, Identity& who, int n) {
                  t.playIn(who, "amigo_m");
                  return t.push(at, who, "amigo", "Crowd " + std::to_string(n));
              },
          .player =
              [](FairShares& t, Address& at) {
                  const Identity partner = t.identity();
                  t.playIn(partner, "amigo_m");
                  return t.push(at, partner, "amigo", "Friend");
              },
          .outcome = hisDeviceGets}},
        // The game's upload of some 15 KB (about 32 KB kept), then uploads of the crowd's made-up
        // applications of some 30 KB each (about 62 KB kept).
        {S::analytics,
         {.settings = {"--analytics-bytes", "300000", "--analytics-app-bytes", "200000"},
          .bound = 300000,
          .crowdUnits = 62000,
          .registers = true,
          .crowd = [](FairShares& t, Address& at, Identity&, int n) { return t.upload(at, "crowd-" + std::to_string(n), "c" + std::to_string(n), 20); },
          .player = [](FairShares& t, Address& at) { return t.upload(at, "com-kivora-vantoro", "players-batch", 10); },
          .outcome =
              [](FairShares& t) {
                  const auto kept = platform::parseJson(t.cloud->command({"analytics", "--kept"}), "kept").value_or(platform::Json::object());
                  return std::pair{t.cloud->command({"analytics"}).find("players-batch") != std::string::npos,
                                   kept.value("bytes", 0.0)};
              }}},
    };
    return rows;
}

std::vector<Cell> cells() {
    std::vector<Cell> all;
    for (std::size_t row = 0; row < std::size(cloud::kSharedBounds); ++row)
        for (const Crowd crowd : {Crowd::oneAddress, Crowd::twoAddresses, Crowd::dayAhead})
            if (crowd != Crowd::dayAhead || cloud::kSharedBounds[row].ageMatters)
                for (const Player player : {Player::atTheCrowdsAddress, Player::elsewhere}) all.push_back({row, crowd, player});
    return all;
}

TEST(FairShares, EveryBoundTheCloudSharesIsDriven) {
    for (std::size_t row = 0; row < std::size(cloud::kSharedBounds); ++row)
        EXPECT_TRUE(drivers().count(static_cast<cloud::Shared>(row))) << cloud::kSharedBounds[row].name;
}

TEST_P(FairShares, TheCrowdIsHeldToItsShareAndThePlayerIsServed) {
    const Driver& d = driver();
    const Cell cell = GetParam();
    std::vector<std::string> settings = d.settings;
    if (!d.registers && cell.row != static_cast<std::size_t>(cloud::Shared::registrations))
        settings.insert(settings.end(), {"--registrations-per-minute", "100000", "--registrations-per-address", "100000"});
    cloud = std::make_unique<testsupport::CloudProcess>(settings);
    ASSERT_TRUE(cloud->running());
    if (d.prepare) d.prepare(*this);
    if (HasFatalFailure()) return;
    const auto begun = Clock::now();
    // What the bound may have given back meanwhile, as its holders held twice it at most.
    const auto givenBack = [&] { return 2 * d.perSecond * std::chrono::duration<double>(Clock::now() - begun).count(); };
    const int crowdAddresses = cell.crowd == Crowd::twoAddresses ? 2 : 1;
    Address player = at(cell.player == Player::atTheCrowdsAddress ? 0 : 7);
    const bool oneOfTheCrowd = cell.player == Player::atTheCrowdsAddress &&
                               (row().holders == SharedBy::addresses || row().holders == SharedBy::sendersAddresses);
    const auto identityOfTheCrowd = [&] { return d.registers ? Identity{} : identity(cell.crowd == Crowd::dayAhead); };

    if (row().pushesOut) {
        // The player's push (or upload) first, then the crowd's, one from each new identity of
        // it, more than the bound keeps.
        const Take yours = d.player(*this, player);
        ASSERT_TRUE(yours.taken) << yours.refusal;
        const int crowd = static_cast<int>(d.bound / d.crowdUnits) + 2;
        for (int n = 0; n < crowd; ++n) {
            Address from = at(n % crowdAddresses);
            Identity who = identityOfTheCrowd();
            const Take taken = d.crowd(*this, from, who, n);
            ASSERT_TRUE(taken.taken) << n << ": " << taken.refusal;
        }
        const auto [delivered, kept] = d.outcome(*this);
        EXPECT_EQ(delivered, !oneOfTheCrowd) << (oneOfTheCrowd ? "the crowd at his address pushed it out as its oldest"
                                                               : "the crowd pushed out the player's");
        EXPECT_LE(kept, d.bound) << "kept in all";
        EXPECT_GE(kept, d.bound - d.crowdUnits) << "the bound is taken whole";
        return;
    }

    // Each crowd address: its new identities take what they may, one after another (the next
    // when one is refused by its own bound, or has done what one does), until the shared bound
    // refuses one. Identities a day old never hold part of what only new devices share.
    const bool holdsIt = !(cell.crowd == Crowd::dayAhead && row().holders == SharedBy::newDevices);
    const int mostTakes = d.ownMost > 0 ? d.ownMost : static_cast<int>(std::ceil(2 * d.bound / d.crowdUnits)) + 2;
    struct Held {
        int address, takes;
    };
    std::vector<Held> held;
    const auto takeAll = [&](Address& from, Identity& who, int address) {
        Take last{true, ""};
        int took = 0;
        while (took < mostTakes && (last = d.crowd(*this, from, who, took)).taken) ++took;
        held.push_back({address, took});
        return last;
    };
    for (int address = 0; address < crowdAddresses; ++address) {
        Address from = at(address);
        bool reached = false;
        for (int identities = 0; identities < 12 && !reached; ++identities) {
            Identity who = identityOfTheCrowd();
            const Take last = takeAll(from, who, address);
            if (last.taken) {
                if (!holdsIt && identities == 1) break;  // two of them took what a crowd holds at most
                continue;
            }
            reached = last.refusal.find(d.words) != std::string::npos;
            EXPECT_TRUE(reached || last.refusal.find(d.ownWords) != std::string::npos) << last.refusal;
        }
        EXPECT_EQ(reached, holdsIt) << "twelve identities at " << from.address() << (holdsIt ? " never reached it" : " reached it");
    }

    // Past the bound, one more new identity of the crowd at its first address takes at most its
    // share, the bound divided among those that hold part of it, and is then refused naming it.
    const auto sumAt = [&](int address) {
        int takes = 0;
        for (const Held& h : held) takes += address < 0 || h.address == address ? h.takes : 0;
        return takes;
    };
    if (holdsIt) {
        std::size_t holders = 1;
        double share = 0;
        if (row().holders == SharedBy::addresses) {
            holders = static_cast<std::size_t>(crowdAddresses);
            share = d.bound / static_cast<double>(holders) - sumAt(0) * d.crowdUnits;
        } else {
            for (const Held& h : held) holders += h.takes > 0 && (row().holders == SharedBy::newDevices || h.address == 0);
            share = d.bound / static_cast<double>(holders);
        }
        Address from = at(0);
        Identity extra = identityOfTheCrowd();
        const Take last = takeAll(from, extra, 0);
        EXPECT_FALSE(last.taken) << "a new identity of the crowd was never refused";
        EXPECT_NE(last.refusal.find(d.words), std::string::npos) << last.refusal;
        EXPECT_LE(held.back().takes * d.crowdUnits, std::max(0.0, share) + d.crowdUnits + givenBack())
            << "past its share of " << share << " among " << holders;
    }

    // The ordinary player: served, unless he is one of the crowd's address where the holders are
    // addresses (then refused as the crowd is).
    const Take yours = d.player(*this, player);
    EXPECT_EQ(yours.taken, !oneOfTheCrowd) << yours.refusal;
    if (oneOfTheCrowd) EXPECT_NE(yours.refusal.find(d.words), std::string::npos) << yours.refusal;

    // What the holders hold together: within twice the bound (each address's own, where the
    // holders are the devices of one address).
    for (int address = 0; address < crowdAddresses && holdsIt; ++address) {
        if (row().holders != SharedBy::devicesOfAnAddress && address > 0) break;
        const int address_ = row().holders == SharedBy::devicesOfAnAddress ? address : -1;
        const double player_ = yours.taken && (address_ < 0 || (address_ == 0 && cell.player == Player::atTheCrowdsAddress))
                                   ? d.playerUnits
                                   : 0;
        EXPECT_LE(sumAt(address_) * d.crowdUnits + player_, 2 * d.bound + givenBack()) << "held at address " << address;
        EXPECT_GE(sumAt(address_) * d.crowdUnits + d.crowdUnits, d.bound) << "the crowd took the bound";
    }
}

std::string nameOf(const ::testing::TestParamInfo<Cell>& info) {
    static const char* crowds[] = {"CrowdAtOneAddress", "CrowdAtTwoAddresses", "CrowdRegisteredADayAhead"};
    static const char* players[] = {"PlayerAtTheCrowdsAddress", "PlayerElsewhere"};
    std::string name;
    for (const char c : cloud::kSharedBounds[info.param.row].name)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name + "_" + crowds[static_cast<int>(info.param.crowd)] + "_" + players[static_cast<int>(info.param.player)];
}

INSTANTIATE_TEST_SUITE_P(EverySharedBound, FairShares, ::testing::ValuesIn(cells()), nameOf);

}  // namespace fair_shares
