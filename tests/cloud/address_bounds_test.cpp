// What a client can make vantoro-cloud hold (registrations, its messages waiting on the
// random-opponent exchange, the messages it receives from there, the database's bytes), each
// against who holds it: one connection, one device, the devices of one client address, many
// addresses. Each cell holds its holder to its bound, refused past it in the words that name the
// bound, while a player at another address is served: identities made by the dozen at one
// address share that address's bounds (fairly: past one, each is served within the bound divided
// among them, so the address keeps at most twice it; fair_shares_test.cpp holds the shares),
// one connection's requests count for their devices and their address, and only a crowd of
// addresses reaches what the whole cloud holds (past which nobody is served but, for
// registrations, an address within its share: the rest is the operator's firewall's to stop).
// A real vantoro-cloud with small
// bounds set through its settings; clients bind to addresses of the loopback network
// (127.0.0.2, 127.0.0.3, ...); requests are signed as botocore signs them (the platform's signer).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/cloud/database_client.h"
#include "platform/cloud/queue_client.h"
#include "raw_http.h"

namespace address_bounds {

using Clock = std::chrono::steady_clock;

const char* kExchange = "/000000000000/zirudov_iveriv_ovar_uru_vavi";

// A client at one address: each request on a connection of its own, or all on one kept alive.
class Client : public cloudtest::AddressClient {
public:
    Client(int port, std::string address, bool oneConnection)
        : cloudtest::AddressClient(port, std::move(address), oneConnection) {}
    cloudtest::RawAnswer send(const platform::HttpRequest& request) {
        return cloudtest::AddressClient::send(cloudtest::rawRequest(request));
    }
};

// A device's identity, and its credentials once it registered (the resources other than
// registrations are taken by registered devices).
struct Identity {
    cloudtest::Device device = cloudtest::newDevice();
    platform::CloudCredentials credentials;
};

// One take of a resource: taken, or refused with the answer's text (status, error and message).
struct Take {
    bool taken = false;
    std::string refusal;
};

Take takeOf(const cloudtest::RawAnswer& answer, bool taken) {
    if (taken) return {true, ""};
    return {false, std::to_string(answer.status) + " " + answer.body};
}

class AddressBounds;

// A resource a client can make the cloud hold, with the small bounds the test sets for it.
struct Resource {
    const char* name;
    std::vector<std::string> settings;
    bool registers;        // its identities are new devices (registrations), not registered ones
    int perDevice;         // what one device takes before its own bound refuses it (registrations: its one)
    bool deviceRefused;    // past it the device is refused (else its takes hold nothing more)
    int perAddress;        // what the devices of one address take together before its bound refuses (twice
                           // that at most: past it each device is served within its share)
    int perCloud;          // what all addresses take together (0: no bound for them all)
    double refillSeconds;  // how soon a bound gives one more (0: not within a test)
    const char* deviceWords;   // in a refusal by each bound
    const char* addressWords;
    const char* cloudWords;
    bool keptAcrossRestarts;  // counted in the store: a restarted cloud still holds the address to it
    std::function<void(AddressBounds&)> prepare;
    std::function<Take(AddressBounds&, Client&, Identity&, int n)> take;
    bool othersServed = false;  // an address that took none is served past the cloud's bound (its share)
};

enum class Holder { connection, device, address, addresses };
const char* nameOf(Holder holder) {
    switch (holder) {
        case Holder::connection: return "OneConnection";
        case Holder::device: return "OneDevice";
        case Holder::address: return "OneAddress";
        case Holder::addresses: return "ManyAddresses";
    }
    return "";
}

void PrintTo(Holder holder, std::ostream* out) { *out << nameOf(holder); }

const std::vector<Resource>& resources();

class AddressBounds : public ::testing::TestWithParam<std::tuple<size_t, Holder>> {
public:
    const Resource& resource() const { return resources()[std::get<0>(GetParam())]; }
    Holder holder() const { return std::get<1>(GetParam()); }

    // A new identity: registered (from 127.0.0.1) unless the resource is registrations.
    Identity identity() {
        Identity made;
        if (!resource().registers) {
            EXPECT_EQ(cloudtest::registerDevice(*cloud, made.device).status, 200);
            made.credentials = cloudtest::credentialsFor(*cloud, made.device);
        }
        return made;
    }
    // A client at the `n`th test address (127.0.0.2 on).
    Client client(int n, bool oneConnection = false) const {
        return Client(cloud->port(), "127.0.0." + std::to_string(n + 2), oneConnection);
    }
    // `request` signed now with `who`'s credentials for `service`.
    static platform::HttpRequest signedBy(platform::HttpRequest request, const Identity& who, const char* service) {
        platform::signCloudRequest(request, who.credentials, "us-east-1", service, cloudtest::unixNow());
        return request;
    }

