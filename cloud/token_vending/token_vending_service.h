// The token-vending server: gives each device temporary credentials for the database and the
// queues, and is the only place that knows them, so the other services ask it (lookup) when
// they check a request's signature.
//
//   GET /registerdevice?uid=U&key=K   registers a device: U and K are 32 lower-case hex digits
//                                     each. 200 "OK" for a new device or the same pair again;
//                                     409 when U is registered with another key; 400 otherwise.
//   GET /gettoken?uid=U&timestamp=T&signature=S
//                                     T is the device's UTC time "yyyy-MM-ddTHH:mm:ssZ" and S the
//                                     Base64 HMAC-SHA256 of T keyed with the text of K. 200 with
//                                     Base64 of a random 16-byte IV followed by the AES-128-CBC
//                                     (key: K read as hex) of the credentials' text
//                                     {accessKey: "...", secretKey: "...", expirationDate:
//                                     "<milliseconds since 1970>", securityToken: "..."}: each
//                                     value is the text between the first two double quotes
//                                     after its name, as devices read it. 401 for an
//                                     unknown device or a wrong signature; 403 when T is more
//                                     than 15 minutes from the server's clock; 400 otherwise.
// Each takes only the parameters named, each once (its table is in token_vending_service.cpp);
// another, or one given twice, is refused, 400 naming it.
// Credentials run for the lifetime given at start (12 hours unless --token-lifetime says), and
// are forgotten a day after they ran out (till then a request signed with them is refused as
// expired); a device that has neither registered nor asked for credentials for 90 days is
// forgotten with its credentials (it registers again). Both are swept at start and then at most
// once an hour, as devices come. Keys, secrets and tokens are never printed.
//
// What devices keep here is bounded. A device holds at most kMostHeld credentials, live or run
// out: new ones retire its oldest (a request signed with those is refused as one with
// credentials never issued, and the game asks again; it uses only the newest it got). New
// devices register at most `registrationsPerMinute` a minute (that many at once, then about one
// every 60 / N seconds), a bound the client addresses that register now share fairly
// (fair_share.h): past it, an address registers on while its own part stays within the bound
// divided among them, so that no crowd of addresses takes a new player's registration. Those of
// one client address register at most `registrationsPerAddress` a minute (that many at once,
// then one every 60 / N seconds). Past either /registerdevice is answered 429 with Retry-After,
// naming the setting, and the game tries again at its next cloud call. A device that registers
// again (the same pair) counts for neither.
#pragma once
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "store/cloud_store.h"
#include "common/fair_share.h"
#include "http/operation_parameters.h"
#include "common/rate_limit.h"
#include "common/signature_check.h"
#include "http/http_server.h"


namespace cloud {

class TokenVendingService {
public:
    static constexpr double kDefaultLifetimeSeconds = 12 * 3600;
    static constexpr double kExpiredKeptSeconds = 86400;
    static constexpr double kUnseenDeviceSeconds = 90 * 86400;
    static constexpr int kMostHeld = 3;
    static constexpr int kDefaultRegistrationsPerMinute = 100;
    // A school's class behind one address registers its devices in the same minute.
    static constexpr int kDefaultRegistrationsPerAddress = 50;
    // The rows of its table of operations: each operation and the parameters it takes.
    static std::vector<Operation<>> operations();

    TokenVendingService(CloudStore& store, double lifetimeSeconds,
                        int registrationsPerMinute = kDefaultRegistrationsPerMinute,
                        int registrationsPerAddress = kDefaultRegistrationsPerAddress)
        : store_(store),
          lifetime_(lifetimeSeconds),
          registrations_(registrationsPerMinute, registrationsPerMinute / 60.0),
          addressRegistrations_(registrationsPerAddress, 60.0 / registrationsPerAddress) {}

    bool prepare(std::string* error);
    void registerRoutes(HttpServer& server);
    // The two requests, as the routes answer them.
    void registerDevice(const Request& request, Response& response);
    void getToken(const Request& request, Response& response);

    // The credentials issued under `accessKey`, expired ones included.
    std::optional<IssuedCredentials> lookup(const std::string& accessKey);
    CredentialLookup lookupFunction() {
        return [this](const std::string& key) { return lookup(key); };
    }

private:
    // Forgets expired credentials and devices long unseen (under the store's lock), when the last
    // sweep is an hour old.
    void sweep(platform::Database& db);
    // Forgets `uid`'s oldest credentials past kMostHeld (under the store's lock).
    bool retireOldest(platform::Database& db, const std::string& uid);

    CloudStore& store_;
    double lifetime_;
    double nextSweep_ = 0;
    std::mutex cacheLock_;
    std::map<std::string, IssuedCredentials> cache_;  // issued credentials never change
    SharedRate registrations_;                 // of new devices, shared by the addresses registering
    KeyedRateLimit addressRegistrations_;      // of new devices, by the client's address
};

// Seconds since 1970 on the cloud's clock.
double cloudNow();

// How the queues name a device as a message's sender (SenderId): "AIDA" and 16 upper-case hex
// digits of its uid's SHA-256, the same for every message of the device, never the uid itself.
std::string senderIdOf(const std::string& device);

}  // namespace cloud
