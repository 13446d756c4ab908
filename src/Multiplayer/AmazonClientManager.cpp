#include "Multiplayer/AmazonClientManager.h"

#include <atomic>
#include <mutex>

#include "Multiplayer/AmazonKeyChainWrapper.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerFlowHook.h"
#include "base/SharedHook.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/device/settings.h"
#include "services/analytics/DoroduvOzurOzorevize.h"
#include "services/remote_config/file_server.h"

namespace {

struct State {
    std::recursive_mutex trava;  // the class-wide lock: renewal, wiping, the problem count
    std::mutex travaDosClientes;  // the two client slots
    std::shared_ptr<platform::CloudDatabaseClient> ddb;
    std::shared_ptr<platform::CloudQueueClient> sqs;
    std::unique_ptr<AmazonTVMClient> tvm;
    int problemas = 0;
    // The player heard of the problems since the last call the cloud answered: an outage is
    // told once, however long it lasts and however many writes wait meanwhile. A pop-up the
    // front screen did not take (a race or its result) leaves it to the next problem.
    std::atomic<bool> avisado{false};
};

State& estado() {
    static auto* e = new State();
    return *e;
}

std::string regiao() { return platform::Settings::shared().string("cloudRegion", "us-east-1"); }

std::string endereco(const char* chave) {
    return remote_config::secureServerURL(platform::Settings::shared().string(chave, "http://127.0.0.1:8080"));
}

bool temClientes() {
    std::lock_guard trava(estado().travaDosClientes);
    return estado().ddb && estado().sqs;
}

// What the service says when it does not take the credentials themselves.
bool recusaAsCredenciais(const std::string& nome) {
    return nome == "UnrecognizedClientException" || nome == "ExpiredTokenException" ||
           nome == "InvalidClientTokenId" || nome == "ExpiredToken";
}

void enviaEvento(const char* evento) {
    platform::RunLoop::main().post([evento] { DoroduvOzurOzorevize::sendEvent(evento); });
}

}  // namespace

AmazonTVMClient& AmazonClientManager::tvm() {
    std::lock_guard trava(estado().trava);
    if (!estado().tvm) {
        const std::string host = AmazonTVMClient::getEndpointDomain(
            platform::Settings::shared().string("tokenVendingHost", "http://127.0.0.1:8080"));
        // Plain http only to this machine: anywhere else the device key and tokens go encrypted.
        const bool ssl = remote_config::secureServerURL("http://" + host).starts_with("https://");
        estado().tvm = std::make_unique<AmazonTVMClient>(host, ssl);
    }
    return *estado().tvm;
}

void AmazonClientManager::clearCredentials() {
    std::lock_guard trava(estado().travaDosClientes);
    estado().ddb.reset();
    estado().sqs.reset();
}

namespace {

// Registration (nothing when the identity is stored) and a token.
std::shared_ptr<Response> registraEPedeToken(AmazonTVMClient& tvm) {
    auto resposta = tvm.anonymousRegister();
    if (resposta && resposta->wasSuccessful()) resposta = tvm.getToken();
    return resposta;
}

// After the service refused the credentials of `usado`: unless another queue renewed them
// meanwhile, they are dropped, so that the next validation fetches new ones.
template <class Client>
void renovaDepoisDaRecusa(const Client* usado, std::shared_ptr<Client> State::*campo, const char* nome) {
    std::lock_guard trava(estado().trava);
    {
        std::lock_guard clientes(estado().travaDosClientes);
        if (estado().*campo && (estado().*campo).get() != usado) return;
    }
    platform::logf("the cloud refused the device's credentials (%s): renewing them", nome);
    AmazonClientManager::clearCredentials();
    AmazonKeyChainWrapper::wipeCredentialsFromKeyChain();
}

}  // namespace

std::shared_ptr<Response> AmazonClientManager::validateCredentials() {
    std::shared_ptr<Response> resposta = std::make_shared<Response>(200, "OK");
    if (AmazonKeyChainWrapper::areCredentialsExpired()) {
        std::lock_guard trava(estado().trava);
        // Another queue may have renewed them while this one waited for the lock.
        if (AmazonKeyChainWrapper::areCredentialsExpired()) {
            clearCredentials();
            resposta = registraEPedeToken(tvm());
            if (resposta && resposta->code == kDispositivoDesconhecido) {
                // The server no longer knows this device (its data was reset, or it forgot it):
                // a new identity is registered, once, and asked for a token.
                platform::logLine("the token vending server does not know this device: registering it again");
                AmazonKeyChainWrapper::wipeKeyChain();
                resposta = registraEPedeToken(tvm());
            }
        }
    }
    if (resposta && resposta->wasSuccessful() && !temClientes()) {
        std::lock_guard trava(estado().trava);
        // The other queue may have made them while this one waited for the lock; made again,
        // they would be missing for a moment under a queue that already took them as made.
        if (!temClientes()) {
            if (auto credenciais = AmazonKeyChainWrapper::getCredentialsFromKeyChain()) {
                auto ddb = std::make_shared<platform::CloudDatabaseClient>(endereco("cloudDatabaseEndpoint"), regiao(),
                                                                           *credenciais);
                auto sqs = std::make_shared<platform::CloudQueueClient>(regiao(), *credenciais);
                std::lock_guard clientes(estado().travaDosClientes);
                estado().ddb = std::move(ddb);
                estado().sqs = std::move(sqs);
            } else {
                clearCredentials();
            }
        }
    }
    return resposta;
}

