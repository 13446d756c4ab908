// Least form of the shell's shared HTTP helper (see AsyncronousConnection.h).
#include "Multiplayer/stubs/AsyncronousConnection.h"

#include "platform/net/http_client.h"

namespace multiplayer_stubs {
namespace {
// Counts the first try too: tries 1, 2 and 3 may fail and be repeated, and a failure on try 4 goes
// to the delegate.
constexpr int kTentativas = 4;
}  // namespace

AsyncronousConnection& AsyncronousConnection::sharedAsyncronousConnection() {
    static auto* connection = new AsyncronousConnection();
    return *connection;
}

void AsyncronousConnection::httpRequest(const std::string& url, const std::optional<std::string>& etag,
                                        AsyncronousConnectionDelegate* delegate) {
    // The refused caller gets its answer before this call returns, and the fields of the running
    // request stay untouched.
    if (ocupado_) {
        if (delegate) delegate->noInformationReturned();
        return;
    }
    ocupado_ = true;
    url_ = url;
    etag_ = etag;
    delegate_ = delegate;
    tentativas_ = 0;
    tenta();
}

// Each try reuses the stored URL and entity tag, and its task handle replaces the one of the
// previous try.
void AsyncronousConnection::tenta() {
    ++tentativas_;
    tarefa_ = remote_config::requestWithETag(url_, etag_, *this);
}

// The delegate has had its answer: the helper is free again.
void AsyncronousConnection::termina() {
    tarefa_.reset();
    delegate_ = nullptr;
    ocupado_ = false;
}

void AsyncronousConnection::dataReceived(const std::optional<std::string>& data) {
    if (delegate_) delegate_->dataReceived(data);
    termina();
}

// Does not end the request: the helper stays busy, with its delegate kept, so that the
// dataReceived that follows still finds it.
void AsyncronousConnection::eTagReceived(const std::string& etag) {
    if (delegate_) delegate_->eTagReceived(etag);
}

void AsyncronousConnection::responseLocationReceived(const std::string& location) {
    if (delegate_) delegate_->responseLocationReceived(location);
    termina();
}

void AsyncronousConnection::noInformationReturned() {
    if (tentativas_ < kTentativas) {
        tenta();
        return;
    }
    if (delegate_) delegate_->noInformationReturned();
    termina();
}

// termina clears the delegate without calling it, which is why the caller hears nothing.
void AsyncronousConnection::cancelForTests() {
    if (tarefa_) tarefa_->cancel();
    termina();
}

}  // namespace multiplayer_stubs
