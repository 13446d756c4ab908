// Property lists: what we write is read by Python's plistlib, what plistlib writes is read by us
// (XML and binary), and damaged input is refused with a log line.
#include <gtest/gtest.h>

#include <limits>

#include "support/log_capture.h"

using testsupport::LogCapture;
#include "platform/storage/property_list.h"
#include "support/python.h"
#include "support/temp_dir.h"

using platform::PlistFormat;
using platform::Value;

namespace platform {
// Names the format in test names and failure messages.
void PrintTo(PlistFormat f, std::ostream* os) { *os << (f == PlistFormat::Xml ? "xml" : "binary"); }
}  // namespace platform

namespace {

// The shape of the game's progress file: [progress array, music flag, sound flag], the progress
// array holding 271 numbers with the shop's 14-entry array at index 135.
Value progressFile() {
    Value::Array progress;
    for (int i = 0; i < 271; ++i) {
        // The shop mixes kinds: an odd j is stored as a number, an even j as a flag that is true
        // when j divides by 4. It therefore starts true, 1, false, 3, true; the script looks at
        // entries 0, 1, 2 and 13.
        if (i == 135) {
            Value::Array shop;
            for (int j = 0; j < 14; ++j) {
                if (j % 2)
                    shop.emplace_back(j);
                else
                    shop.emplace_back(j % 4 == 0);
            }
            progress.emplace_back(std::move(shop));
        } else if (i >= 136 && i < 168) {
            // Eighths are exact in a float, so the script can compare with ==: i = 136 gives 60 -
            // 17 = 43.0. That is a whole number, yet it must reach Python as a float and not as an
            // integer.
            progress.emplace_back(60.0f - static_cast<float>(i) / 8.0f);
        } else if (i >= 32 && i < 64) {
            progress.emplace_back(i % 3 == 0);
        } else {
            progress.emplace_back(i * 7 - 300);
        }
    }
    return Value::Array{Value(std::move(progress)), true, false};
}

// Gathers values that are easily lost on the way: text with XML's special characters, both ends of
// the 64-bit range, a date before 2001 and so negative, bytes that include a zero, and an empty
// key.
Value mixedDictionary() {
    return Value::Dict{
        {"text", "pingüim <&> \"quoted\""},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"real", 0.1},
        {"date", Value::date(700000000.25)},
        {"early", Value::date(-86400.5)},
        {"bytes", Value::data(std::string("\0\x01\xff", 3))},
        {"empty", Value::Dict{}},
        {"nothing", Value::Array{}},
        {"", ""},
    };
}

// The scripts get this name as their second argument and compare it with 'binary', and the suite
// uses it to name its tests, so the spelling matters in both places.
const char* formatName(PlistFormat f) { return f == PlistFormat::Xml ? "xml" : "binary"; }

class PropertyListFormats : public ::testing::TestWithParam<PlistFormat> {
protected:
    testsupport::TempDir dir;
};

}  // namespace

