// Result numbers of the cloud writes, and how a failure becomes one:
//   0 written;
//   2 a definite refusal: the service answered 4xx with an error of its own, and neither
//     throttling (nor 429, nor 408), nor credentials it does not take (unknown, expired, wrongly
//     signed), nor a signing time off its clock; or the request could not be made of the write
//     at all. Handed to the cloud client manager; a queued write given up after a few of these;
//   3 the service's condition failed (ConditionalCheckFailedException);
//   4 not now: no usable network (a failure of the platform's URL loading, code below -999, not
//     reported), or a failure that time mends (the service busy or failing: 5xx, 429, 408,
//     throttling; a 4xx page of a proxy or gateway in between, which names no error of the
//     service; credentials to renew; the clock to correct; an answer the client could not read),
//     reported as 2 is. The write waits, however long.
#pragma once
#include <exception>
#include <optional>
#include <string>

#include "platform/cloud/cloud_calls.h"

namespace dynamo_result {

enum : int { kWritten = 0, kError = 2, kConditionFailed = 3, kNoNetwork = 4 };

// Whether `falha` refuses the write for good (result 2) rather than for now.
bool refusedForGood(const std::exception& falha);
// The result of a write that failed with `falha`; reports every failure but the network's and
// a failed condition.
int fromFailure(const std::exception& falha);

// A failure in words (platform::describeCloudFailure): the answer the cloud gave, or what failed
// when no answer came.
using FailureSeen = platform::CloudFailureSeen;
FailureSeen describe(const std::exception& falha);
// The last failure fromFailure took on the calling thread since forgetFailureSeen (a queue's
// upload forgets the earlier ones first).
std::optional<FailureSeen> lastFailureSeen();
void forgetFailureSeen();

}  // namespace dynamo_result
