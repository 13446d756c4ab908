#include "platform/services/push_relay.h"

#include <algorithm>
#include <utility>

#include "platform/cloud/cloud_calls.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/core/serial_queue.h"
#include "platform/data/json.h"
#include "platform/host/application.h"
#include "platform/net/http_client.h"
#include "platform/services/desktop_notifier.h"

namespace platform {

namespace {

// Where the credential source is asked: it may wait for the network.
SerialQueue& credentialQueue() {
    static auto* queue = new SerialQueue("PushRelayCredentials");
    return *queue;
}

}  // namespace

PushRelay& PushRelay::shared() {
    static auto* relay = new PushRelay();
    return *relay;
}

void PushRelay::start(const std::string& relayURL, const std::string& deviceToken) {
    std::string url = relayURL;
    while (!url.empty() && url.back() == '/') url.pop_back();
    const bool waiting =
        fetching_ || (task_ && !task_->isCancelled() && !task_->isFinished()) || (retry_ && retry_->isValid());
    if (running_ && waiting && url == url_ && deviceToken == token_) return;
    stop();
    url_ = url;
    token_ = deviceToken;
    acknowledged_ = 0;
    retryDelay_ = kFirstRetryDelay;
    running_ = true;
    request();
}

void PushRelay::stop() {
    running_ = false;
    fetching_ = false;
    // The next start asks for credentials again: the profile, and its device, may be another.
    credentials_.reset();
    ++generation_;
    call_.reset();
    if (task_) task_->cancel();
    task_.reset();
    if (retry_) retry_->invalidate();
    retry_.reset();
}

void PushRelay::request() {
    if (!running_) return;
    if (source_ && !credentials_) return fetchCredentials();
    send();
}

void PushRelay::fetchCredentials() {
    fetching_ = true;
    const bool renew = renew_;
    credentialQueue().async([source = source_, renew, generation = generation_, this] {
        auto credentials = source(renew);
        RunLoop::main().post([this, generation, credentials = std::move(credentials)] {
            if (generation != generation_ || !running_) return;
            fetching_ = false;
            if (!credentials) {
                logLine("push relay: no credentials to wait with");
                return retryLater();
            }
            renew_ = false;
            credentials_ = credentials;
            send();
        });
    });
}

void PushRelay::send() {
    HttpRequest r;
    r.url = url_ + "/push/v1/wait?after=" + std::to_string(acknowledged_) + "&wait=" + std::to_string(kWaitSeconds);
    r.headers.set("X-Device-Token", token_);
    r.timeoutSeconds = kRequestTimeout;
    if (credentials_) signCloudRequest(r, *credentials_, kSigningRegion, "push", cloudSigningTime());
    // The relay holds a wait until a push comes or the wait ends: its answer is due then. The
    // call ends when its answer comes, not when the main loop gets to it (it may be busy).
    call_ = std::make_shared<CloudCall>("push relay", "/push/v1/wait", kWaitSeconds + CloudCall::kAnswerDue);
    task_ = HttpClient::shared().start(
        r, [this](HttpResponse response) { answered(response); },
        [call = std::weak_ptr<CloudCall>(call_)](const HttpResponse& response) {
            const std::shared_ptr<CloudCall> ended = call.lock();
            if (!ended) return;  // the wait was given up
            if (response.failed())
                ended->failed({response.errorText.empty() ? "no answer" : response.errorText, false});
            else if (response.status != 200 || !readAnswer(response.body))
                ended->failed({"HTTP " + std::to_string(response.status), true});
            else
                ended->answered();
        });
}

void PushRelay::refused(const HttpResponse& response) {
    const auto answer = parseJson(response.body, "push relay refusal");
    const std::string reason = answer && answer->is_object() ? answer->value("reason", "") : "";
    if (reason == "time") {
        if (clockCorrected_) return retryLater();
        // Signed at a time too far from the relay's: signed again at its time, at once.
        clockCorrected_ = true;
        noteCloudServerTime(response);
        return request();
    }
    if (reason == "token") {
        logLine("push relay: the device token belongs to another device");
        retryDelay_ = kLongestRetryDelay;
        if (tokenRefused_ && refusedToken_ != token_) {
            refusedToken_ = token_;
            RunLoop::main().post(tokenRefused_);
        }
        return retryLater();
    }
    // The credentials were not taken: new ones for the next wait.
    logf("push relay: the credentials were refused (%s)", reason.c_str());
    credentials_.reset();
    renew_ = true;
    retryLater();
}

void PushRelay::retryLater() {
    const double delay = retryDelay_;
    retryDelay_ = std::min(retryDelay_ * 2, kLongestRetryDelay);
    retry_ = RunLoop::main().after(delay, [this] { request(); });
}

std::optional<std::vector<PushRelay::Push>> PushRelay::readAnswer(std::string_view body) {
    const auto answer = parseJson(body, "push relay answer");
    if (!answer || !answer->is_object() || !answer->contains("pushes") || !(*answer)["pushes"].is_array())
        return std::nullopt;
    std::vector<Push> pushes;
    for (const Json& push : (*answer)["pushes"]) {
        if (!push.is_object() || !push.contains("id") || !push["id"].is_number_integer()) continue;
        pushes.push_back({push["id"].get<long long>(), push.contains("payload") ? push["payload"] : Json::object()});
    }
    return pushes;
}

void PushRelay::answered(const HttpResponse& response) {
    task_.reset();
    if (!running_) return;
    const auto pushes = response.failed() || response.status != 200 ? std::nullopt : readAnswer(response.body);
    call_.reset();  // told how it ended as its answer came
    if (!response.failed() && response.status == 403) return refused(response);
    if (!pushes) {
        if (!response.failed()) logf("push relay: unexpected answer (status %d)", response.status);
        retryLater();
        return;
    }
    retryDelay_ = kFirstRetryDelay;
    clockCorrected_ = false;
    for (const Push& push : *pushes) {
        acknowledged_ = std::max(acknowledged_, push.id);
        const Json& payload = push.payload;
        Application& app = Application::shared();
        // Away from the game (another window in front, minimised), the desktop shows the alert.
        if (app.state() != ApplicationState::Active && payload.is_object() && payload.contains("aps") &&
            payload["aps"].is_object() && payload["aps"].contains("alert") && payload["aps"]["alert"].is_string())
            showDesktopNotification("Vantoro", payload["aps"]["alert"].get<std::string>());
        ++delivered_;
        app.receiveRemoteNotification(payload);
        if (!running_) return;  // the game stopped waiting meanwhile
    }
    request();
}

}  // namespace platform