TEST_P(PropertyListFormats, WrittenListsAreReadByPlistlib) {
    ASSERT_TRUE(platform::writePropertyListFile(dir / "nometres.plist", progressFile(), GetParam()));
    ASSERT_TRUE(platform::writePropertyListFile(dir / "mixed.plist", mixedDictionary(), GetParam()));
    // Dates count seconds from 1 January 2001. Binary must keep fractions and is compared exactly.
    // XML has whole seconds, so 700000000.25 loses its quarter and -86400.5 may land up to one
    // second away.
    auto check = testsupport::runPython(R"(
import plistlib, sys, datetime
folder, fmt = sys.argv[1], sys.argv[2]
data = open(folder + '/nometres.plist', 'rb').read()
assert data.startswith(b'bplist00') == (fmt == 'binary'), data[:20]
top = plistlib.loads(data)
progress, music, sound = top
assert music is True and sound is False
assert len(progress) == 271
assert progress[0] == -300 and progress[270] == 270 * 7 - 300
assert progress[33] is True and progress[34] is False
assert progress[136] == 60.0 - 136 / 8.0 and isinstance(progress[136], float)
shop = progress[135]
assert len(shop) == 14 and shop[0] is True and shop[1] == 1 and shop[2] is False and shop[13] == 13
m = plistlib.load(open(folder + '/mixed.plist', 'rb'))
assert m['text'] == 'pingüim <&> "quoted"', m['text']
assert m['min'] == -2**63 and m['max'] == 2**63 - 1
assert m['real'] == 0.1
base = datetime.datetime(2001, 1, 1)
date = (m['date'] - base).total_seconds()
early = (m['early'] - base).total_seconds()
if fmt == 'binary':
    assert date == 700000000.25 and early == -86400.5, (date, early)
else:
    assert int(date) == 700000000 and abs(early + 86400.5) <= 1, (date, early)
assert m['bytes'] == b'\x00\x01\xff'
assert m['empty'] == {} and m['nothing'] == [] and m[''] == ''
print('ok')
)",
                                        {dir.path().string(), formatName(GetParam())});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST_P(PropertyListFormats, PlistlibListsAreReadByUs) {
    auto made = testsupport::runPython(R"(
import plistlib, sys, datetime
fmt = plistlib.FMT_BINARY if sys.argv[2] == 'binary' else plistlib.FMT_XML
value = {
    'levels': [3, 2, 0, True, False, 59.5, -1],
    'nested': {'deep': [[{'x': 'y'}]]},
    'when': datetime.datetime(2001, 1, 2, 0, 0, 30),
    'blob': b'\x00penguin\xff',
    'big': 2**40, 'negative': -5, 'text': 'hé',
}
plistlib.dump(value, open(sys.argv[1], 'wb'), fmt=fmt)
)",
                                       {(dir / "from-python.plist").string(), formatName(GetParam())});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    auto read = platform::readPropertyListFile(dir / "from-python.plist");
    ASSERT_TRUE(read) << read.error();
    // "when" lies one day and 30 seconds after 1 January 2001, so 86400 + 30 = 86430. Equality
    // needs equal kinds, so the 0 and the False of the Python list must come back as a number and
    // a flag.
    Value expected = Value::Dict{
        {"levels", Value::Array{3, 2, 0, true, false, 59.5, -1}},
        // The inner array is made a Value first: a list of one vector would copy it under clang.
        {"nested", Value::Dict{{"deep", Value::Array{Value(Value::Array{Value::Dict{{"x", "y"}}})}}}},
        {"when", Value::date(86430.0)},
        {"blob", Value::data(std::string("\0penguin\xff", 9))},
        {"big", std::int64_t{1} << 40},
        {"negative", -5},
        {"text", "hé"},
    };
    EXPECT_EQ(*read, expected) << read->describe();
}

TEST_P(PropertyListFormats, EdgeValuesComeBackUnchanged) {
    // XML keeps whole seconds only, so dates here are whole for XML.
    bool binary = GetParam() == PlistFormat::Binary;
    const Value cases[] = {
        Value(std::numeric_limits<std::int64_t>::min()),
        Value(std::numeric_limits<std::int64_t>::max()),
        Value(-1),
        Value(1e-300),
        Value(-0.0),
        Value(""),
        Value::data(""),
        Value::date(binary ? -1234.75 : -1234.0),
        Value::date(binary ? 0.5 : 0.0),
        Value(Value::Array{Value::Array{}, Value::Dict{}}),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.describe());
        // Each value travels as the single element of an array and is compared as element 0. The
        // reader is not told the format and has to recognise it from the bytes.
        auto bytes = platform::writePropertyList(Value::Array{c}, GetParam());
        ASSERT_TRUE(bytes) << bytes.error();
        auto back = platform::readPropertyList(*bytes);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ((*back)[0], c) << back->describe();
    }
}

// Without this the TEST_P tests would have no parameter to run with. Each of them runs twice,
// under names ending in xml and binary.
INSTANTIATE_TEST_SUITE_P(Storage, PropertyListFormats, ::testing::Values(PlistFormat::Xml, PlistFormat::Binary),
                         [](const auto& info) { return std::string(formatName(info.param)); });

