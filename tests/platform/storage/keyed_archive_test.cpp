// Keyed archives: the standard layout as Python's plistlib sees it, archives built by other
// writers, shared objects staying shared, the {"self": object} save file, and bad archives.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "support/log_capture.h"

using testsupport::LogCapture;
#include "platform/storage/keyed_archive.h"
#include "platform/storage/property_list.h"
#include "support/python.h"
#include "support/temp_dir.h"

using platform::ArchiveDecoder;
using platform::ArchiveEncoder;
using platform::Uid;
using platform::Value;

namespace {

// A save file's object: counts its saves, as every self-saving object of the game does.
struct SavedProgress : platform::Archivable {
    std::int64_t saveCount = 0;
    std::string name;
    // decode falls back to the same 60.0, so a record that lacks the time reads like a fresh one.
    // AFieldAnObjectLacksIsTold relies on this: it erases a saved 12.5 and expects 60.0.
    double bestTime = 60.0;
    bool finished = false;
    std::int64_t escaped = 0;  // stored under a key that starts with '$'
    Value extras;

    std::string className() const override { return "SavedProgress"; }
    // Numbers and the flag go into the object's own entry, while the name becomes a separate table
    // entry referred to by UID. Each key must be the one decode asks for.
    void encode(ArchiveEncoder& e) const override {
        e.encodeInt("saveCount", saveCount);
        e.encodeString("name", name);
        e.encodeDouble("bestTime", bestTime);
        e.encodeBool("finished", finished);
        // The archive keeps its own class reference under "$class" in this same entry. The encoder
        // puts another '$' in front of ours, so with escaped = 9 the file holds "$$class": 9
        // beside the real reference, and decodeInt("$class") gives 9 back.
        e.encodeInt("$class", escaped);
        // A null extras is left out of the entry. decode asks for it all the same, so an object
        // saved without extras counts as lacking a field when it is read.
        if (!extras.isNull()) e.encodeValue("extras", extras);
    }
    static std::shared_ptr<platform::Archivable> decode(ArchiveDecoder& d) {
        auto p = std::make_shared<SavedProgress>();
        p->saveCount = d.decodeInt("saveCount");
        p->name = d.decodeString("name");
        p->bestTime = d.decodeDouble("bestTime", 60.0);
        p->finished = d.decodeBool("finished");
        p->escaped = d.decodeInt("$class");
        p->extras = d.decodeValue("extras");
        return p;
    }
};

// A member of a graph: refers to other racers, possibly the same one several times.
struct Racer : platform::Archivable {
    std::string name;
    std::shared_ptr<Racer> rival;
    std::vector<std::shared_ptr<Racer>> team;