    std::unique_ptr<testsupport::CloudProcess> cloud;
    int items = 0;  // items written so far, each under a key of its own
};

// Registering the identity (again, when it has).
Take registerIdentity(AddressBounds& t, Client& client, Identity& who, int) {
    platform::HttpRequest request;
    request.url = t.cloud->url("/registerdevice?uid=" + who.device.uid + "&key=" + who.device.key);
    const auto answer = client.send(request);
    return takeOf(answer, answer.status == 200);
}

// Putting a player's id on the exchange.
Take sendToExchange(AddressBounds& t, Client& client, Identity& who, int) {
    platform::CloudQueueClient sqs("us-east-1", who.credentials);
    const auto answer = client.send(
        t.signedBy(sqs.makeRequest(t.cloud->url(kExchange), {{"Action", "SendMessage"}, {"MessageBody", std::string(64, 'f')}}),
                   who, "sqs"));
    return takeOf(answer, answer.status == 200);
}

// Receiving one player's id from the exchange, leaving it there for the next (hidden 0 s).
Take receiveFromExchange(AddressBounds& t, Client& client, Identity& who, int) {
    platform::CloudQueueClient sqs("us-east-1", who.credentials);
    const auto answer = client.send(t.signedBy(
        sqs.makeRequest(t.cloud->url(kExchange), {{"Action", "ReceiveMessage"}, {"VisibilityTimeout", "0"}}), who, "sqs"));
    return takeOf(answer, answer.status == 200 && answer.body.find("<Message>") != std::string::npos);
}

// Writing a new match item of 60 KB.
Take writeAnItem(AddressBounds& t, Client& client, Identity& who, int) {
    const std::string id = "a" + std::to_string(++t.items);
    platform::Json body{{"TableName", "revarid_uvar_ivazovod_arod"},
                        {"Item",
                         {{"id", {{"S", id}}}, {"md5", {{"S", "M" + id}}}, {"ltcd", {{"S", std::string(60000, 'r')}}}}}};
    platform::CloudDatabaseClient db(t.cloud->url("/"), "us-east-1", who.credentials);
    const auto answer = client.send(t.signedBy(db.makeRequest("PutItem", body), who, "dynamodb"));
    return takeOf(answer, answer.status == 200);
}

// The rows. An item of 60 KB keeps about 60,100 bytes: a device's 150,000 take two, an address's
// 400,000 six, and the 875,000 new devices may fill of a store of 1,000,000 (an eighth of it kept
// for devices already playing) fourteen.
const std::vector<Resource>& resources() {
    static const std::vector<Resource> rows = {
        {"Registrations", {"--registrations-per-address", "2", "--registrations-per-minute", "5"}, true, 1, false, 2, 5,
         12, "", "from this address", "registered just now", false, nullptr, registerIdentity, true},
        {"ExchangeMessages", {"--address-messages", "60", "--queue-bytes", "12800"}, false, 48, true, 60, 100, 0,
         "This device has", "--address-messages", "The queue holds", true, nullptr, sendToExchange},
        {"ExchangeReceives", {"--address-receives", "30"}, false, 25, true, 30, 0, 0, "This device received",
         "--address-receives", "", true,
         [](AddressBounds& t) {
             // Forty players' ids wait, put by a device on 127.0.0.1.
             Identity seeder = t.identity();
             Client at(t.cloud->port(), "127.0.0.1", true);
             for (int i = 0; i < 40; ++i) ASSERT_TRUE(sendToExchange(t, at, seeder, i).taken);
         },
         receiveFromExchange},
        {"StoreBytes",
         {"--device-bytes", "150000", "--address-bytes", "400000", "--database-bytes", "1000000"},
         false, 2, true, 6, 14, 0, "--device-bytes", "--address-bytes", "--database-reserve", true, nullptr, writeAnItem},
    };
    return rows;
}

// Takes `who` as far as it goes at `client`, at most `most` times: how many were taken, and the
// refusal that stopped it (none when it took them all).
std::pair<int, std::optional<Take>> takeUntilRefused(AddressBounds& t, Client& client, Identity& who, int most) {
    for (int n = 0; n < most; ++n)
        if (Take take = t.resource().take(t, client, who, n); !take.taken) return {n, take};
    return {most, std::nullopt};
}

TEST_P(AddressBounds, EachHolderIsHeldToItsBoundAndAnotherAddressIsServed) {
    const Resource& r = resource();
    cloud = std::make_unique<testsupport::CloudProcess>(r.settings);
    ASSERT_TRUE(cloud->running());
    if (r.prepare) r.prepare(*this);
    if (HasFatalFailure()) return;
    const auto begun = Clock::now();
    // What a bound may have given back while the test ran.
    const auto refilled = [&] {
        return r.refillSeconds > 0 ? static_cast<int>(std::chrono::duration<double>(Clock::now() - begun).count() /
                                                      r.refillSeconds) + 1
                                   : 0;
    };
    // Each device of an address takes what it may (a new one when its own bound refuses it, or
    // once it took its one registration), until the address's bound or the cloud's refuses; the
    // device it refused is kept in `last`.
    Identity last;
    const auto fillAddress = [&](Client& at, int* total) {
        for (int devices = 0; devices < 20; ++devices) {
            last = identity();
            const auto [taken, refused] = takeUntilRefused(*this, at, last, r.perDevice + (r.deviceRefused ? 1 : 0));
            *total += taken;
            EXPECT_LE(taken, r.perDevice);
            if (refused && !(r.deviceRefused && refused->refusal.find(r.deviceWords) != std::string::npos)) return *refused;
        }
        ADD_FAILURE() << "twenty devices of " << at.address() << " were never refused";
        return Take{};
    };

    bool playerServed = true;
    switch (holder()) {
        case Holder::device: {
            // One device at 127.0.0.2 takes past its bound: refused (or, registering again, holding
            // nothing more); then another device of the same address still takes one.
            Client at = client(0);
            Identity who = identity();
            const auto [taken, refused] = takeUntilRefused(*this, at, who, r.perDevice + 3);
            if (r.deviceRefused) {
                EXPECT_EQ(taken, r.perDevice);
                ASSERT_TRUE(refused);
                EXPECT_NE(refused->refusal.find(r.deviceWords), std::string::npos) << refused->refusal;
            } else {
                EXPECT_EQ(taken, r.perDevice + 3) << (refused ? refused->refusal : "");
            }
            Identity neighbour = identity();
            EXPECT_TRUE(r.take(*this, at, neighbour, 0).taken) << "the device's bound is its own, not its address's";
            break;
        }
        case Holder::connection:
        case Holder::address: {
            // Devices made by the dozen at 127.0.0.2, on one connection or each request on its own,
            // are refused together at the address's bound.
            Client at = client(0, holder() == Holder::connection);
            int total = 0;
            const Take refusal = fillAddress(at, &total);
            EXPECT_GE(total, r.perAddress);
            EXPECT_LE(total, 2 * r.perAddress + refilled());
            EXPECT_NE(refusal.refusal.find(r.addressWords), std::string::npos) << refusal.refusal;
            if (holder() == Holder::connection) EXPECT_EQ(at.connections(), 1) << "all of it on one connection";
            if (r.keptAcrossRestarts) {
                // The device the address's bound refused, past its share, is refused again.
                cloud->stop();
                ASSERT_TRUE(cloud->start(true));
                Client again = client(0);
                const Take after = r.take(*this, again, last, 0);
                EXPECT_FALSE(after.taken) << "a restarted cloud forgot what the address holds";
                EXPECT_NE(after.refusal.find(r.addressWords), std::string::npos) << after.refusal;
            }
            break;
        }
        case Holder::addresses: {
            // Addresses one after another take what each may, until the cloud's own bound (if
            // any) refuses: no address's bound is another's.
            int total = 0;
            Take refused;
            int addresses = 0;
            for (; addresses < 8; ++addresses) {
                Client at = client(addresses);
                int own = 0;
                refused = fillAddress(at, &own);
                total += own;
                EXPECT_LE(own, 2 * r.perAddress + refilled()) << at.address();
                if (refused.refusal.find(r.addressWords) != std::string::npos) {
                    EXPECT_GE(own, r.perAddress) << at.address();
                } else {
                    break;
                }
                if (r.perCloud == 0 && addresses == 2) break;
            }
            if (r.perCloud > 0) {
                EXPECT_GE(total, r.perCloud);
                EXPECT_LE(total, 2 * r.perCloud + refilled());
                EXPECT_NE(refused.refusal.find(r.cloudWords), std::string::npos) << refused.refusal;
                // However many addresses took the cloud's registrations, a new player elsewhere
                // registers within his address's share.
                playerServed = r.othersServed;
            } else {
                EXPECT_EQ(addresses, 2) << "three addresses each took its own";
            }
            break;
        }
    }

    // A player at another address: served, unless a crowd of addresses took all the cloud holds
    // (and the cloud keeps no share for an address that took none).
    Client player = client(100);
    Identity you = identity();
    const Take yours = r.take(*this, player, you, 0);
    EXPECT_EQ(yours.taken, playerServed) << yours.refusal;
    if (!playerServed) EXPECT_NE(yours.refusal.find(r.cloudWords), std::string::npos) << yours.refusal;
}

INSTANTIATE_TEST_SUITE_P(EveryResourceAndHolder, AddressBounds,
                         ::testing::Combine(::testing::Range<size_t>(0, 4),
                                            ::testing::Values(Holder::connection, Holder::device, Holder::address,
                                                              Holder::addresses)),
                         [](const auto& info) {
                             return std::string(resources()[std::get<0>(info.param)].name) + "_" +
                                    nameOf(std::get<1>(info.param));
                         });

}  // namespace address_bounds
