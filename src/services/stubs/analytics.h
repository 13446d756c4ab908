// Least form of the analytics facade that the A/B tests report their draws to, until the
// analytics facades land: DoroduvOzurOzorevize keeps every event it is given, in order, and
// sends nothing anywhere. The real class replaces this file.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/data/json.h"

namespace services_stubs {

class DoroduvOzurOzorevize {
public:
    // An event with its parameters (a JSON object; numbers stay numbers).
    static void sendEvent(const std::string& name, const platform::Json& withSpecificInformation);

    // The events sent since the last clear, oldest first (tests).
    static const std::vector<std::pair<std::string, platform::Json>>& eventosEnviados();
    static void limpaEventos();
};

}  // namespace services_stubs

using services_stubs::DoroduvOzurOzorevize;
