// The two ways a call to a cloud service fails, thrown as exceptions by the cloud clients:
//   CloudClientError   the request could not be made, signed or answered: `code` is the
//                      network error code (net_error: -1009 offline, -1005 connection lost,
//                      -1001 time-out, ...; every network code is below -999), or a code of
//                      -999 and above for a failure of the client itself;
//   CloudServiceError  the service answered with an error: its name ("ConditionalCheckFailedException",
//                      "AWS.SimpleQueueService.NonExistentQueue", ...), message and HTTP status. An answer
//                      that names no error of the service (a proxy's or gateway's page of HTML or
//                      plain text, an empty body), of any status, is named kUnnamedCloudError.
#pragma once
#include <stdexcept>
#include <string>

namespace platform {

inline constexpr const char* kUnnamedCloudError = "UnknownError";

class CloudClientError : public std::runtime_error {
public:
    CloudClientError(const std::string& message, std::string domain, int code)
        : std::runtime_error(message), domain_(std::move(domain)), code_(code) {}
    const std::string& domain() const { return domain_; }
    int code() const { return code_; }
    // A failure of the network (the platform's URL loading), not of the client.
    bool isNetworkFailure() const { return code_ < -999; }

private:
    std::string domain_;
    int code_;
};

class CloudServiceError : public std::runtime_error {
public:
    CloudServiceError(std::string errorName, const std::string& message, int status)
        : std::runtime_error(errorName + ": " + message), errorName_(std::move(errorName)), status_(status) {}
    const std::string& errorName() const { return errorName_; }
    int status() const { return status_; }
    // Whether the answer carried an error type of the service itself.
    bool namedByService() const { return errorName_ != kUnnamedCloudError; }

private:
    std::string errorName_;
    int status_;
};

}  // namespace platform