    explicit Racer(std::string n = {}) : name(std::move(n)) {}
    std::string className() const override { return "Racer"; }
    // Runs from the class itself up to its root and is written as '$classes', where the Python
    // reader demands the class's own name first and 'NSObject' last. SavedProgress keeps the
    // inherited version, which gives its own name and 'NSObject'.
    std::vector<std::string> classHierarchy() const override { return {"Racer", "Player", "NSObject"}; }
    void encode(ArchiveEncoder& e) const override {
        e.encodeString("name", name);
        e.encodeObject("rival", rival);
        Value::Array members(team.begin(), team.end());
        e.encodeValue("team", Value(std::move(members)));
    }
    static std::shared_ptr<platform::Archivable> decode(ArchiveDecoder& d) {
        auto r = std::make_shared<Racer>(d.decodeString("name"));
        // The rival is decoded before this racer is finished, so the pointers must not form a
        // loop: two racers who are each other's rival are refused with "refers back to itself".
        r->rival = d.decodeObject<Racer>("rival");
        for (const auto& m : d.decodeValue("team").asArray()) r->team.push_back(m.objectAs<Racer>());
        return r;
    }
};

class KeyedArchive : public ::testing::Test {
protected:
    // Runs before each test, so the same names are registered repeatedly in one process. A name
    // must equal what className() returns, because the file stores that as '$classname' and it
    // picks the decoder. "Walrus" is not registered, which makes it the unknown class of the bad
    // archives.
    void SetUp() override {
        platform::registerArchivableClass("SavedProgress", &SavedProgress::decode);
        platform::registerArchivableClass("Racer", &Racer::decode);
        // No C++ type called Thrower is needed, since the decoder is found by the name in the
        // archive. Its exception must come out of unarchivePropertyList as error text, not as an
        // exception.
        platform::registerArchivableClass("Thrower", [](ArchiveDecoder&) -> std::shared_ptr<platform::Archivable> {
            throw std::runtime_error("cannot make a thrower");
        });
    }
    testsupport::TempDir dir;
};

// A Python function that turns an archive back into plain Python values, as any standard
// reader would; our own objects come back as ('ClassName', fields) and are memoised by UID so
// the script can check identity.
const char* kPythonReader = R"(
import plistlib, datetime
def reader(archive):
    objs = archive['$objects']
    memo = {}
    def dec(u):
        assert isinstance(u, plistlib.UID), u
        if u.data == 0:
            return None
        if u.data in memo:
            return memo[u.data]
        o = objs[u.data]
        if isinstance(o, dict) and '$class' in o:
            cls = objs[o['$class'].data]
            name = cls['$classname']
            assert cls['$classes'][0] == name and cls['$classes'][-1] == 'NSObject'
            if name in ('NSArray', 'NSMutableArray'):
                r = [dec(x) for x in o['NS.objects']]
            elif name in ('NSDictionary', 'NSMutableDictionary'):
                r = {dec(k): dec(v) for k, v in zip(o['NS.keys'], o['NS.objects'])}
            elif name == 'NSDate':
                r = ('date', o['NS.time'])
            else:
                r = (name, {k: (dec(v) if isinstance(v, plistlib.UID) else v) for k, v in o.items() if k != '$class'})
        else:
            r = o
        memo[u.data] = r
        return r
    assert archive['$archiver'] == 'NSKeyedArchiver' and archive['$version'] == 100000
    assert objs[0] == '$null'
    assert list(archive['$top']) == ['root']
    return dec(archive['$top']['root'])
)";

}  // namespace

