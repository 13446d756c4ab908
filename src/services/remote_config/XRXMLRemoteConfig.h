// XRXMLRemoteConfig: a remote configuration whose document is XML. The root element's children
// become the section: an element with child elements becomes an object of them (children of
// the same name gather into a list), an element with text only becomes that text. Attributes
// are ignored. No configuration of the game uses it.
#pragma once
#include "services/remote_config/XRBaseRemoteConfig.h"

class XRXMLRemoteConfig : public XRBaseRemoteConfig {
public:
    // The section, or nothing (with a log line) when the bytes are not well-formed XML or
    // declare entities.
    std::optional<platform::Json> parseDownloadedData(const std::string& data) override;
};
