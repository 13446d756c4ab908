/*
 * Registers devices and hands them short-lived credentials, keeping both in two tables of the
 * shared store and the credentials also in a memory map. prepare() has to run before any request,
 * since it makes the tables; registerRoutes() then ties each row of the operations table to its
 * handler. A device registers first, and getToken() checks its signature against the key kept
 * then, writes new credentials, retires the surplus and answers them encrypted. lookup() reads the
 * same credentials back for signature checks, from the map first. Where both locks are held, the
 * store's is taken before cacheLock_; the reverse order could deadlock.
 */
#include "token_vending_service.h"

#include <chrono>
#include <cmath>

#include "platform/crypto/aes_cbc.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "http/operation_parameters.h"
#include "platform/crypto/random_bytes.h"
#include "platform/core/utc_text.h"
#include "platform/data/statement.h"
#include "common/sql_bind.h"

namespace cloud {

namespace {

constexpr double kTimestampWindowSeconds = 15 * 60;

// Upper-case digits are refused, so a uid has one spelling as the table's primary key. The fixed
// 32 digits also make a key decode to the 16 bytes that AES-128 takes.
bool isDeviceHex(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Random text of `length` characters from `alphabet`.
std::string randomText(size_t length, std::string_view alphabet) {
    std::string out;
    const auto bytes = platform::secureRandomBytes(length).value_or(std::string(length, '\0'));
    // The remainder favours no character only when the alphabet's length divides 256, as the 32
    // and 64 used here do. With 32 letters, byte 77 gives index 13, an N. An alphabet of another
    // length would skew the choice.
    for (unsigned char b : bytes) out.push_back(alphabet[b % alphabet.size()]);
    return out;
}

// Returns nothing, so a handler can answer and leave in one return statement.
void answer(Response& response, int status, const std::string& text) {
    response.status = status;
    response.setContent(text, "text/plain");
}

}  // namespace

// Read from the system clock, not a steady one, because the times are stored and compared again
// after a restart, and also with the devices' own timestamps.
double cloudNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string senderIdOf(const std::string& device) {
    // Sixteen hex digits are the first 8 bytes of the digest. The prefix is already in capitals,
    // so the loop below changes just the hex letters.
    std::string id = "AIDA" + platform::hexEncode(platform::sha256(device)).substr(0, 16);
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

bool TokenVendingService::prepare(std::string* error) {
    std::lock_guard lock(store_.lock());
    // Each statement leaves an existing table or index as it is. The seen column is added apart,
    // so that a table made without it gains it; its old rows then hold null there, which the sweep
    // allows for.
    if (!store_.database().exec(
            "CREATE TABLE IF NOT EXISTS tvm_devices (uid TEXT PRIMARY KEY, device_key TEXT NOT NULL, "
            "registered REAL NOT NULL);"
            "CREATE TABLE IF NOT EXISTS tvm_credentials (access_key TEXT PRIMARY KEY, secret_key TEXT NOT NULL, "
            "session_token TEXT NOT NULL, uid TEXT NOT NULL, issued REAL NOT NULL, expires REAL NOT NULL);"
            "CREATE INDEX IF NOT EXISTS tvm_credentials_by_expiry ON tvm_credentials (expires);"
            "CREATE INDEX IF NOT EXISTS tvm_credentials_by_device ON tvm_credentials (uid)") ||
        !addColumn(store_.database(), "tvm_devices", "seen", "REAL")) {
        *error = "cannot prepare the token tables: " + store_.database().lastErrorMessage();
        return false;
    }
    // Has to follow the added column, which the sweep reads. nextSweep_ starts at 0, so this first
    // call does sweep; a failed sweep does not fail the start.
    sweep(store_.database());
    return true;
}

void TokenVendingService::sweep(platform::Database& db) {
    const double now = cloudNow();
    if (now < nextSweep_) return;
    // Set before the deletes, so a sweep that fails is tried again an hour later and not at every
    // request. A sweep at 10000 lets the next one run from 13600. The store's lock, held by the
    // callers, guards this field.
    nextSweep_ = now + 3600;
    // A device is seen when it registers or asks for credentials (one registered before that was
    // noted counts from its registration).
    const bool swept =
        execute(db, "DELETE FROM tvm_credentials WHERE expires < ?1", now - kExpiredKeptSeconds) &&
        execute(db, "DELETE FROM tvm_devices WHERE COALESCE(seen, registered) < ?1", now - kUnseenDeviceSeconds) &&
        execute(db, "DELETE FROM tvm_credentials WHERE uid NOT IN (SELECT uid FROM tvm_devices)");
    if (!swept) return;
    std::lock_guard cache(cacheLock_);
    cache_.clear();  // looked up again from the store, which keeps only the live ones
}

bool TokenVendingService::retireOldest(platform::Database& db, const std::string& uid) {
    // Sorted newest first, the offset skips the kMostHeld rows to keep, and a limit of -1 takes
    // all the rest. With credentials issued at 1, 2, 3, 4 and 5, those of 5, 4 and 3 stay and 2
    // and 1 go. The rowid settles equal times in favour of the later insert.
    auto retired = bound(db,
                         "DELETE FROM tvm_credentials WHERE access_key IN (SELECT access_key FROM tvm_credentials "
                         "WHERE uid = ?1 ORDER BY issued DESC, rowid DESC LIMIT -1 OFFSET ?2) RETURNING access_key",
                         uid, kMostHeld);
    if (!retired.isValid()) return false;
    std::lock_guard cache(cacheLock_);
    for (;;) {
        const auto step = retired.step();
        if (step == platform::Statement::Step::Done) return true;
        if (step != platform::Statement::Step::Row) return false;
        // The map must lose each deleted key too, or lookup() would go on accepting it from
        // memory. A key that was not cached is simply passed over.
        cache_.erase(retired.columnText(0));
    }
}

std::optional<IssuedCredentials> TokenVendingService::lookup(const std::string& accessKey) {
    {
        // This lock is let go before the store's is taken. Other methods take cacheLock_ while
        // holding the store's lock, so keeping it here could leave two threads waiting for each
        // other.
        std::lock_guard lock(cacheLock_);
        if (auto it = cache_.find(accessKey); it != cache_.end()) return it->second;
    }
    std::lock_guard lock(store_.lock());
    // The join drops credentials whose device row is gone. Expiry is not tested here: the time is
    // returned with the rest for the caller to judge.
    auto find = store_.database().prepare(
        "SELECT c.secret_key, c.session_token, c.expires, c.uid, d.registered FROM tvm_credentials c "
        "JOIN tvm_devices d ON d.uid = c.uid WHERE c.access_key = ?1");
    // A miss is not cached, so a key issued later is found. A store error looks the same to the
    // caller as an unknown key.
    if (!find.isValid() || !find.bindText(1, accessKey) || find.step() != platform::Statement::Step::Row)
        return std::nullopt;
    IssuedCredentials issued{find.columnText(0), find.columnText(1), find.columnDouble(2), find.columnText(3),
                             find.columnDouble(4)};
    std::lock_guard cache(cacheLock_);
    // Cached while the store's lock is still held. Otherwise a sweep or a retirement could delete
    // the row between the read and this line, and the map would keep credentials the store had
    // forgotten.
    cache_[accessKey] = issued;
    return issued;
}

namespace {

// The server's operations, named by their paths, each with the parameters of its query; any
// other parameter is refused (400, naming it).
using TokenVendingHandler = void (TokenVendingService::*)(const Request&, Response&);
// The rows last as long as the program, which lets the route handlers keep references to them. A
// new row gets its route and its place in operations() without further code.
constexpr Operation<TokenVendingHandler> kTokenVendingOperations[] = {
    {.name = "/registerdevice",
     .method = "GET",
     .path = "/registerdevice",
     .parameters = {"uid", "key"},
     .handler = &TokenVendingService::registerDevice},
    {.name = "/gettoken",
     .method = "GET",
     .path = "/gettoken",
     .parameters = {"uid", "timestamp", "signature"},
     .handler = &TokenVendingService::getToken},
};

}  // namespace

std::vector<Operation<>> TokenVendingService::operations() { return described(kTokenVendingOperations); }

// The handlers capture this service by pointer, so it has to outlive the server's use of them.
void TokenVendingService::registerRoutes(HttpServer& server) {
    for (const auto& operation : kTokenVendingOperations)
        server.route(std::string(operation.method), std::string(operation.path),
                     [this, &operation](const Request& request, Response& response) {
                         if (const auto why = refusedRequest(request, operation)) return answer(response, 400, *why + "\n");
                         (this->*operation.handler)(request, response);
                     });
}

void TokenVendingService::registerDevice(const Request& request, Response& response) {
    const std::string uid = request.param("uid"), key = request.param("key");
    if (!isDeviceHex(uid) || !isDeviceHex(key)) return answer(response, 400, "uid and key must be 32 hex digits\n");
    // Held to the end, so that looking for the uid and inserting it are one step among the
    // threads: two requests for the same new uid cannot both find it absent.
    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    auto find = db.prepare("SELECT device_key FROM tvm_devices WHERE uid = ?1");
    if (!find.isValid() || !find.bindText(1, uid)) return answer(response, 500, "store failure\n");
    // Three outcomes follow: a row is a known device, Done a new one, and anything else a store
    // error, which skips the allowances and ends in the 500 below.
    const auto step = find.step();
    if (step == platform::Statement::Step::Row) {
        // A registered device keeps its key: nobody else may take its identity over.
        if (!sameText(find.columnText(0), key)) return answer(response, 409, "device already registered\n");
        // The key has been compared by now; the read is closed before the same connection writes.
        find.finalize();
        if (!execute(db, "UPDATE tvm_devices SET seen = ?2 WHERE uid = ?1", uid, cloudNow()))
            return answer(response, 500, "store failure\n");
        return answer(response, 200, "OK");
    }
    find.finalize();
    if (step == platform::Statement::Step::Done) {
        // The address's own allowance first: one refused by the cloud's takes nothing from the
        // others. The cloud's is shared fairly among the addresses registering now.
        const std::string& address = request.remoteAddress;
        const bool addressMay = addressRegistrations_.take(address);
        const bool cloudMay = addressMay && registrations_.takeIfFair(address, 1);
        if (!cloudMay) {
            if (addressMay) addressRegistrations_.giveBack(address);
            // The header takes whole seconds, and rounding up keeps a short wait from becoming 0.
            // At 100 registrations a minute the cloud's wait is 0.6 s, sent as 1; at 50 for an
            // address it is 1.2 s, sent as 2.
            const double wait = std::ceil(addressMay ? 1 / registrations_.perSecond()
                                                     : addressRegistrations_.intervalSeconds());
            response.setHeader("Retry-After", std::to_string(static_cast<long long>(wait)));
            return answer(response, 429,
                          addressMay ? "too many devices registered just now, and this address has registered its share "
                                       "of them (vantoro-cloud " +
                                           std::string(sharedBound(Shared::registrations).setting) +
                                           ", shared among the addresses registering now); try again later\n"
                                     : std::string("too many devices registered from this address just now (vantoro-cloud "
                                                   "--registrations-per-address); try again later\n"));
        }
    }
    // A failed read stops here before the insert is tried. The third value fills both registered
    // and seen, so a new device counts as seen from its registration.
    if (step != platform::Statement::Step::Done ||
        !execute(db, "INSERT INTO tvm_devices (uid, device_key, registered, seen) VALUES (?1, ?2, ?3, ?3)", uid, key,
                 cloudNow()))
        return answer(response, 500, "store failure\n");
    sweep(db);
    answer(response, 200, "OK");
}

void TokenVendingService::getToken(const Request& request, Response& response) {
    const std::string uid = request.param("uid");
    const std::string timestamp = request.param("timestamp");
    const std::string signature = request.param("signature");
    const auto signedAt = platform::parseUtcText(timestamp, platform::UtcFormat::iso);
    if (!isDeviceHex(uid) || !signedAt || signature.empty()) return answer(response, 400, "bad request\n");

    std::lock_guard lock(store_.lock());
    auto& db = store_.database();
    auto find = db.prepare("SELECT device_key, registered FROM tvm_devices WHERE uid = ?1");
    if (!find.isValid() || !find.bindText(1, uid)) return answer(response, 500, "store failure\n");
    if (find.step() != platform::Statement::Step::Row) return answer(response, 401, "unknown device\n");
    // Copied out because the statement is finalized before the key is needed again to encrypt the
    // answer.
    const std::string deviceKey = find.columnText(0);
    const double registered = find.columnDouble(1);
    // The signature covers the timestamp exactly as sent, and its key is the 32-character text,
    // not the bytes it decodes to. It is checked before the clock, so a 403 reaches just a device
    // that signed correctly.
    if (!sameText(platform::base64Encode(platform::hmacSha256(deviceKey, timestamp)), signature))
        return answer(response, 401, "wrong signature\n");
    const double now = cloudNow();
    // The difference counts both ways: a device's clock may be up to 900 seconds ahead or behind,
    // and exactly 900 still passes.
    if (std::fabs(*signedAt - now) > kTimestampWindowSeconds)
        return answer(response, 403, "timestamp too far from the server's time\n");

    find.finalize();
    if (!execute(db, "UPDATE tvm_devices SET seen = ?2 WHERE uid = ?1", uid, now))
        return answer(response, 500, "store failure\n");
    // Must come after seen is updated. A device back after 91 days would otherwise be deleted
    // here, and the credentials inserted next would have no device row for lookup() to join.
    sweep(db);
    IssuedCredentials issued;
    const std::string accessKey = "ASIA" + randomText(16, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
    issued.secretKey = randomText(40, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    issued.sessionToken = platform::base64Encode(platform::secureRandomBytes(96).value_or(std::string(96, '\0')));
    // Whole seconds make the stored expiry equal to the one the device is told in milliseconds.
    // With a lifetime of 43200, a now of 1000.7 gives 44200, sent as 44200000.
    issued.expires = std::floor(now + lifetime_);
    issued.device = uid;
    issued.deviceRegistered = registered;
    auto insert = db.prepare(
        "INSERT INTO tvm_credentials (access_key, secret_key, session_token, uid, issued, expires) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // The access key is the primary key, so a repeated one fails the insert and is answered 500
    // instead of replacing another device's credentials.
    if (!insert.isValid() || !insert.bindText(1, accessKey) || !insert.bindText(2, issued.secretKey) ||
        !insert.bindText(3, issued.sessionToken) || !insert.bindText(4, uid) || !insert.bindDouble(5, now) ||
        !insert.bindDouble(6, issued.expires) || insert.step() != platform::Statement::Step::Done)
        return answer(response, 500, "store failure\n");
    insert.finalize();
    // A device holds its newest few: the ones it got before are forgotten.
    if (!retireOldest(db, uid)) return answer(response, 500, "store failure\n");
    {
        std::lock_guard cache(cacheLock_);
        // Reached once the row is written and the older ones retired, so the map does not gain
        // credentials the store refused. The store's lock is still held, which keeps the two in
        // step.
        cache_[accessKey] = issued;
    }

    // The device reads each value as the text between the first two quotes after the name,
    // so the names stand unquoted; the token, the longest random text, comes last.
    const std::string plain = "{accessKey: \"" + accessKey + "\", secretKey: \"" + issued.secretKey +
                              "\", expirationDate: \"" +
                              std::to_string(static_cast<long long>(issued.expires) * 1000) +
                              "\", securityToken: \"" + issued.sessionToken + "\"}";
    const auto iv = platform::secureRandomBytes(platform::kAesBlockSize);
    // Here the key's text is decoded to its 16 bytes, unlike in the signature above. If the
    // decoding or the random IV fails, nothing is encrypted and the answer is 500.
    const auto key = platform::hexDecode(deviceKey);
    const auto cipher = iv && key ? platform::aesCbcEncrypt(*key, *iv, plain) : std::nullopt;
    if (!cipher) return answer(response, 500, "cannot encrypt\n");
    // The IV goes in front of the ciphertext before both are encoded, since the device needs it to
    // decrypt: after decoding, the first 16 bytes are the IV.
    answer(response, 200, platform::base64Encode(*iv + *cipher));
}

}  // namespace cloud
