// XRJSONRemoteConfig: a remote configuration whose document is JSON; the whole object is one
// section.
#pragma once
#include "services/remote_config/XRBaseRemoteConfig.h"

class XRJSONRemoteConfig : public XRBaseRemoteConfig {
public:
    // Strict JSON; a decoding error logs "Parse error: ..." and gives nothing.
    std::optional<platform::Json> parseDownloadedData(const std::string& data) override;
};
