// XRBaseRemoteConfig: the base of every remotely tunable configuration of the game.
//
// A subclass declares in setupMapping which key paths of the remote document feed which of its
// properties (each with a built-in default) and may map handler objects that receive a whole
// section. The base keeps the last good document in the user-defaults store (under
// defaultsKeyStoredValues, with the time of that download under defaultsKeyLastDownload),
// applies it at start, downloads a fresh one on request, applies it, and reports progress as a
// status number (posted as kXRRemoteConfigStatusChangedNotification) and through queued
// success and failure callbacks.
//
//   class MyConfig : public XRJSONRemoteConfig {
//   public:
//       MyConfig() { init(); }                   // constructors call init() last
//       int fishes = 0;
//       void setupMapping() override { mapRemoteKeyPath("fish_count", "fishes", &fishes, 3); }
//       std::string remoteFileLocation() const override { return "http://127.0.0.1:8080/my.json"; }
//   };
//
// Values are checked when a document is applied: one of the wrong kind for its property
// (a text where a number is mapped, an object where a list is) puts the built-in default back,
// with a log line. Every outcome of a download answers all waiting callbacks once: success
// callables on success, failure callables on failure, and both lists are emptied. The stored
// copy's entity tag is kept beside it, so a download revalidates that copy (a 304 answer
// applies it again as the current document).
//
// Main thread only: construction, registration, applying, the download's answer (on the main
// run loop) and every callback. Depends on: platform net (HTTP client), storage (user defaults
// through ZulFileSaver's store), core (run loop, notifications, clock, log), data (JSON).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/crypto/bytes.h"
#include "platform/data/json.h"
#include "services/remote_config/XRBaseRemoteConfigProtocol.h"
#include "services/remote_config/remote_value.h"

namespace platform {
class HttpTask;
struct HttpResponse;
}  // namespace platform

// The status numbers (XRRemoteConfigStatus).
inline constexpr int kXRRemoteConfigStatusNothingApplied = 0;
inline constexpr int kXRRemoteConfigStatusLocal = 1;        // stored or built-in configuration in force
inline constexpr int kXRRemoteConfigStatusDownloading = 2;
inline constexpr int kXRRemoteConfigStatusFailed = 3;       // the connection failed
inline constexpr int kXRRemoteConfigStatusDownloaded = 4;

inline constexpr const char* kXRRemoteConfigStatusChangedNotification =
    "is.sorvenda.RemoteConfig.statusChangedNotification";

// What failure callables receive: the network error code (platform::net_error), its text and
// the address that failed.
struct RemoteConfigError {
    int code = 0;
    std::string description;
    std::string failingURL;
};

class XRBaseRemoteConfig {
public:
    using SuccessBlock = std::function<void()>;
    using FailureBlock = std::function<void(const RemoteConfigError&)>;

    XRBaseRemoteConfig(const XRBaseRemoteConfig&) = delete;
    XRBaseRemoteConfig& operator=(const XRBaseRemoteConfig&) = delete;
    // A download still running is withdrawn: its answer never arrives.
    virtual ~XRBaseRemoteConfig();

    // --- Registration (mostly from setupMapping) ---
    // mapRemoteKeyPath:toLocalAttribute:defaultValue: (and the defaultInt/Float/Double/Bool
    // forms, by the property's type): records that `keyPath` feeds the property `attribute`,
    // held in `property`, and sets it to the default now.
    template <class T>
    void mapRemoteKeyPath(const std::string& keyPath, const std::string& toLocalAttribute, T* property, T defaultValue,
                          bool jsonEncrypted = false);
    // mapRemoteKeyPath:ToLocalClass:[jsonEncrypted:]: `handler` receives the value at `keyPath`.
    // Mapping the key path again replaces its handler. The handler is not owned: the game's
    // handlers live for the whole run.
    void mapRemoteKeyPath(const std::string& keyPath, XRBaseRemoteConfigProtocol* ToLocalClass, bool jsonEncrypted = false);
    // mapRemoteKeyPath:ToLocalClass:defaultValues:[jsonEncrypted:]: the same, and hands the
    // handler `defaultValues` under the key path at once.
    void mapRemoteKeyPath(const std::string& keyPath, XRBaseRemoteConfigProtocol* ToLocalClass,
                          const platform::Json& defaultValues, bool jsonEncrypted = false);

