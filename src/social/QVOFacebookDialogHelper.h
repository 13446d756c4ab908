// QVOFacebookDialogHelper: the social network's web dialogs for the game, shown in the desktop's
// browser by the platform's social client: the feed dialog (a message with a link and a picture
// on a user's wall), the app-request dialog to one user, and the general app-request dialog in
// which the player picks friends. A caller either gives a completion handler, which receives the
// query text of the dialog's closing link, or a listener, told whether the dialog was completed
// with an action. Make it with std::make_shared: it keeps itself (and its listener) until the
// dialog has answered, and answers once. Main thread.
// Depends on: the platform social client, QVOFacebookSessionWithCache (frictionless recipients).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "social/QVOFacebookSession.h"

class QVOFacebookDialogDelegate {
public:
    virtual ~QVOFacebookDialogDelegate() = default;
    virtual void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) {}
    virtual void handleDialogExhibitionFailed() {}
};

class QVOFacebookDialogHelper : public std::enable_shared_from_this<QVOFacebookDialogHelper> {
public:
    using Completion = std::function<void(const std::optional<std::string>& query, const QVOError& error)>;
    using Opt = std::optional<std::string>;

    // --- Completion forms ---------------------------------------------------------------------------
    void postMessage(const Opt& message, const std::string& ToWallOfUserWithId, const Opt& WithImageURL,
                     const Opt& LinkToBeDisplayed, const Opt& DialogTitle, const std::string& DialogName,
                     Completion WithCompletionHandler);
    void sendRequest(const std::string& message, const Opt& WithData, const std::string& ToUserWithId,
                     Completion WithCompletionHandler);
    void sendRequest(const std::string& message, const std::string& ToUserWithId, Completion WithCompletionHandler);
    void sendGeneralRequest(const std::string& message, const Opt& WithData, Completion WithCompletionHandler);
    void sendGeneralRequest(const std::string& message, Completion WithCompletionHandler);

    // --- Listener forms (the facade's) --------------------------------------------------------------
    void postMessage(const Opt& message, const std::string& ToWallOfUserWithId, const Opt& WithImageURL,
                     const Opt& LinkToBeDisplayed, const Opt& DialogTitle, const std::string& DialogName,
                     QVOFacebookDialogDelegate* WithEventListener, const void* WithFacebook);
    void sendRequest(const std::string& message, const std::string& ToUserWithId, QVOFacebookDialogDelegate* WithEventListener,
                     const void* WithFacebook);
    void sendRequest(const std::string& message, const Opt& WithData, const std::string& ToUserWithId,
                     QVOFacebookDialogDelegate* WithEventListener, const void* WithFacebook);
    void sendGeneralRequest(const std::string& message, QVOFacebookDialogDelegate* WithEventListener, const void* WithFacebook);
    void sendGeneralRequest(const std::string& message, const Opt& WithData, QVOFacebookDialogDelegate* WithEventListener,
                            const void* WithFacebook);

    // --- Result steps -------------------------------------------------------------------------------
    // The client's result kind, closing link and error, turned into the handler's answer.
    static void handleResultOfDialog(platform::SocialDialogResult result, const std::string& Url, const QVOError& Error,
                                     const Completion& WithCompletionHandler);
    // The answer told to the listener.
    static void handleDeprecatedResultOfDialog(const std::optional<std::string>& query, const QVOError& Error,
                                               QVOFacebookDialogDelegate* Delegate);
    // The answers of the client's older kind of dialog, which the game never shows: the first two
    // tell the listener (completed unless cancelled) and let it go, the next two note a cancel.
    void dialogDidComplete();
    void dialogDidNotComplete();
    void dialogCompleteWithUrl(const std::string& url);
    void dialogDidNotCompleteWithUrl(const std::string& url);
    void dialogDidFailWithError(const QVOError& error);
    bool dialogShouldOpenURLInExternalBrowser(const std::string& url) const { return false; }
    // "a=1&b=x%20y" into a dictionary; nothing when an entry has no "=".
    static std::optional<std::map<std::string, std::string>> parseURLParams(const std::string& query);

    QVOFacebookDialogDelegate* delegate = nullptr;  // held until the dialog has answered
    bool didCancelDialog = false;

private:
    void present(const std::string& name, platform::QueryItems parameters, bool frictionless, Completion completion);
    // The listener form: runs `start` with a handler that tells the listener and lets go.
    void withListener(QVOFacebookDialogDelegate* listener, const std::function<void(Completion)>& start);
};
