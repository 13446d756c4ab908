// XRBaseRemoteConfigProtocol: an object that receives a whole section of a remote document.
// A configuration calls setValues with the value found at the key path the object is mapped
// to, each time a document that holds that key path is applied (the stored copy at start and
// every new download). Called on the main thread.
#pragma once
#include <string>

#include "platform/data/json.h"

class XRBaseRemoteConfigProtocol {
public:
    virtual ~XRBaseRemoteConfigProtocol() = default;
    // setValues:FromKey: the value found at the key path, and the key path.
    virtual void setValues(const platform::Json& value, const std::string& fromKey) = 0;
};
