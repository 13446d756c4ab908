#include "platform/services/push_relay.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/host/application.h"
#include "platform/net/http_client.h"
#include "platform/services/desktop_notifier.h"

namespace platform {

PushRelay& PushRelay::shared() {
    static auto* relay = new PushRelay();
    return *relay;
}

void PushRelay::start(const std::string& relayURL, const std::string& deviceToken) {
    std::string url = relayURL;
    while (!url.empty() && url.back() == '/') url.pop_back();
    const bool waiting = (task_ && !task_->isCancelled() && !task_->isFinished()) || (retry_ && retry_->isValid());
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
    if (task_) task_->cancel();
    task_.reset();
    if (retry_) retry_->invalidate();
    retry_.reset();
}

void PushRelay::request() {
    if (!running_) return;
    HttpRequest r;
    r.url = url_ + "/push/v1/wait?after=" + std::to_string(acknowledged_) + "&wait=" + std::to_string(kWaitSeconds);
    r.headers.set("X-Device-Token", token_);
    r.timeoutSeconds = kRequestTimeout;
    task_ = HttpClient::shared().start(r, [this](HttpResponse response) { answered(response); });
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
    if (!pushes) {
        if (!response.failed()) logf("push relay: unexpected answer (status %d)", response.status);
        retryLater();
        return;
    }
    retryDelay_ = kFirstRetryDelay;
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