TEST_F(KeyedArchive, PlainValuesAreReadByPlistlibAndComeBackEqual) {
    // "gelo" occurs twice so that the script can check that equal strings share one table entry.
    // The null under "none" becomes a reference to entry 0, which the reader turns into None. The
    // blob starts with a zero byte, so its length has to be given; otherwise it would be empty.
    Value tree = Value::Dict{
        {"levels", Value::Array{1, 2.5, true, "gelo", "gelo"}},
        {"when", Value::date(1000.5)},
        {"blob", Value::data(std::string("\0\x01", 2))},
        {"nested", Value::Dict{{"empty", Value::Array{}}, {"none", Value()}}},
    };
    ASSERT_TRUE(platform::archiveToFile(dir / "tree.archive", tree));
    auto check = testsupport::runPython(std::string(kPythonReader) + R"(
import sys
archive = plistlib.load(open(sys.argv[1], 'rb'))
root = reader(archive)
assert root == {'levels': [1, 2.5, True, 'gelo', 'gelo'], 'when': ('date', 1000.5), 'blob': b'\x00\x01',
                'nested': {'empty': [], 'none': None}}, root
# numbers and strings are plain table entries; equal strings are stored once
objs = archive['$objects']
assert objs.count('gelo') == 1 and 2.5 in objs and b'\x00\x01' in objs
print('ok')
)",
                                        {(dir / "tree.archive").string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;

    auto back = platform::unarchiveFile(dir / "tree.archive");
    ASSERT_TRUE(back) << back.error();
    // This compares kinds as well as contents, which the script's comparison does not: in Python
    // True == 1, while Value(1) and Value(true) differ. A flag that came back as a number would
    // show up here.
    EXPECT_EQ(*back, tree) << back->describe();
}

TEST_F(KeyedArchive, SaveFileWithSelfRoundTripsAndIsStandard) {
    // Each field gets a value other than its default, such as 41.25 instead of 60.0, so that a
    // field lost on the way cannot pass unnoticed.
    auto progress = std::make_shared<SavedProgress>();
    progress->saveCount = 3;
    progress->name = "Neve";
    progress->bestTime = 41.25;
    progress->finished = true;
    progress->escaped = 9;
    progress->extras = Value::Array{Value::date(86400.0), 7};
    auto file = dir / "UserRetentionManager.plist";
    ASSERT_TRUE(platform::archiveToFile(file, Value::Dict{{"self", progress}}));

    auto check = testsupport::runPython(std::string(kPythonReader) + R"(
import sys
archive = plistlib.load(open(sys.argv[1], 'rb'))
objs = archive['$objects']
top = objs[archive['$top']['root'].data]
assert objs[top['$class'].data]['$classname'] == 'NSDictionary'
self_obj = objs[top['NS.objects'][0].data]
# numbers sit in the object's own entry, the string is a reference
assert self_obj['saveCount'] == 3 and self_obj['bestTime'] == 41.25 and self_obj['finished'] is True
assert self_obj['$$class'] == 9
assert isinstance(self_obj['name'], plistlib.UID) and objs[self_obj['name'].data] == 'Neve'
assert objs[self_obj['$class'].data] == {'$classname': 'SavedProgress', '$classes': ['SavedProgress', 'NSObject']}
root = reader(archive)
assert root['self'][0] == 'SavedProgress'
assert root['self'][1]['extras'] == [('date', 86400.0), 7]
print('ok')
)",
                                        {file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;

    auto back = platform::unarchiveFile(file);
    ASSERT_TRUE(back) << back.error();
    auto loaded = (*back)["self"].objectAs<SavedProgress>();
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded, progress);
    EXPECT_EQ(loaded->saveCount, 3);
    EXPECT_EQ(loaded->name, "Neve");
    EXPECT_EQ(loaded->bestTime, 41.25);
    EXPECT_TRUE(loaded->finished);
    EXPECT_EQ(loaded->escaped, 9);
    EXPECT_EQ(loaded->extras, progress->extras);
}

TEST_F(KeyedArchive, SharedObjectIsStoredOnceAndDecodesToOneObject) {
    auto a = std::make_shared<Racer>("a");
    auto b = std::make_shared<Racer>("b");
    b->rival = a;
    b->team = {a, a};
    // Racer a is reached six times: at root[0] and root[2], as captain, and from b as rival and as
    // both team members. The table must still hold two Racer entries and one class description,
    // and all six paths must lead to a single object after reading.
    Value root = Value::Array{a, b, a, Value::Dict{{"captain", a}}};
    auto file = dir / "racers.archive";
    ASSERT_TRUE(platform::archiveToFile(file, root));

    auto check = testsupport::runPython(std::string(kPythonReader) + R"(
import sys
archive = plistlib.load(open(sys.argv[1], 'rb'))
objs = archive['$objects']
racers = [o for o in objs if isinstance(o, dict) and '$class' in o and objs[o['$class'].data]['$classname'] == 'Racer']
assert len(racers) == 2, racers
classes = [o for o in objs if isinstance(o, dict) and o.get('$classname') == 'Racer']
assert classes == [{'$classname': 'Racer', '$classes': ['Racer', 'Player', 'NSObject']}]
assert objs[archive['$top']['root'].data]['NS.objects'][0] == objs[archive['$top']['root'].data]['NS.objects'][2]
root = reader(archive)
assert root[0] is root[2] and root[0] is root[1][1]['rival'] and root[0] is root[3]['captain']
print('ok')
)",
                                        {file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;

    auto back = platform::unarchiveFile(file);
    ASSERT_TRUE(back) << back.error();
    auto a0 = (*back)[0].objectAs<Racer>();
    auto b1 = (*back)[1].objectAs<Racer>();
    ASSERT_TRUE(a0 && b1);
    EXPECT_EQ(a0->name, "a");
    EXPECT_EQ(b1->name, "b");
    EXPECT_EQ((*back)[2].objectAs<Racer>(), a0);
    EXPECT_EQ(b1->rival, a0);
    ASSERT_EQ(b1->team.size(), 2u);
    EXPECT_EQ(b1->team[0], a0);
    EXPECT_EQ(b1->team[1], a0);
    EXPECT_EQ((*back)[3]["captain"].objectAs<Racer>(), a0);
    EXPECT_FALSE(a0->rival);
}

TEST_F(KeyedArchive, ArchivesBuiltByOtherWritersAreRead) {
    // Built by hand in Python, once binary with real UIDs and once XML with {"CF$UID": n}.
    for (const char* format : {"binary", "xml"}) {
        SCOPED_TRACE(format);
        auto file = dir / (std::string("python-") + format + ".archive");
        // Entry 1 is the root, a dictionary with keys 3, 4 and 13 ("first", "second", "extras")
        // and values 5, 5 and 9, so two keys share the SavedProgress in entry 5. Entry 9 is an
        // array of entries 3, 8, 11, 14 and 0: the key string "first" used again, wrapped data, a
        // date, a wrapped string and null. For XML, spell() first turns each UID into a
        // dictionary.
        auto made = testsupport::runPython(R"(
import plistlib, sys
U = plistlib.UID
objs = ['$null',
    {'$class': U(2), 'NS.keys': [U(3), U(4), U(13)], 'NS.objects': [U(5), U(5), U(9)]},
    {'$classname': 'NSMutableDictionary', '$classes': ['NSMutableDictionary', 'NSDictionary', 'NSObject']},
    'first', 'second',
    {'$class': U(6), 'saveCount': 7, 'name': U(7), 'bestTime': 12, 'finished': 1},
    {'$classname': 'SavedProgress', '$classes': ['SavedProgress', 'NSObject']},
    'Neve',
    {'$class': U(12), 'NS.data': b'\x01\x02'},
    {'$class': U(10), 'NS.objects': [U(3), U(8), U(11), U(14), U(0)]},
    {'$classname': 'NSMutableArray', '$classes': ['NSMutableArray', 'NSArray', 'NSObject']},
    {'$class': U(15), 'NS.time': 86400.0},
    {'$classname': 'NSMutableData', '$classes': ['NSMutableData', 'NSData', 'NSObject']},
    'extras',
    {'$class': U(16), 'NS.string': 'mutable'},
    {'$classname': 'NSDate', '$classes': ['NSDate', 'NSObject']},
    {'$classname': 'NSMutableString', '$classes': ['NSMutableString', 'NSString', 'NSObject']},
]
archive = {'$archiver': 'NSKeyedArchiver', '$version': 100000, '$top': {'root': U(1)}, '$objects': objs}
if sys.argv[2] == 'xml':
    def spell(v):
        if isinstance(v, U): return {'CF$UID': v.data}
        if isinstance(v, dict): return {k: spell(x) for k, x in v.items()}
        if isinstance(v, list): return [spell(x) for x in v]
        return v
    plistlib.dump(spell(archive), open(sys.argv[1], 'wb'), fmt=plistlib.FMT_XML)
else:
    plistlib.dump(archive, open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)
)",
                                           {file.string(), format});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        auto back = platform::unarchiveFile(file);
        ASSERT_TRUE(back) << back.error();
        auto first = (*back)["first"].objectAs<SavedProgress>();
        ASSERT_TRUE(first);
        EXPECT_EQ((*back)["second"].objectAs<SavedProgress>(), first);
        EXPECT_EQ(first->saveCount, 7);
        EXPECT_EQ(first->name, "Neve");
        // Entry 5 stores bestTime as the integer 12 and finished as the integer 1. Number kinds
        // convert on reading, so they must arrive as 12.0 and true.
        EXPECT_EQ(first->bestTime, 12.0);
        EXPECT_TRUE(first->finished);
        // The mutable data and string are objects with a class of their own in the table, yet must
        // come back as plain data and text. The last reference, to entry 0, keeps its place as a
        // null element.
        EXPECT_EQ((*back)["extras"], Value(Value::Array{"first", Value::data("\x01\x02"), Value::date(86400.0),
                                                         "mutable", Value()}))
            << (*back)["extras"].describe();
    }
}

// Reading tells whether an object lacked a field it asks for, which then took its default; a
// field it does not ask for is not told.
TEST_F(KeyedArchive, AFieldAnObjectLacksIsTold) {
    auto saved = std::make_shared<SavedProgress>();
    // The "every field" case needs this: encode drops a null extras but decode asks for it, so the
    // untouched record would already lack a field.
    saved->extras = Value("more");
    saved->bestTime = 12.5;
    const auto archive = platform::archiveToPropertyList(Value(saved));
    ASSERT_TRUE(archive) << archive.error();
    const struct {
        const char* what;
        std::function<void(Value&)> change;  // of the object's own entry
        bool fieldsMissing;
    } cases[] = {
        {"every field", [](Value&) {}, false},
        {"a field missing", [](Value& entry) { entry.erase("bestTime"); }, true},
        {"a field no one asks for", [](Value& entry) { entry.set("later", Value(1)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Value changed = *archive;
        Value::Array objects = changed["$objects"].asArray();
        // saveCount marks the SavedProgress entry. The table also holds '$null', strings and the
        // class description; contains is false for those, so they stay as they were.
        for (Value& entry : objects)
            if (entry.contains("saveCount")) c.change(entry);
        changed.set("$objects", Value(std::move(objects)));
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails.
        bool fieldsMissing = !c.fieldsMissing;
        const auto back = platform::unarchivePropertyList(changed, &fieldsMissing);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->objectAs<SavedProgress>()->bestTime, c.fieldsMissing ? 60.0 : 12.5);
        EXPECT_EQ(fieldsMissing, c.fieldsMissing);
    }
}

TEST_F(KeyedArchive, BadArchivesAreRefusedWithALogLine) {
    auto U = [](std::uint64_t i) { return Value(Uid{i}); };
    auto cls = [](const char* name) {
        return Value::Dict{{"$classname", name}, {"$classes", Value::Array{name, "NSObject"}}};
    };
    // Everything around the table and the root is correct here, so a case built with it is wrong
    // just where its name says. The root is a Value and not an index, which lets one case pass a
    // plain 1 where a reference belongs.
    auto archive = [&](Value::Array objects, Value root) {
        return Value(Value::Dict{{"$archiver", "NSKeyedArchiver"},
                                 {"$version", 100000},
                                 {"$top", Value::Dict{{"root", std::move(root)}}},
                                 {"$objects", Value(std::move(objects))}});
    };
    // The usual shape: entry 1 is the root, an instance of the class described in entry 2;
    // `more` follows from entry 3 on.
    auto instance = [&](const char* className, Value::Dict fields, Value::Array more = {}) {
        // The fields land in entry 1 and the class in entry 2, so references into `more` start at
        // U(3): with "Racer", {{"rival", U(3)}} and {"nobody"}, the string "nobody" is the rival.
        fields.insert_or_assign("$class", U(2));
        Value::Array objects{"$null", Value(std::move(fields)), cls(className)};
        objects.insert(objects.end(), more.begin(), more.end());
        return archive(std::move(objects), U(1));
    };
    // A chain of arrays, each holding the previous one twice: small on disk, 2^40 values decoded.
    Value::Array doubling{"$null", cls("NSArray"), "leaf"};
    for (int i = 0; i < 40; ++i) {
        // Taken before the push, this is the index of the last entry so far. In the first round
        // the table has 3 entries, so previous is 2, the leaf, and entry 3 becomes [leaf, leaf].
        // After 40 rounds the root is entry 42, in a table of just 43.
        Uid previous{doubling.size() - 1};
        doubling.push_back(Value::Dict{{"$class", U(1)}, {"NS.objects", Value::Array{previous, previous}}});
    }
    Value doublingRoot = U(doubling.size() - 1);

    // A table of "$null" and 1 with root U(1) is a good archive holding the number 1, so this one
    // and the next two fail because of the single key removed or changed.
    Value missingTop = archive({"$null", 1}, U(1));
    missingTop.erase("$top");
    Value missingObjects = archive({"$null", 1}, U(1));
    missingObjects.erase("$objects");
    Value otherArchiver = archive({"$null", 1}, U(1));
    otherArchiver.set("$archiver", "SomethingElse");
    // It also has no $archiver and no $version, yet the error expected is the one about the root.
    Value rootless = Value::Dict{{"$top", Value::Dict{}}, {"$objects", Value::Array{"$null"}}};
    // instance() does not fit, because two racers share the class description, here in entry 3.
    // Decoding goes from entry 1 to its rival 2 and back to 1, which is still unfinished.
    Value rivals = archive({"$null", Value::Dict{{"$class", U(3)}, {"rival", U(2)}},
                            Value::Dict{{"$class", U(3)}, {"rival", U(1)}}, cls("Racer")},
                           U(1));

    struct Case {
        const char* name;
        const char* reason;  // part of the error text
        Value archive;
    };
    // The reason shows that a case failed for its own fault and not for another. Numbers are read
    // from the object's own entry, so a reference under saveCount is reported as kind uid. A rival
    // is reached through its reference first, so U(3) is reported as the string it leads to.
    const Case cases[] = {
        {"not a dictionary", "not a dictionary", Value::Array{1, 2}},
        {"missing $top", "no $top", missingTop},
        {"$top without root", "no root", rootless},
        {"missing $objects", "no object table", missingObjects},
        {"other archiver", "unknown archiver", otherArchiver},
        {"root is not a reference", "expected a reference", archive({"$null", 1}, 1)},
        {"dangling root", "points past the table", archive({"$null", 1}, U(99))},
        {"dangling member", "points past the table", instance("NSArray", {{"NS.objects", Value::Array{U(7)}}})},
        {"object without class", "has no class", archive({"$null", Value::Dict{{"x", 1}}}, U(1))},
        {"class reference points nowhere", "points nowhere", archive({"$null", Value::Dict{{"$class", U(50)}}}, U(1))},
        {"class description without name", "without a name",
         archive({"$null", Value::Dict{{"$class", U(2)}}, Value::Dict{}}, U(1))},
        {"unknown class", "unknown class Walrus", instance("Walrus", {})},
        {"array holding itself", "refers back to itself", instance("NSArray", {{"NS.objects", Value::Array{U(1)}}})},
        {"racers that are each other's rival", "refers back to itself", rivals},
        {"number where a string belongs", "\"name\" is of kind integer",
         instance("SavedProgress", {{"saveCount", 1}, {"name", 5}})},
        {"string where a number belongs", "\"saveCount\" is of kind uid",
         instance("SavedProgress", {{"saveCount", U(3)}}, {"three"})},
        {"string where an object belongs", "\"rival\" is of kind string",
         instance("Racer", {{"rival", U(3)}}, {"nobody"})},
        {"dictionary key that is not text", "key that is not a string",
         instance("NSDictionary", {{"NS.keys", Value::Array{U(3)}}, {"NS.objects", Value::Array{U(3)}}}, {4})},
        {"more keys than values", "unequal",
         instance("NSDictionary", {{"NS.keys", Value::Array{U(3), U(3)}}, {"NS.objects", Value::Array{U(3)}}}, {"k"})},
        {"array without its list", "without NS.objects", instance("NSArray", {})},
        {"date without a time", "date without a time", instance("NSDate", {{"NS.time", "noon"}})},
        {"table entry that is an array", "not an archived object", archive({"$null", Value::Array{1}}, U(1))},
        {"decoder that throws", "cannot make a thrower", instance("Thrower", {})},
        {"archive that expands without end", "expands too far", archive(doubling, doublingRoot)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that a line logged by an earlier one cannot satisfy the
        // check, and before the read, so that it catches the read's lines.
        LogCapture log;
        auto read = platform::unarchivePropertyList(c.archive);
        ASSERT_FALSE(read) << read->describe();
        EXPECT_NE(read.error().find(c.reason), std::string::npos) << read.error();
        EXPECT_FALSE(log.empty());
    }
}

TEST_F(KeyedArchive, DamagedArchiveBytesAreRefusedWithALogLine) {
    auto good = platform::archiveToBytes(Value::Dict{{"self", std::make_shared<SavedProgress>()}});
    ASSERT_TRUE(good);
    auto notAnArchive = platform::writePropertyList(Value::Array{1, 2}, platform::PlistFormat::Binary);
    // The last case is a well-formed property list that gets through the parser, but it is an
    // array where an archive needs a dictionary. The two cut cases lose half of the bytes and just
    // the final one.
    const std::string cases[] = {"", "garbage", good->substr(0, good->size() / 2), good->substr(0, good->size() - 1),
                                 *notAnArchive};
    for (const auto& bytes : cases) {
        LogCapture log;
        auto read = platform::unarchiveBytes(bytes);
        EXPECT_FALSE(read);
        EXPECT_FALSE(log.empty());
    }
    LogCapture log;
    EXPECT_FALSE(platform::unarchiveFile(dir / "missing.plist"));
    EXPECT_FALSE(log.empty());
}

TEST_F(KeyedArchive, ObjectThatReachesItselfIsNotWritten) {
    auto a = std::make_shared<Racer>("a");
    auto b = std::make_shared<Racer>("b");
    a->rival = b;
    b->rival = a;
    LogCapture log;
    EXPECT_FALSE(platform::archiveToFile(dir / "loop.archive", Value(a)));
    // The refusal must leave no file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(dir / "loop.archive"));
    EXPECT_FALSE(log.empty());
    b->rival.reset();  // break the loop so both are freed
}
