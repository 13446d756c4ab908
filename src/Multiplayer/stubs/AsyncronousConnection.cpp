// Least form of the shell's shared HTTP helper (see AsyncronousConnection.h).
#include "Multiplayer/stubs/AsyncronousConnection.h"

#include "platform/net/http_client.h"

namespace multiplayer_stubs {
namespace {
constexpr int kTentativas = 4;
constexpr double kTempoLimite = 60.0;
constexpr size_t kMenorCorpo = 11;
}  // namespace

AsyncronousConnection& AsyncronousConnection::sharedAsyncronousConnection() {
    static auto* connection = new AsyncronousConnection();
    return *connection;
}

void AsyncronousConnection::httpRequest(const std::string& url, const std::optional<std::string>& etag,
                                        AsyncronousConnectionDelegate* delegate) {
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

void AsyncronousConnection::tenta() {
    ++tentativas_;
    platform::HttpRequest pedido;
    pedido.url = url_;
    pedido.timeoutSeconds = kTempoLimite;
    pedido.cachePolicy = platform::CachePolicy::ignoreLocalCache;
    if (etag_) pedido.headers.set("If-None-Match", *etag_);
    tarefa_ = platform::HttpClient::shared().start(std::move(pedido), [this](platform::HttpResponse resposta) {
        tarefa_.reset();
        const bool falhou = resposta.failed() || (resposta.status >= 400 && resposta.status <= 599);
        if (falhou && tentativas_ < kTentativas) {
            tenta();
            return;
        }
        AsyncronousConnectionDelegate* delegate = delegate_;
        if (delegate) {
            if (falhou) {
                delegate->noInformationReturned();
            } else if (auto location = resposta.headers.find("Location")) {
                delegate->responseLocationReceived(*location);
            } else {
                if (auto etag = resposta.headers.find("Etag")) delegate->eTagReceived(*etag);
                delegate->dataReceived(resposta.body.size() < kMenorCorpo ? std::nullopt
                                                                          : std::optional(std::move(resposta.body)));
            }
        }
        delegate_ = nullptr;
        ocupado_ = false;
    });
}

void AsyncronousConnection::cancelForTests() {
    if (tarefa_) tarefa_->cancel();
    tarefa_.reset();
    delegate_ = nullptr;
    ocupado_ = false;
}

}  // namespace multiplayer_stubs
