// gzip compression of upload bodies and inflating of compressed answers (zlib).
// Nothing here throws; a failure gives an empty optional and a log line.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/crypto/bytes.h"

namespace platform {

// A generous default bound on inflated size: a tiny bomb must not take the whole memory.
inline constexpr std::size_t kDefaultInflateLimit = 64u * 1024u * 1024u;

// Deflate with the gzip wrapper: default level, memory level 8, default strategy.
std::optional<Bytes> gzipCompress(std::string_view data);

// Inflates gzip or zlib data (told apart by the header). Concatenated gzip members are
// joined. Fails when the data is truncated, corrupt, followed by anything but another
// member, or would inflate to more than `limit` bytes (then `overLimit`, when given, is set).
std::optional<Bytes> inflateGzipOrZlib(std::string_view data, std::size_t limit = kDefaultInflateLimit,
                                       bool* overLimit = nullptr);

}  // namespace platform
