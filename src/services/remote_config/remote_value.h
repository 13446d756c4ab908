// The typed properties of a remote configuration: how a value found in a document becomes a
// property of a given type, as the game's readers always converted them. A truth, a number and
// a text are each a single value and read as any single-valued type: a number or a truth where
// a text belongs as its text ("90", "1"), a text where a number belongs by its leading number
// ("90" is 90, "abc" 0), a text where a truth belongs as "1", "yes" or "true" are (a number is
// true when not 0). Lists are read entry by entry. Only a list or an object where a single value
// belongs, or a single value where a list belongs, is refused: the property then keeps what it
// held.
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
