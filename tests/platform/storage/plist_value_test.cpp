// Value: conversions between number kinds, lookups that miss, building and equality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/storage/archivable.h"
#include "platform/storage/plist_value.h"

using platform::Value;

TEST(PlistValue, NumbersAnswerForEachOtherLikeStoredNumbers) {
    struct Case {
        Value value;
        std::int64_t integer;
        double real;
        bool boolean;
    };
    // Reals are cut toward zero, so 2.9 gives 2 and -2.9 gives -2; NaN gives 0 and 1e300 the
    // largest integer. Truth is judged on the value itself and not on its integer: 0.25 is 0 as an
    // integer and still true.
    const Case cases[] = {
        {Value(true), 1, 1.0, true},
        {Value(false), 0, 0.0, false},
        {Value(-7), -7, -7.0, true},
        {Value(2.9), 2, 2.9, true},
        {Value(-2.9), -2, -2.9, true},
        {Value(0.25f), 0, 0.25, true},
        {Value(256), 256, 256.0, true},  // a BOOL stored as 256 is set, though its low byte is 0
        {Value(std::nan("")), 0, std::nan(""), true},
        {Value(1e300), std::numeric_limits<std::int64_t>::max(), 1e300, true},
        {Value("12"), 99, 99.0, true},  // text is not a number: the defaults come back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.describe());
        EXPECT_EQ(c.value.asInteger(99), c.integer);
        if (std::isnan(c.real))
            EXPECT_TRUE(std::isnan(c.value.asReal(99.0)));
        else
            EXPECT_EQ(c.value.asReal(99.0), c.real);
        // With true as the default, the text row yields true through that default, while
        // Value(false) shows that a stored false is not replaced by it.
        EXPECT_EQ(c.value.asBool(true), c.boolean);
    }
}

TEST(PlistValue, LookupsThatMissGiveNullAndEmptyViews) {
    Value v = Value::Dict{{"list", Value::Array{1, "two"}}, {"name", "penguin"}};
    EXPECT_EQ(v["list"][1].asString(), "two");
    // Each miss gives a null Value that can be looked into again, so a chain needs no checks
    // between its steps.
    EXPECT_TRUE(v["missing"]["deeper"][3].isNull());
    EXPECT_TRUE(v["list"][2].isNull());
    EXPECT_TRUE(v["list"][-1].isNull());
    EXPECT_TRUE(v["name"]["x"].isNull());
    EXPECT_TRUE(v["name"].asArray().empty());
    EXPECT_TRUE(v["list"].asString().empty());
    EXPECT_EQ(v.size(), 2u);
    EXPECT_TRUE(v.contains("name"));
    EXPECT_FALSE(v["list"].contains("name"));
}

TEST(PlistValue, BuildingChangesOnlyMatchingKinds) {
    // A null Value takes its kind from the first change: set makes it a dictionary, append an
    // array. After that, a change meant for another kind returns false and leaves the contents
    // alone.
    Value d;
    EXPECT_TRUE(d.set("a", 1));
    EXPECT_TRUE(d.set("a", 2));
    EXPECT_FALSE(d.append(3));
    EXPECT_EQ(d, Value(Value::Dict{{"a", 2}}));
    EXPECT_TRUE(d.erase("a"));
    EXPECT_FALSE(d.erase("a"));

    Value a;
    EXPECT_TRUE(a.append("x"));
    EXPECT_FALSE(a.set("k", 1));
    EXPECT_EQ(a, Value(Value::Array{"x"}));
    Value s("text");
    EXPECT_FALSE(s.set("k", 1));
    EXPECT_EQ(s, Value("text"));
}

namespace {
// Has no fields, so two tokens differ in nothing but identity.
struct Token : platform::Archivable {
    std::string className() const override { return "Token"; }
    void encode(platform::ArchiveEncoder&) const override {}
};
}  // namespace

TEST(PlistValue, EqualityNeedsSameKindAndObjectsCompareByIdentity) {
    EXPECT_NE(Value(1), Value(true));
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value::date(5.0), Value(5.0));
    EXPECT_NE(Value::data("abc"), Value("abc"));
    // The whole length counts: compared as C strings, both would be "a".
    EXPECT_NE(Value::data(std::string("a\0b", 3)), Value::data("a"));
    EXPECT_EQ(Value(Value::Array{1, Value::Dict{{"k", 2.5}}}), Value(Value::Array{1, Value::Dict{{"k", 2.5}}}));
    EXPECT_NE(Value(Value::Array{1, Value::Dict{{"k", 2.5}}}), Value(Value::Array{1, Value::Dict{{"k", 2.0}}}));

    auto one = std::make_shared<Token>();
    auto other = std::make_shared<Token>();
    EXPECT_EQ(Value(one), Value(one));
    EXPECT_NE(Value(one), Value(other));
    EXPECT_EQ(Value(one).objectAs<Token>(), one);
    // An empty pointer makes a null Value, not an object Value with nothing in it.
    EXPECT_TRUE(Value(std::shared_ptr<Token>()).isNull());
}