TEST(PropertyList, DamagedInputIsRefusedWithALogLine) {
    std::string binary = *platform::writePropertyList(progressFile(), PlistFormat::Binary);
    std::string xml = *platform::writePropertyList(progressFile(), PlistFormat::Xml);
    std::string badOffsets = binary;
    // The loop covers bytes 12 to 23 of the 32-byte trailer: the low half of the object count and
    // the index of the root object. The position of the offset table, in the last 8 bytes, keeps
    // its value.
    for (size_t i = binary.size() - 20; i < binary.size() - 8; ++i) badOffsets[i] = '\xff';  // trailer offsets
    // One array whose only element is itself.
    std::string selfHolding = std::string("bplist00\xa1\x00\x08", 11) + std::string(32, '\0');
    // The trailer starts at byte 11, after the 8-byte header, the array in bytes 8 and 9, and a
    // one-byte offset table at 10. That table places object 0 at byte 8, and the array's one
    // reference is 0, the array itself.
    selfHolding[11 + 6] = 1;   // offset size
    selfHolding[11 + 7] = 1;   // reference size
    selfHolding[11 + 15] = 1;  // object count
    selfHolding[11 + 31] = 10; // offset table position
    // {key: true} with a NUL inside the key, stored as ASCII or as UTF-16 text.
    auto nulKey = [](const std::string& key) {
        std::string b = std::string("bplist00\xd1\x01\x02", 11) + key + "\x09";
        // Taken before the table is appended, so it is the position the table will have. A 4-byte
        // key starts at 11, which puts the value at 15 and the table at 16.
        const char table = static_cast<char>(b.size());
        b += std::string("\x08\x0b", 2) + static_cast<char>(11 + key.size());
        std::string trailer(32, '\0');
        trailer[6] = trailer[7] = 1;  // offset and reference sizes
        trailer[15] = 3;              // object count
        trailer[31] = table;          // offset table position
        return b + trailer;
    };
    // Arrays in arrays, complete and well formed, only too deep (or just deep enough).
    auto nested = [](int depth) {
        std::string xml = "<plist version=\"1.0\">";
        for (int i = 0; i < depth; ++i) xml += "<array>";
        for (int i = 0; i < depth; ++i) xml += "</array>";
        return xml + "</plist>";
    };

    struct Case {
        const char* name;
        std::string bytes;
        // Left empty it matches whatever the error says, since searching for an empty string
        // succeeds at position 0. Such a case demands just some error text and a log line.
        const char* why = "";  // part of the error, where the reason matters
    };
    const Case cases[] = {
        {"empty", ""},
        {"garbage", "penguin on a hill"},
        {"binary magic only", "bplist00"},
        {"binary cut in half", binary.substr(0, binary.size() / 2)},
        {"binary without its trailer", binary.substr(0, binary.size() - 10)},
        {"binary with wild offsets", badOffsets},
        {"xml cut in half", xml.substr(0, xml.size() / 2)},
        {"xml with a bad tag",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integr>1</integr></array></plist>"},
        {"binary array holding itself", selfHolding},
        {"deeply nested xml", nested(600), "nested too deeply"},
        {"binary key holding a NUL", nulKey(std::string("\x53" "a\0b", 4)), "NUL"},
        {"binary UTF-16 key holding a NUL", nulKey(std::string("\x62\0a\0\0", 5)), "NUL"},
        {"random bytes", std::string("\x00\x13\xfe\x7f\x80", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto read = platform::readPropertyList(c.bytes);
        EXPECT_FALSE(read);
        EXPECT_FALSE(read.error().empty());
        EXPECT_NE(read.error().find(c.why), std::string::npos) << read.error();
        EXPECT_FALSE(log.empty());
    }
    // Together with the refused depth of 600 this brackets the limit: 500 nested arrays must still
    // be read, so a limit lowered below that would be noticed.
    auto deepEnough = platform::readPropertyList(nested(500));
    EXPECT_TRUE(deepEnough) << deepEnough.error();
}

TEST(PropertyList, ValuesNoListCanHoldAreRefusedAndTheOldFileStays) {
    testsupport::TempDir dir;
    auto file = dir / "settings.plist";
    // A good file is put in place first. The failed writes that follow must leave it as [1, 2],
    // which is checked once after the loop.
    ASSERT_TRUE(platform::writePropertyListFile(file, Value::Array{1, 2}));
    // Null is refused at each depth tried: as the root, inside an array and under a key. The
    // string is refused for its NUL, whereas a zero byte in data is fine, as mixedDictionary
    // shows.
    const Value unstorable[] = {Value(), Value(Value::Array{1, Value()}), Value(Value::Dict{{"k", Value()}}),
                                Value(std::string("a\0b", 3))};
    for (const auto& v : unstorable) {
        SCOPED_TRACE(v.describe());
        LogCapture log;
        EXPECT_FALSE(platform::writePropertyList(v));
        EXPECT_FALSE(platform::writePropertyListFile(file, v));
        EXPECT_FALSE(log.empty());
    }
    auto kept = platform::readPropertyListFile(file);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, Value(Value::Array{1, 2}));
}

TEST(PropertyList, MissingFileIsAnErrorWithALogLine) {
    testsupport::TempDir dir;
    LogCapture log;
    auto read = platform::readPropertyListFile(dir / "absent.plist");
    EXPECT_FALSE(read);
    EXPECT_FALSE(log.empty());
}
