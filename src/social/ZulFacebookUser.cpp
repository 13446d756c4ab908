/*
 * Ranks two users by name; a null other counts as nameless, so a named user still precedes it.
 */
#include "social/ZulFacebookUser.h"

#include "platform/core/text_compare.h"

int ZulFacebookUser::compareByName(const ZulFacebookUser* other) const {
    const bool mine = name.has_value(), theirs = other && other->name.has_value();
    if (mine && theirs) return platform::localizedCompare(*name, *other->name);
    if (mine) return -1;
    if (theirs) return 1;
    return 0;
}
