// The typed properties of a remote configuration: how a value found in a document becomes a
// property of a given type. Truths and numbers are both numbers (a truth reads as 0 or 1, any
// non-zero number is true); a text, a list or an object is accepted only where the property
// holds one. A value of the wrong kind is refused, and the caller puts the built-in default
// back (a text where a number is mapped, an object where a list is).
#pragma once
#include <string>
#include <vector>

#include "platform/data/json.h"

namespace remote_config {

bool readRemoteValue(const platform::Json& value, bool& into);
bool readRemoteValue(const platform::Json& value, int& into);      // toward zero, saturated
bool readRemoteValue(const platform::Json& value, double& into);
bool readRemoteValue(const platform::Json& value, float& into);
bool readRemoteValue(const platform::Json& value, std::string& into);
bool readRemoteValue(const platform::Json& value, std::vector<int>& into);          // every entry a number
bool readRemoteValue(const platform::Json& value, std::vector<std::string>& into);  // every entry a text
bool readRemoteValue(const platform::Json& value, platform::Json& into);            // anything

}  // namespace remote_config