std::shared_ptr<platform::CloudDatabaseClient> AmazonClientManager::ddb() {
    const auto resposta = validateCredentials();
    if (resposta && resposta->wasSuccessful()) {
        std::lock_guard trava(estado().travaDosClientes);
        if (estado().ddb) return estado().ddb;
    }
    problemValidatingCredentials();
    throw platform::CloudClientError("AWS: error validating credentials", "Validate credentials", -1009);
}

std::shared_ptr<platform::CloudQueueClient> AmazonClientManager::sqs() {
    validateCredentials();
    std::lock_guard trava(estado().travaDosClientes);
    return estado().sqs;
}

void AmazonClientManager::withDdb(const std::function<void(platform::CloudDatabaseClient&)>& call) {
    for (bool renovou = false;; renovou = true) {
        const auto db = ddb();
        try {
            call(*db);
            estado().avisado = false;  // the cloud answered: a problem after this is a new one
            return;
        } catch (const platform::CloudServiceError& falha) {
            if (renovou || !recusaAsCredenciais(falha.errorName())) throw;
            renovaDepoisDaRecusa(db.get(), &State::ddb, falha.errorName().c_str());
        }
    }
}

bool AmazonClientManager::withSqs(const std::function<void(platform::CloudQueueClient&)>& call) {
    for (bool renovou = false;; renovou = true) {
        const auto fila = sqs();
        if (!fila) return false;
        try {
            call(*fila);
            estado().avisado = false;
            return true;
        } catch (const platform::CloudServiceError& falha) {
            if (renovou || !recusaAsCredenciais(falha.errorName())) throw;
            renovaDepoisDaRecusa(fila.get(), &State::sqs, falha.errorName().c_str());
        }
    }
}

void AmazonClientManager::problemValidatingCredentials() {
    std::lock_guard trava(estado().trava);
    wipeAllCredentialsFromKeyChain();
    if (!estado().avisado.exchange(true)) {
        platform::RunLoop::main().post([] {
            if (!readHook<MultiplayerFlowHook>()->showPopUpWithTitle(
                    "Problem connecting", "Please check time/date on your device and your internet connection.", true))
                estado().avisado = false;
        });
    }
    ++estado().problemas;
    enviaEvento("AWS: error validating credentials");
}

void AmazonClientManager::exceptionHappened(const std::exception& failure) {
    platform::logf("Exception: %s", failure.what());
    if (const auto* cliente = dynamic_cast<const platform::CloudClientError*>(&failure)) {
        // Codes below -999 are the network's: nothing the credentials could mend.
        if (cliente->code() >= -999) problemValidatingCredentials();
        return;
    }
    if (const auto* servico = dynamic_cast<const platform::CloudServiceError*>(&failure)) {
        enviaEvento("AWS: service exception");
        if (recusaAsCredenciais(servico->errorName())) problemValidatingCredentials();
    }
}

void AmazonClientManager::wipeAllCredentialsFromKeyChain() {
    std::lock_guard trava(estado().trava);
    if (AmazonTVMClient::isValidKeyAndUid())
        AmazonKeyChainWrapper::wipeCredentialsFromKeyChain();
    else
        clearAllKeychainCredentials();
}

void AmazonClientManager::clearAllKeychainCredentials() {
    std::lock_guard trava(estado().trava);
    AmazonKeyChainWrapper::wipeKeyChain();
}

bool AmazonClientManager::hasCredentials() {
    return platform::Settings::shared().string("tokenVendingHost") != "CHANGE ME";
}

void AmazonClientManager::wipeAllCredentials() {
    std::lock_guard trava(estado().trava);
    clearCredentials();
    AmazonKeyChainWrapper::wipeCredentialsFromKeyChain();
}

std::string AmazonClientManager::queueUrl(const std::string& name) {
    std::string base = endereco("cloudQueueEndpoint");
    if (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/" + platform::Settings::shared().string("cloudAccountId", "000000000000") + "/" + name;
}

int AmazonClientManager::problemCount() {
    std::lock_guard trava(estado().trava);
    return estado().problemas;
}

void AmazonClientManager::resetForTests() {
    std::lock_guard trava(estado().trava);
    clearCredentials();
    estado().tvm.reset();
    estado().problemas = 0;
    estado().avisado = false;
}
