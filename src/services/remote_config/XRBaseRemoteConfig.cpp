/*
 * Keeps a table of key paths bound to properties or handler objects and fills them from a JSON
 * document, either the copy in user defaults or one fetched over HTTP. init registers the mapping
 * and then applies the stored copy. A download revalidates that copy by its tag, and
 * downloadFinished either stores and applies the result, falls back to the values in force, or
 * reports a failure. Each outcome sets the status and posts a notification before the queued
 * callables run.
 */
#include "services/remote_config/XRBaseRemoteConfig.h"

#include "base/ZulFileSaver.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/net/http_client.h"
#include "platform/storage/user_defaults.h"
#include "services/remote_config/encrypted_values.h"
#include "services/remote_config/json_values.h"

XRBaseRemoteConfig::XRBaseRemoteConfig() = default;

// The completion callable of a running transfer captures this object, so the transfer is withdrawn
// before the object goes.
XRBaseRemoteConfig::~XRBaseRemoteConfig() {
    if (download_) download_->cancel();
}

// The order matters: applySection visits only what is registered, so a stored document applied
// first would reach nothing.
void XRBaseRemoteConfig::init() {
    setupMapping();
    loadConfig();
}

// ---- Registration ----

void XRBaseRemoteConfig::addBinding(Binding binding) {
    mapping_[binding.keyPath] = binding.attribute;
    encryptedJsonFields_[binding.keyPath] = binding.encrypted;
    // Leaves one binding per key path: registering a path again drops the old entry and puts the
    // new one last. This must come before the push, or the new entry would be erased too.
    std::erase_if(bindings_, [&](const Binding& b) { return b.keyPath == binding.keyPath; });
    bindings_.push_back(std::move(binding));
}

// Mapping a path again replaces the handler in place. The object is not owned or deleted here, so
// it must outlive its mapping; null is allowed and is skipped when applying. A handler mapped
// after init receives nothing from the stored copy until a document is next applied.
void XRBaseRemoteConfig::mapRemoteKeyPath(const std::string& keyPath, XRBaseRemoteConfigProtocol* ToLocalClass,
                                          bool jsonEncrypted) {
    encryptedJsonFields_[keyPath] = jsonEncrypted;
    for (Handler& handler : classMapping_) {
        if (handler.keyPath == keyPath) {
            handler.object = ToLocalClass;
            handler.encrypted = jsonEncrypted;
            return;
        }
    }
    classMapping_.push_back(Handler{keyPath, ToLocalClass, jsonEncrypted});
}

void XRBaseRemoteConfig::mapRemoteKeyPath(const std::string& keyPath, XRBaseRemoteConfigProtocol* ToLocalClass,
                                          const platform::Json& defaultValues, bool jsonEncrypted) {
    mapRemoteKeyPath(keyPath, ToLocalClass, jsonEncrypted);
    // The defaults are handed over as they are, never decrypted, even when jsonEncrypted is true.
    if (ToLocalClass) ToLocalClass->setValues(defaultValues, keyPath);
}

// ---- Applying ----

std::optional<platform::Json> XRBaseRemoteConfig::decoded(const platform::Json& value, bool encrypted) const {
    if (!encrypted) return value;
    return remote_config::openEncryptedValue(cryptoKey_, value);
}

// Touches only what the section contains, so calls can be layered. If "defaults" gives a key 5 and
// a later section gives it 3, it ends at 3, while keys absent from the later section keep their
// earlier value.
void XRBaseRemoteConfig::applySection(const platform::Json& section, FoundKeys& found) {
    for (const Binding& binding : bindings_) {
        const platform::Json* value = remote_config::valueAtKeyPath(section, binding.keyPath);
        if (value == nullptr) continue;
        // Recorded before decoding, so a value that is present but unreadable is not also reported
        // as missing.
        found.insert(binding.keyPath);
        const std::optional<platform::Json> plain = decoded(*value, binding.encrypted);
        if (!plain) continue;
        // A value that cannot be read is passed over like a missing one: what an earlier
        // section (or the built-in default) gave stays.
        if (!binding.assign(*plain)) {
            platform::logf("remote config: \"%s\" should be %s but is %s; it keeps its value",
                           binding.keyPath.c_str(), remote_config::kindName(binding.defaultValue),
                           remote_config::kindName(*plain));
        }
    }
    for (const Handler& handler : classMapping_) {
        const platform::Json* value = remote_config::valueAtKeyPath(section, handler.keyPath);
        if (value == nullptr) continue;
        found.insert(handler.keyPath);
        const std::optional<platform::Json> plain = decoded(*value, handler.encrypted);
        if (plain && handler.object) handler.object->setValues(*plain, handler.keyPath);
    }
}

