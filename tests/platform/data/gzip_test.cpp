// gzip: ours read by Python's gzip and Python's read by ours, zlib input, the size limit,
// and clean failures on broken input.
#include <gtest/gtest.h>

#include "support/log_capture.h"

using testsupport::LogCapture;
#include "platform/data/gzip.h"
#include "support/python.h"
#include "support/temp_dir.h"

using namespace platform;
using testsupport::readFile;
using testsupport::runPython;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Upload-batch-like text: JSON lines, compressible but not trivially.
std::string batchText(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "{\"dt\":\"e\",\"u\":\"" + std::to_string(i * 7919) + "\",\"n\":\"level_" + std::to_string(i % 13) +
                "\",\"ct\":" + std::to_string(1700000000 + i) + "}\n";
    return text;
}

TEST(Gzip, PythonReadsOurs) {
    TempDir dir;
    const std::string text = batchText(500);
    auto packed = gzipCompress(text);
    ASSERT_TRUE(packed);
    ASSERT_GE(packed->size(), 10u);
    EXPECT_EQ(packed->substr(0, 3), "\x1f\x8b\x08");  // gzip magic and deflate
    // A bound of a quarter fails if the data were merely stored in a valid gzip wrapper.
    EXPECT_LT(packed->size(), text.size() / 4);
    writeFile(dir / "batch.gz", *packed);

    auto check = runPython(
        "import gzip,sys\n"
        "data = gzip.decompress(open(sys.argv[1],'rb').read())\n"
        "open(sys.argv[2],'wb').write(data)\n",
        {(dir / "batch.gz").string(), (dir / "batch.txt").string()});
    // A Python exception, such as a checksum mismatch in gzip.decompress, ends the script with a
    // nonzero code, so this comes before reading the file it should have written.
    ASSERT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(readFile(dir / "batch.txt"), text);
}

TEST(Gzip, EmptyInputMakesAValidStream) {
    auto packed = gzipCompress("");
    ASSERT_TRUE(packed);
    // The stream for no data still has a header and trailer, and inflates to an empty value rather
    // than nullopt.
    EXPECT_EQ(inflateGzipOrZlib(*packed), std::optional<Bytes>(""));
}

TEST(Gzip, InflatesPythonGzipZlibAndConcatenatedMembers) {
    TempDir dir;
    const std::string text = batchText(300);
    writeFile(dir / "in.txt", text);
    auto made = runPython(
        "import gzip,zlib,sys\n"
        "d = open(sys.argv[1],'rb').read()\n"
        "open(sys.argv[2],'wb').write(gzip.compress(d, 9))\n"
        "open(sys.argv[3],'wb').write(zlib.compress(d))\n"
        "open(sys.argv[4],'wb').write(gzip.compress(d[:100]) + gzip.compress(d[100:]))\n",
        {(dir / "in.txt").string(), (dir / "a.gz").string(), (dir / "a.zlib").string(), (dir / "two.gz").string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    // two.gz holds the first 100 bytes in one member and the rest in another, so an inflater that
    // stopped at the first end mark would return only 100 bytes.
    for (const char* name : {"a.gz", "a.zlib", "two.gz"})
        EXPECT_EQ(inflateGzipOrZlib(readFile(dir / name)), std::optional<Bytes>(text)) << name;
}

TEST(Gzip, LimitIsExact) {
    const std::string text(200000, 'x');  // inflates over several output chunks
    const std::string packed = gzipCompress(text).value();
    // Starts as true so that the successful call has to write false itself.
    bool overLimit = true;
    EXPECT_EQ(inflateGzipOrZlib(packed, text.size(), &overLimit), std::optional<Bytes>(text));
    EXPECT_FALSE(overLimit);
    LogCapture log;
    // The limit is inclusive: 200000 bytes pass with a limit of 200000 and fail with 199999.
    EXPECT_FALSE(inflateGzipOrZlib(packed, text.size() - 1, &overLimit));
    EXPECT_TRUE(overLimit) << "told apart from broken data";
    EXPECT_EQ(log.count(), 1u);
    // The flag is still true from the call before, so a truncated stream must reset it as well as
    // fail.
    EXPECT_FALSE(inflateGzipOrZlib(packed.substr(0, packed.size() / 2), text.size(), &overLimit));
    EXPECT_FALSE(overLimit);
}

TEST(Gzip, BrokenInputGivesNothingAndALogLine) {
    const std::string packed = gzipCompress(batchText(200)).value();
    std::string badCrc = packed;
    // The trailer is four CRC bytes and then four size bytes, so the sixth byte from the end is
    // the third CRC byte.
    badCrc[badCrc.size() - 6] = char(badCrc[badCrc.size() - 6] ^ 0x40);  // inside the CRC-32 trailer
    std::string badBody = packed;
    // Index 20 lies past the 10-byte header, inside the deflate data.
    badBody[20] = char(badBody[20] ^ 0xff);

    // With the trailer missing, all the text could be inflated, yet it must be refused because
    // nothing confirms it.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"header only", packed.substr(0, 10)},
        {"cut in half", packed.substr(0, packed.size() / 2)},
        {"trailer missing", packed.substr(0, packed.size() - 8)},
        {"last byte missing", packed.substr(0, packed.size() - 1)},
        {"wrong checksum", badCrc},
        {"damaged body", badBody},
        {"garbage", "this is not compressed at all"},
        {"trailing garbage", packed + "junk"},
    };
    for (const auto& [name, input] : cases) {
        // A new capture per case keeps the count of one from including earlier cases.
        LogCapture log;
        EXPECT_FALSE(inflateGzipOrZlib(input)) << name;
        EXPECT_EQ(log.count(), 1u) << name;
    }
}

}  // namespace

// Each thread reuses its streams: a call that stopped half-way (broken, over the limit, or
// followed by stray bytes) leaves nothing behind for the next one.
TEST(Gzip, ACallAfterAFailedOneStartsClean) {
    LogCapture log;
    const std::string text(100000, 'v');
    const Bytes good = *gzipCompress(text);
    Bytes broken = good;
    broken[good.size() - 6] ^= 0x55;  // the check sum no longer matches
    // The three inputs stop at different points: at the checksum after all output, past a complete
    // member, and in the middle of the data. A good call follows each one.
    for (const Bytes& bad : {broken, Bytes(good + "trailing bytes"), Bytes(good.substr(0, good.size() / 3))}) {
        EXPECT_FALSE(inflateGzipOrZlib(bad));
        EXPECT_EQ(inflateGzipOrZlib(good), text);
    }
    // A limit of 10 stops with most of the 100000 bytes still to come, and the next call must not
    // deliver any of them.
    EXPECT_FALSE(inflateGzipOrZlib(good, 10));
    EXPECT_EQ(inflateGzipOrZlib(good), text);
    // A different, shorter text would reveal output left over from the earlier calls.
    EXPECT_EQ(inflateGzipOrZlib(*gzipCompress("second")), "second");
}
