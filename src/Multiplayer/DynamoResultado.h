// Result numbers of the cloud writes, and how a failure becomes one:
//   0 written; 2 any other failure, handed to the cloud client manager;
//   3 the service's condition failed (ConditionalCheckFailedException);
//   4 no usable network (a failure of the platform's URL loading, code below -999), not
//     reported: the write waits for the network, however long.
#pragma once
#include <exception>

namespace dynamo_resultado {

enum : int { kEscrito = 0, kErro = 2, kCondicaoFalhou = 3, kSemRede = 4 };

// The result of a write that failed with `falha`; reports it when the result is 2.
int daFalha(const std::exception& falha);

}  // namespace dynamo_resultado
