// What every answer of the cloud's database and queues carries: the server's Date (clients
// measure their clock's skew by it) and a request id.
#pragma once
#include <string>
#include <string_view>
#include "http_types.h"


namespace cloud {

void stampAnswer(Response& response);
// A random id in the form of a UUID.
std::string randomRequestId();
// Undoes %XX escapes (and, in a form's text, '+' for a space); a '%' without two hex digits
// after it stays as it is.
std::string percentDecoded(std::string_view text, bool plusIsSpace);

}  // namespace cloud
