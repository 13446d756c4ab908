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

using AtributosDoItem = std::map<std::string, std::string>;

class GenericDynamoRequest {
public:
    enum Acao : int { kPut = 0, kAssocia = 1, kDesassocia = 2, kPutSemCondicao = 3, kApaga = 4, kComentarios = 5 };

    GenericDynamoRequest(std::string hashKey, std::string rangeKey, int action,
                         std::optional<AtributosDoItem> attributtes, int errorCount)
        : hashKey(std::move(hashKey)),
          rangeKey(std::move(rangeKey)),
          action(action),
          attributtes(std::move(attributtes)),
          errorCount(errorCount) {}

    int genericId = 0;  // row id in the pending uploads; 0 before it is stored
    std::string hashKey;
    std::string rangeKey;
    int action = kPut;
    std::optional<AtributosDoItem> attributtes;  // the item or the comment update; none otherwise
    int errorCount = 0;                          // failed attempts so far
};