// Missing bindings are summed up in one log line that names the first in registration order; each
// missing handler section gets its own line.
void XRBaseRemoteConfig::reportMissingKeys(const FoundKeys& found) const {
    size_t missing = 0;
    const std::string* first = nullptr;
    for (const Binding& binding : bindings_) {
        if (found.count(binding.keyPath)) continue;
        if (missing++ == 0) first = &binding.keyPath;
    }
    if (missing > 0) {
        platform::logf("remote config: %zu of %zu keys are not in the document (\"%s\" first); they keep their values",
                       missing, bindings_.size(), first->c_str());
    }
    for (const Handler& handler : classMapping_) {
        if (!found.count(handler.keyPath)) {
            platform::logf("remote config: the document has no \"%s\" section", handler.keyPath.c_str());
        }
    }
}

// Treats the whole document as a single section. A subclass with several sections overrides this
// and shares one found set among them.
void XRBaseRemoteConfig::applyMapping(const platform::Json& section) {
    FoundKeys found;
    applySection(section, found);
    reportMissingKeys(found);
}

// The base class understands no format, so without an override a reply with a new document ends in
// usingLocalConfig.
std::optional<platform::Json> XRBaseRemoteConfig::parseDownloadedData(const std::string& data) { return std::nullopt; }

// ---- Status and callbacks ----

void XRBaseRemoteConfig::statusChanged(int status) {
    // Set before the notification goes out, so observers that ask for the status see the new one.
    status_ = status;
    platform::NotificationCenter::shared().post(kXRRemoteConfigStatusChangedNotification, this);
}

void XRBaseRemoteConfig::executeAllSuccessBlocks() {
    // The failure callables stay for the next failure.
    std::vector<SuccessBlock> waiting = std::move(successBlockArray_);
    // The callables now live in a local list, so one that queues another through
    // executeBlockWhenDownloaded does not disturb the loop below; the new one waits for the next
    // round.
    successBlockArray_.clear();
    for (SuccessBlock& block : waiting) {
        if (block) block();
    }
}

void XRBaseRemoteConfig::connectionFailed(const RemoteConfigError& error) {
    platform::logf("Connection failed! Error - %s %s", error.description.c_str(), error.failingURL.c_str());
    statusChanged(kXRRemoteConfigStatusFailed);
    // The success callables stay: the next success, or the next load of the stored document
    // (the next activation, offline), runs them with the configuration then in force.
    std::vector<FailureBlock> waiting = std::move(failureBlockArray_);
    failureBlockArray_.clear();
    for (FailureBlock& block : waiting) {
        if (block) block(error);
    }
}

// Applies nothing: the properties already hold the values in force. Success callables run here
// too, so they mean that a configuration is ready and not that a new one arrived.
void XRBaseRemoteConfig::usingLocalConfig() {
    statusChanged(kXRRemoteConfigStatusLocal);
    executeAllSuccessBlocks();
}

// ---- The stored copy ----

std::optional<platform::Json> XRBaseRemoteConfig::storedDocument() const {
    const platform::Value stored = ZulFileSaver::userDefaults().object(defaultsKeyStoredValues());
    if (stored.isNull()) return std::nullopt;
    std::optional<platform::Json> document;
    if (stored.isString()) document = platform::parseJson(stored.asString(), "the stored remote configuration");
    // A value that is not text, text that does not parse and JSON that is not an object all count
    // as having no copy.
    if (!document || !document->is_object()) {
        platform::logLine("remote config: the stored document cannot be read; it is ignored");
        return std::nullopt;
    }
    return document;
}

void XRBaseRemoteConfig::loadConfig() {
    std::optional<platform::Json> document = storedDocument();
    // With no usable copy the status stays as it is and the success callables remain queued.
    if (!document) return;
    applyMapping(*document);
    // A download still running keeps status 2: it alone may end it.
    if (!download_) statusChanged(kXRRemoteConfigStatusLocal);
    executeAllSuccessBlocks();
}

// Applies the stored document again; it does not bring back the built-in defaults.
void XRBaseRemoteConfig::loadDefaults() { loadConfig(); }

// With a rate of 3600 and a last download at 10:00, this is false up to and including 11:00 and
// true after it. A missing date or a rate of 0 gives true. downloadRemoteFile does not consult it,
// so a caller that wants the limit must ask first.
bool XRBaseRemoteConfig::needsToDownloadRemoteFile() const {
    const platform::Value last = ZulFileSaver::userDefaults().object(defaultsKeyLastDownload());
    if (!last.isDate() || redownloadRate() == 0.0) return true;
    return last.asDate() < platform::Clock::shared().now() - redownloadRate();
}

