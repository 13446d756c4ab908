#include "services/remote_config/remote_value.h"

#include "services/remote_config/json_values.h"

namespace remote_config {

bool readRemoteValue(const platform::Json& value, bool& into) {
    if (value.is_boolean()) {
        into = value.get<bool>();
        return true;
    }
    if (!value.is_number()) return false;
    into = value.get<double>() != 0.0;
    return true;
}

bool readRemoteValue(const platform::Json& value, int& into) {
    if (!value.is_number() && !value.is_boolean()) return false;
    into = intValueOf(value);
    return true;
}

bool readRemoteValue(const platform::Json& value, double& into) {
    if (value.is_boolean()) {
        into = value.get<bool>() ? 1.0 : 0.0;
        return true;
    }
    if (!value.is_number()) return false;
    into = value.get<double>();
    return true;
}

bool readRemoteValue(const platform::Json& value, float& into) {
    double d = 0;
    if (!readRemoteValue(value, d)) return false;
    into = static_cast<float>(d);
    return true;
}

bool readRemoteValue(const platform::Json& value, std::string& into) {
    if (!value.is_string()) return false;
    into = value.get<std::string>();
    return true;
}

bool readRemoteValue(const platform::Json& value, std::vector<int>& into) {
    if (!value.is_array()) return false;
    std::vector<int> list;
    for (const platform::Json& entry : value) {
        int n = 0;
        if (!readRemoteValue(entry, n)) return false;
        list.push_back(n);
    }
    into = std::move(list);
    return true;
}

bool readRemoteValue(const platform::Json& value, std::vector<std::string>& into) {
    if (!value.is_array()) return false;
    std::vector<std::string> list;
    for (const platform::Json& entry : value) {
        if (!entry.is_string()) return false;
        list.push_back(entry.get<std::string>());
    }
    into = std::move(list);
    return true;
}

bool readRemoteValue(const platform::Json& value, platform::Json& into) {
    into = value;
    return true;
}

}  // namespace remote_config
