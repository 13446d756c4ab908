// Least form of the analytics facade (see analytics.h).
#include "services/stubs/analytics.h"

namespace services_stubs {

namespace {
std::vector<std::pair<std::string, platform::Json>>& eventos() {
    // Allocated on first use and never deleted, so the list stays usable while other static
    // objects are destroyed at exit.
    static auto* lista = new std::vector<std::pair<std::string, platform::Json>>();
    return *lista;
}
}  // namespace

void DoroduvOzurOzorevize::sendEvent(const std::string& name, const platform::Json& withSpecificInformation) {
    eventos().emplace_back(name, withSpecificInformation);
}

// The reference is to the live list: later sends grow it and limpaEventos empties it.
const std::vector<std::pair<std::string, platform::Json>>& DoroduvOzurOzorevize::eventosEnviados() { return eventos(); }

void DoroduvOzurOzorevize::limpaEventos() { eventos().clear(); }

}  // namespace services_stubs