// ---- Download ----

void XRBaseRemoteConfig::executeBlockWhenDownloaded(SuccessBlock success, FailureBlock onFailure) {
    // Queued before the download starts, because an empty address fails inside that call. If a
    // download is already running, the callables simply wait for its end.
    if (success) successBlockArray_.push_back(std::move(success));
    if (onFailure) failureBlockArray_.push_back(std::move(onFailure));
    downloadRemoteFile();
}

void XRBaseRemoteConfig::downloadRemoteFile() {
    // The status covers the moments when download_ is empty but work is under way: before the
    // transfer starts, and while downloadFinished applies the document.
    if (status_ == kXRRemoteConfigStatusDownloading || download_) return;
    statusChanged(kXRRemoteConfigStatusDownloading);
    responseStatusCode_ = 0;
    const std::string url = remoteFileLocation();
    if (url.empty()) {
        connectionFailed(RemoteConfigError{-1, "the configuration has no address", ""});
        return;
    }
    platform::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutInterval();
    request.cachePolicy = platform::CachePolicy::ignoreLocalCache;
    // Revalidate the stored copy rather than fetch it again: its tag goes along.
    platform::UserDefaults& store = ZulFileSaver::userDefaults();
    const std::string storedTag = store.string(defaultsKeyStoredETag());
    // The tag is sent only if the stored copy can be read; otherwise a 304 reply would leave
    // nothing to apply.
    if (!storedTag.empty() && storedDocument()) request.headers.set("If-None-Match", storedTag);
    receivedData_.clear();
    download_ = platform::HttpClient::shared().start(std::move(request), [this, url](platform::HttpResponse response) {
        // Released first, so that a success or failure callable run by downloadFinished can start
        // another download.
        download_.reset();
        downloadFinished(response, url);
    });
}

void XRBaseRemoteConfig::downloadFinished(const platform::HttpResponse& response, const std::string& url) {
    if (response.failed()) {
        connectionFailed(RemoteConfigError{response.error, response.errorText, url});
        return;
    }
    responseStatusCode_ = response.status;
    receivedData_ = response.body;
    // The last download date is left alone here, so needsToDownloadRemoteFile does not take an
    // error reply for a fresh copy.
    if (responseStatusCode_ >= 400) {
        usingLocalConfig();
        return;
    }
    platform::UserDefaults& store = ZulFileSaver::userDefaults();
    std::optional<platform::Json> document;
    std::optional<std::string> tag = response.headers.find("ETag");
    if (responseStatusCode_ == 304) {
        // The stored copy is still the server's document.
        document = storedDocument();
        // Taken from the store so that the writes below keep it; a 304 reply without an ETag
        // header would otherwise remove it.
        tag = store.string(defaultsKeyStoredETag());
    } else {
        document = parseDownloadedData(receivedData_);
        if (document && !document->is_object()) {
            platform::logf("remote config: the document is %s, not an object", remote_config::kindName(*document));
            document.reset();
        }
    }
    if (!document) {
        platform::logLine("No parsedData found");
        usingLocalConfig();
        return;
    }
    // Also written after a 304, so a successful revalidation restarts the redownload interval.
    store.setObject(defaultsKeyLastDownload(), platform::Value::date(platform::Clock::shared().now()));
    store.setString(defaultsKeyStoredValues(), platform::writeJson(*document));
    if (tag && !tag->empty()) {
        store.setString(defaultsKeyStoredETag(), *tag);
    } else {
        // An old tag would belong to an earlier document, and sending it with the new copy could
        // bring a 304 for the wrong content.
        store.removeObject(defaultsKeyStoredETag());
    }
    store.synchronize();
    // Values are applied before the status changes and the callables run, so both observers and
    // callables find the new configuration.
    applyMapping(*document);
    statusChanged(kXRRemoteConfigStatusDownloaded);
    executeAllSuccessBlocks();
}

// ---- Encrypted values ----

void XRBaseRemoteConfig::configureCryptoKey(const std::string& passPhrase) {
    // Affects only values decoded from now on; a section applied earlier has to be applied again
    // to be opened with the new key.
    cryptoKey_ = remote_config::cryptoKeyForPassPhrase(passPhrase);
}

// Seals with the same key that decoded uses for opening encrypted fields.
std::optional<platform::Bytes> XRBaseRemoteConfig::encryptData(const platform::Bytes& data) const {
    return remote_config::sealBytes(cryptoKey_, data);
}
