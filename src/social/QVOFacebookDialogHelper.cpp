/*
 * Builds the parameters of the feed and app-request dialogs, hands them to the social client and
 * turns its answer into query text, an error, or neither when no action was completed. The
 * completion forms work through present() and handleResultOfDialog(); the listener forms wrap them
 * with withListener(), which maps the same answer onto the listener's calls. The dialogDid methods
 * tell the listener directly and share delegate and didCancelDialog, so a WithUrl call has to come
 * before the dialogDidComplete() that reads the flag.
 */
#include "social/QVOFacebookDialogHelper.h"

#include "social/QVOFacebookSessionWithCache.h"
#include "platform/core/log.h"

namespace {

// An absent value adds no key at all, while an empty string is still added as an empty value.
void addWhenGiven(platform::QueryItems& items, const char* key, const std::optional<std::string>& value) {
    if (value) items.emplace_back(key, *value);
}

}  // namespace

// --- Completion forms ------------------------------------------------------------------------------------

void QVOFacebookDialogHelper::present(const std::string& name, platform::QueryItems parameters, bool frictionless,
                                      Completion completion) {
    // The callback holds the completion but not this helper; it is the listener forms that keep
    // the helper alive while the dialog is open.
    platform::SocialClient::shared().presentDialog(
        name, std::move(parameters), frictionless,
        [completion](platform::SocialDialogResult result, const std::string& url, const QVOError& error) {
            handleResultOfDialog(result, url, error, completion);
        });
}

void QVOFacebookDialogHelper::postMessage(const Opt& message, const std::string& userId, const Opt& imageURL,
                                          const Opt& link, const Opt& title, const std::string& dialogName,
                                          Completion completion) {
    platform::QueryItems parameters{{"name", dialogName}, {"to", userId}};
    addWhenGiven(parameters, "description", message);
    addWhenGiven(parameters, "picture", imageURL);
    addWhenGiven(parameters, "link", link);
    addWhenGiven(parameters, "caption", title);
    present("feed", std::move(parameters), false, std::move(completion));
}

void QVOFacebookDialogHelper::sendRequest(const std::string& message, const Opt& data, const std::string& userId,
                                          Completion completion) {
    platform::QueryItems parameters{{"to", userId}, {"message", message}};
    addWhenGiven(parameters, "data", data);
    // The session stores this object when it is reported open and drops it when it is reported
    // closed, so a null pointer asks for the ordinary dialog.
    const bool frictionless = QVOFacebookSessionWithCache::instance().fbFrictionlessCache() != nullptr;
    present("apprequests", std::move(parameters), frictionless, std::move(completion));
}

void QVOFacebookDialogHelper::sendRequest(const std::string& message, const std::string& userId, Completion completion) {
    sendRequest(message, std::nullopt, userId, std::move(completion));
}

void QVOFacebookDialogHelper::sendGeneralRequest(const std::string& message, const Opt& data, Completion completion) {
    platform::QueryItems parameters{{"message", message}};
    addWhenGiven(parameters, "data", data);
    parameters.emplace_back("filters", "all");
    const bool frictionless = QVOFacebookSessionWithCache::instance().fbFrictionlessCache() != nullptr;
    present("apprequests", std::move(parameters), frictionless, std::move(completion));
}

void QVOFacebookDialogHelper::sendGeneralRequest(const std::string& message, Completion completion) {
    sendGeneralRequest(message, std::nullopt, std::move(completion));
}

// --- Listener forms ----------------------------------------------------------------------------------------

void QVOFacebookDialogHelper::withListener(QVOFacebookDialogDelegate* listener, const std::function<void(Completion)>& start) {
    // 1. The dialog holds itself and its listener until the answer.
    delegate = listener;
    // shared_from_this() throws std::bad_weak_ptr when no std::shared_ptr owns the helper. The
    // listener is a plain pointer, so its owner must keep it alive until the answer, and there is
    // room for one listener at a time.
    auto self = shared_from_this();
    // 2.
    start([self](const std::optional<std::string>& query, const QVOError& error) {
        handleDeprecatedResultOfDialog(query, error, self->delegate);
        self->delegate = nullptr;
    });
}

void QVOFacebookDialogHelper::postMessage(const Opt& message, const std::string& userId, const Opt& imageURL,
                                          const Opt& link, const Opt& title, const std::string& dialogName,
                                          QVOFacebookDialogDelegate* listener, const void*) {
    // The lambda can capture by reference because withListener() runs it before returning; what
    // the dialog needs later is copied into its parameters.
    withListener(listener, [&](Completion completion) {
        postMessage(message, userId, imageURL, link, title, dialogName, std::move(completion));
    });
}