    // --- Operations for callers ---
    // Applies the stored document, if any: the properties and handlers take its values, the
    // status becomes 1 and the success callables run. Without one nothing happens.
    void loadDefaults();
    // Queues each given callable and starts the download (downloadRemoteFile).
    void executeBlockWhenDownloaded(SuccessBlock success, FailureBlock onFailure);
    // Starts a download unless one is running.
    void downloadRemoteFile();
    // Whether a download is due by redownloadRate.
    bool needsToDownloadRemoteFile() const;
    int XRRemoteConfigStatus() const { return status_; }
    int responseStatusCode() const { return responseStatusCode_; }

    // Encrypted values: the cipher key is the SHA-256 digest of `passPhrase`.
    void configureCryptoKey(const std::string& passPhrase);
    // `data` sealed under the configuration's key, as a document's encrypted value carries it
    // (before Base64); nothing without a key or on error.
    std::optional<platform::Bytes> encryptData(const platform::Bytes& data) const;

    // --- Overridden by subclasses ---
    // Applies a document; the base treats it as one section.
    virtual void applyMapping(const platform::Json& section);
    // The document in the downloaded bytes; the base accepts none.
    virtual std::optional<platform::Json> parseDownloadedData(const std::string& data);
    // The document's address; the base has none.
    virtual std::string remoteFileLocation() const { return {}; }
    virtual void setupMapping() {}
    virtual double redownloadRate() const { return 0.0; }
    virtual double timeoutInterval() const { return 30.0; }
    virtual std::string defaultsKeyStoredValues() const { return "is.qvo.RemoteConfig.config"; }
    virtual std::string defaultsKeyLastDownload() const { return "is.qvo.RemoteConfig.lastDownload"; }

    // remote key path -> property name, as registered.
    const std::map<std::string, std::string>& mapping() const { return mapping_; }
    // The stored document's entity tag, kept beside it.
    std::string defaultsKeyStoredETag() const { return defaultsKeyStoredValues() + ".etag"; }

protected:
    XRBaseRemoteConfig();
    // Construction's end, called last by the most derived constructor: setupMapping, then the
    // stored document (so it is in force as soon as construction ends).
    void init();
    // loadConfig: the same as loadDefaults.
    void loadConfig();

    // The key paths a section gave a value (properties and handlers), gathered over the
    // sections of one document so that what none of them held can be reported once.
    using FoundKeys = std::set<std::string>;
    // Applies one section: every mapped property found in it, then every handler.
    void applySection(const platform::Json& section, FoundKeys& found);
    // One log line naming the mapped key paths that no applied section held.
    void reportMissingKeys(const FoundKeys& found) const;

private:
    struct Binding {
        std::string keyPath;
        std::string attribute;
        platform::Json defaultValue;
        std::function<bool(const platform::Json&)> assign;  // false: wrong kind, nothing changed
        bool encrypted = false;
    };
    struct Handler {
        std::string keyPath;
        XRBaseRemoteConfigProtocol* object = nullptr;
        bool encrypted = false;
    };

    void addBinding(Binding binding);
    std::optional<platform::Json> decoded(const platform::Json& value, bool encrypted) const;
    void statusChanged(int status);
    void downloadFinished(const platform::HttpResponse& response, const std::string& url);
    void connectionFailed(const RemoteConfigError& error);
    void usingLocalConfig();
    void executeAllSuccessBlocks();
    std::optional<platform::Json> storedDocument() const;

    int status_ = kXRRemoteConfigStatusNothingApplied;
    int responseStatusCode_ = 0;
    std::string receivedData_;
    std::map<std::string, std::string> mapping_;
    std::vector<Binding> bindings_;  // registration order
    std::vector<Handler> classMapping_;
    std::vector<SuccessBlock> successBlockArray_;
    std::vector<FailureBlock> failureBlockArray_;
    platform::Bytes cryptoKey_;
    std::map<std::string, bool> encryptedJsonFields_;
    std::shared_ptr<platform::HttpTask> download_;
};

template <class T>
void XRBaseRemoteConfig::mapRemoteKeyPath(const std::string& keyPath, const std::string& toLocalAttribute, T* property,
                                          T defaultValue, bool jsonEncrypted) {
    *property = defaultValue;
    addBinding(Binding{keyPath, toLocalAttribute, platform::Json(defaultValue),
                       [property](const platform::Json& value) { return remote_config::readRemoteValue(value, *property); },
                       jsonEncrypted});
}
