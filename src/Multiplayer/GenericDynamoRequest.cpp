/*
 * Turns a request's text attributes into the two shapes of a cloud write, a whole item or one
 * update per attribute, skipping empty texts in both.
 */
#include "Multiplayer/GenericDynamoRequest.h"

platform::CloudItem GenericDynamoRequest::getDynamoPropertiesDictionary() const {
    platform::CloudItem item;
    if (attributtes)
        for (const auto& [nome, valor] : *attributtes)
            if (!valor.empty()) item[nome] = platform::CloudAttributeValue::string(valor);
    return item;
}

platform::CloudAttributeUpdates GenericDynamoRequest::getDynamoPropertiesDictionaryToUpdate() const {
    platform::CloudAttributeUpdates updates;
    // A request without attributes gives an empty set of updates.
    if (attributtes)
        for (const auto& [nome, valor] : *attributtes)
            if (!valor.empty()) updates[nome] = {platform::CloudAttributeValue::string(valor), "PUT"};
    return updates;
}
