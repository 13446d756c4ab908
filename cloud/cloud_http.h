// What every answer of the cloud's database and queues carries: the server's Date (clients
// measure their clock's skew by it) and a request id.
#pragma once
#include <string>

namespace httplib {
struct Response;
}

namespace cloud {

void stampAnswer(httplib::Response& response);
// A random id in the form of a UUID.
std::string randomRequestId();

}  // namespace cloud
