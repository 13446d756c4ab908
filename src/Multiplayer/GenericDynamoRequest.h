// GenericDynamoRequest: one cloud write waiting to be done, kept in the local database's
// pending uploads until it succeeds. The action number says which write it is:
//   0 put the game item (with the turn-number condition where enabled)
//   1 link two users as opponents          2 unlink them
//   3 put the game item without condition  4 delete the game item
//   5 update the comments
// For game writes the hash key is the game id and the range key its MD5; for actions 1 and 2
// the hash key is the user whose opponent set changes and the range key the opponent's id.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/cloud/cloud_value.h"

using ItemAttributes = std::map<std::string, std::string>;

class GenericDynamoRequest {
public:
    enum Action : int { kPut = 0, kAssociate = 1, kDissociate = 2, kPutUnconditional = 3, kDelete = 4, kComments = 5 };

    GenericDynamoRequest(std::string hashKey, std::string rangeKey, int action,
                         std::optional<ItemAttributes> attributtes, int errorCount)
        : hashKey(std::move(hashKey)),
          rangeKey(std::move(rangeKey)),
          action(action),
          attributtes(std::move(attributtes)),
          errorCount(errorCount) {}

    // One string (S) value per attribute; empty when there are none. Empty texts are left out:
    // the database takes no empty string, and a missing attribute reads back the same.
    platform::CloudItem getDynamoPropertiesDictionary() const;
    // One update per attribute: its string value with the action "PUT".
    platform::CloudAttributeUpdates getDynamoPropertiesDictionaryToUpdate() const;

    int genericId = 0;  // row id in the pending uploads; 0 before it is stored
    std::string hashKey;
    std::string rangeKey;
    int action = kPut;
    std::optional<ItemAttributes> attributtes;  // the item or the comment update; none otherwise
    int errorCount = 0;                          // failed attempts so far
};
