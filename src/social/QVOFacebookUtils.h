// QVOFacebookUtils: reading the social service's FQL answers into user records.
#pragma once
#include <optional>
#include <string>

#include "social/QVOFacebookUser.h"
#include "platform/data/json.h"

class QVOFacebookUtils {
public:
    // A number gives its decimal text, a text itself, anything else its JSON text.
    static std::string convertToString(const platform::Json& value);
    // The answer's "data" rows as users ("uid" and "name" of each), in order. No "data": an
    // empty list; an answer or row that is not an object (or "data" not a list): nothing.
    static std::optional<QVOFacebookUserList> deserializeFacebookFriendsData(const platform::Json& answer);
};