void QVOFacebookDialogHelper::sendRequest(const std::string& message, const std::string& userId,
                                          QVOFacebookDialogDelegate* listener, const void* facebook) {
    sendRequest(message, std::nullopt, userId, listener, facebook);
}

void QVOFacebookDialogHelper::sendRequest(const std::string& message, const Opt& data, const std::string& userId,
                                          QVOFacebookDialogDelegate* listener, const void*) {
    withListener(listener, [&](Completion completion) { sendRequest(message, data, userId, std::move(completion)); });
}

void QVOFacebookDialogHelper::sendGeneralRequest(const std::string& message, QVOFacebookDialogDelegate* listener,
                                                 const void* facebook) {
    sendGeneralRequest(message, std::nullopt, listener, facebook);
}

void QVOFacebookDialogHelper::sendGeneralRequest(const std::string& message, const Opt& data,
                                                 QVOFacebookDialogDelegate* listener, const void*) {
    withListener(listener, [&](Completion completion) { sendGeneralRequest(message, data, std::move(completion)); });
}

// --- Results -------------------------------------------------------------------------------------------------

void QVOFacebookDialogHelper::handleResultOfDialog(platform::SocialDialogResult result, const std::string& url,
                                                   const QVOError& error, const Completion& completion) {
    if (!completion) return;
    // 1.
    if (error) {
        platform::logf("%s", error->message.c_str());
        completion(std::nullopt, error);
        return;
    }
    // 2.
    if (result != platform::SocialDialogResult::completed) {
        completion(std::nullopt, nullptr);
        return;
    }
    // 3-4. An empty query counts as one.
    const size_t question = url.find('?');
    if (question == std::string::npos) {
        completion(std::nullopt, nullptr);
        return;
    }
    // For "page?a=1" the mark is at 4, so substr(5) gives "a=1"; for "page?" it gives an empty
    // string, which still counts as a value.
    completion(url.substr(question + 1), nullptr);
}

// Just the presence of a query matters: an empty one reports true, none reports false. An error
// goes to the failure call whatever the query holds.
void QVOFacebookDialogHelper::handleDeprecatedResultOfDialog(const std::optional<std::string>& query, const QVOError& error,
                                                             QVOFacebookDialogDelegate* listener) {
    if (!listener) return;
    if (error)
        listener->handleDialogExhibitionFailed();
    else
        listener->handleDialogExhibitionFinishedWithSuccessAndCompletedAction(query.has_value());
}

// Reads the flag left by the WithUrl call. Both members are then reset, so the next dialog starts
// without a listener and not cancelled.
void QVOFacebookDialogHelper::dialogDidComplete() {
    if (delegate) delegate->handleDialogExhibitionFinishedWithSuccessAndCompletedAction(!didCancelDialog);
    delegate = nullptr;
    didCancelDialog = false;
}

void QVOFacebookDialogHelper::dialogDidNotComplete() {
    if (delegate) delegate->handleDialogExhibitionFinishedWithSuccessAndCompletedAction(false);
    delegate = nullptr;
    didCancelDialog = false;
}

void QVOFacebookDialogHelper::dialogCompleteWithUrl(const std::string& url) {
    const size_t question = url.find('?');
    // A link with nothing after its "?" counts as cancelled: in "page?" the mark is at 4, and 4 +
    // 1 equals the size 5. handleResultOfDialog() takes the same link as completed.
    didCancelDialog = question == std::string::npos || question + 1 == url.size();
}

void QVOFacebookDialogHelper::dialogDidNotCompleteWithUrl(const std::string&) { didCancelDialog = true; }

void QVOFacebookDialogHelper::dialogDidFailWithError(const QVOError&) {
    if (delegate) delegate->handleDialogExhibitionFailed();
    delegate = nullptr;
}

// Entries are cut at "&" and then at their first "=", so "k=a=b" gives k the value "a=b". Keys are
// kept as written, values are decoded, and a repeated key keeps its last value.
std::optional<std::map<std::string, std::string>> QVOFacebookDialogHelper::parseURLParams(const std::string& query) {
    std::map<std::string, std::string> params;
    size_t start = 0;
    // The bound includes size() so that an empty last entry is still looked at: for "a=1&" start
    // becomes 4, the size, substr() gives an empty string, and the whole parse returns nothing. An
    // empty query ends the same way.
    while (start <= query.size()) {
        const size_t amp = query.find('&', start);
        const std::string entry = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const size_t eq = entry.find('=');
        if (eq == std::string::npos) return std::nullopt;
        const auto value = platform::percentDecode(entry.substr(eq + 1), false);
        // A value that can't be decoded is stored as an empty string and doesn't fail the parse.
        params[entry.substr(0, eq)] = value.value_or("");
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return params;
}
