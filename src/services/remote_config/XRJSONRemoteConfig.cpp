/*
 * Hands the downloaded bytes to the JSON parser and returns its document, adding a log line when
 * there is none.
 */
#include "services/remote_config/XRJSONRemoteConfig.h"

#include "platform/core/log.h"

std::optional<platform::Json> XRJSONRemoteConfig::parseDownloadedData(const std::string& data) {
    std::optional<platform::Json> document = platform::parseJson(data, "the remote configuration");
    if (!document) platform::logLine("Parse error: the remote configuration is not JSON");
    return document;
}
