// The error the analytics code raises for a misuse it cannot go on from (a missing key): a
// name and a reason, as the game's exceptions carry them.
#pragma once
#include <stdexcept>
#include <string>

class AnalyticsException : public std::runtime_error {
public:
    AnalyticsException(std::string name, const std::string& reason) : std::runtime_error(reason), name_(std::move(name)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};
