// Least form of the shell's shared HTTP helper (AsyncronousConnection and its delegate), until
// the shell's own lands: one GET at a time, each try made by the remote configuration's
// request (which answers as the helper does), answers on the main run loop. A connection
// error, a status from 400 to 599 or no answer within 60 s is tried again, four tries in all,
// before the delegate hears noInformationReturned. An answer with a "Location" header goes to
// responseLocationReceived; otherwise an "Etag" header goes to eTagReceived and then the body
// to dataReceived (nothing for a body under 11 bytes). While a request runs, a new one is
// refused at once with noInformationReturned; the delegate is called before the helper is free
// again. Main thread only.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "services/remote_config/ab_document_request.h"

namespace platform {
class HttpTask;
}

namespace multiplayer_stubs {

// The helper's delegate: the same four answers.
using AsyncronousConnectionDelegate = remote_config::ABDocumentListener;

class AsyncronousConnection : private remote_config::ABDocumentListener {
public:
    static AsyncronousConnection& sharedAsyncronousConnection();

    // GET `url`, with "If-None-Match" when an entity tag is given. The delegate is held (not
    // owned) until the request ends.
    void httpRequest(const std::string& url, const std::optional<std::string>& etag,
                     AsyncronousConnectionDelegate* delegate);
    // A request is running (new ones are refused).
    bool isBusy() const { return ocupado_; }
    // Drops a request in flight without answering it (tests).
    void cancelForTests();

private:
    void tenta();
    void termina();
    // The answers of one try.
    void dataReceived(const std::optional<std::string>& data) override;
    void eTagReceived(const std::string& etag) override;
    void responseLocationReceived(const std::string& location) override;
    void noInformationReturned() override;

    std::string url_;
    std::optional<std::string> etag_;
    AsyncronousConnectionDelegate* delegate_ = nullptr;
    int tentativas_ = 0;
    bool ocupado_ = false;
    std::shared_ptr<platform::HttpTask> tarefa_;
};

}  // namespace multiplayer_stubs

using multiplayer_stubs::AsyncronousConnection;
using multiplayer_stubs::AsyncronousConnectionDelegate;
