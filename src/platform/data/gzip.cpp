// zlib streams: window bits 31 (15 + 16) asks deflate for the gzip wrapper, and
// 47 (15 + 32) lets inflate recognise either a gzip or a zlib header.
// Each thread keeps one compressor and one decompressor and resets them for every call: setting
// a stream up allocates (and clears) a few hundred kilobytes, which would otherwise cost more
// than compressing a small body.
#include "platform/data/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "platform/core/log.h"

namespace platform {
namespace {

constexpr int kGzipWindowBits = 15 + 16;
constexpr int kAutoDetectWindowBits = 15 + 32;
constexpr int kMemoryLevel = 8;
constexpr std::size_t kChunk = 64 * 1024;

// zlib counts input in uInt; feed large inputs a piece at a time.
void feed(z_stream& stream, std::string_view data, std::size_t& offset) {
    if (stream.avail_in == 0 && offset < data.size()) {
        std::size_t piece = std::min<std::size_t>(data.size() - offset, UINT_MAX);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
        stream.avail_in = static_cast<uInt>(piece);
        offset += piece;
    }
}

// A zlib stream set up once for the thread and reset before each use.
struct Deflater {
    z_stream stream{};
    bool ready = false;
    Deflater() {
        ready = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                             Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready) deflateEnd(&stream);
    }
};

struct Inflater {
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&stream, kAutoDetectWindowBits) == Z_OK; }
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

}  // namespace

std::optional<Bytes> gzipCompress(std::string_view data) {
    thread_local Deflater deflater;
    if (!deflater.ready || deflateReset(&deflater.stream) != Z_OK) {
        logLine("gzip: cannot start compressing");
        return std::nullopt;
    }
    z_stream& stream = deflater.stream;
    stream.next_in = nullptr;  // nothing of an earlier call's input is left to read
    stream.avail_in = 0;
    // The output is sized by deflate's own bound for the input (wrapper included), so one
    // finishing pass fits; should it not, the buffer grows instead of overflowing.
    Bytes output(deflateBound(&stream, static_cast<uLong>(std::min<std::size_t>(data.size(), ULONG_MAX))), '\0');
    std::size_t offset = 0, written = 0;
    int status = Z_OK;
    while (status == Z_OK || status == Z_BUF_ERROR) {
        feed(stream, data, offset);
        if (written == output.size()) output.resize(output.size() + kChunk);
        const std::size_t room = std::min<std::size_t>(output.size() - written, UINT_MAX);
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + written);
        stream.avail_out = static_cast<uInt>(room);
        const int flush = (offset == data.size()) ? Z_FINISH : Z_NO_FLUSH;
        status = deflate(&stream, flush);
        written += room - stream.avail_out;
        if (status == Z_BUF_ERROR && stream.avail_out != 0) break;  // no progress possible with room left
    }
    if (status != Z_STREAM_END) {
        logf("gzip: compressing failed (%d)", status);
        return std::nullopt;
    }
    output.resize(written);
    return output;
}

std::optional<Bytes> inflateGzipOrZlib(std::string_view data, std::size_t limit, bool* overLimit) {
    if (overLimit != nullptr) *overLimit = false;
    thread_local Inflater inflater;
    if (!inflater.ready || inflateReset(&inflater.stream) != Z_OK) {
        logLine("gzip: cannot start inflating");
        return std::nullopt;
    }
    z_stream& stream = inflater.stream;
    stream.next_in = nullptr;  // nothing of an earlier call's input is left to read
    stream.avail_in = 0;
    Bytes output;
    std::size_t offset = 0;
    thread_local char buffer[kChunk];
    const char* failure = nullptr;
    for (;;) {
        feed(stream, data, offset);
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = kChunk;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = kChunk - stream.avail_out;
        if (produced > limit - output.size()) {
            failure = "inflated data over the limit";
            if (overLimit != nullptr) *overLimit = true;
            break;
        }
        output.append(buffer, produced);
        if (status == Z_STREAM_END) {
            if (stream.avail_in == 0 && offset == data.size()) break;  // all consumed: done
            // More bytes follow: only another gzip member may stand there.
            feed(stream, data, offset);
            if (stream.avail_in < 2 || stream.next_in[0] != 0x1f || stream.next_in[1] != 0x8b) {
                failure = "unexpected bytes after the compressed data";
                break;
            }
            inflateReset(&stream);
            continue;
        }
        if (status == Z_OK) continue;
        // Z_BUF_ERROR: no progress with fresh output room, so the input has run out.
        failure = (status == Z_BUF_ERROR && stream.avail_in == 0) ? "compressed data is truncated"
                                                                  : "compressed data is corrupt";
        break;
    }
    if (failure != nullptr) {
        logf("gzip: %s (%zu bytes in)", failure, data.size());
        return std::nullopt;
    }
    return output;
}

}  // namespace platform
