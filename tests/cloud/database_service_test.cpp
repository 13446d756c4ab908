// vantoro-cloud's database through the platform's client: conditional writes, updates that
// create items, sets and counters, queries, batch reads past 100 keys and 1 MB, the service's
// error names, the answer's capacity units, `vantoro-cloud tables` read by Python's json, and the
// client's clock-skew correction.
#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/cloud/database_client.h"
#include "platform/cloud/queue_client.h"
#include "platform/core/clock.h"

namespace {

using platform::CloudAttributeValue;
using platform::CloudExpectedValue;
using V = CloudAttributeValue;

const char* kJogos = "revarid_uvar_ivazovod_arod";
// This name sorts before kJogos ("ra" before "re"), so ListTables with a limit of 1 is expected to
// answer it first.
const char* kJogadores = "ravivev_uzuru_zuri";

// gtest builds a new fixture, and with it a new CloudProcess, for each test. The tests count on
// starting from empty tables: the ItemCount of 7 further down is just the seven puts of its own
// test.
class Database : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp and makes gtest skip the test body, so no test reaches
        // the db pointer while it is still null. TearDown runs all the same.
        ASSERT_TRUE(cloud.running());
        // The platform's clock counts from its own reference date, so that date's Unix time is
        // taken off. The clock and the zero skew are in place before the client is made and signs
        // anything.
        relogio.set(cloudtest::unixNow() - platform::kReferenceDateUnixSeconds);
        platform::Clock::setShared(&relogio);
        platform::setCloudClockSkew(0);
        db = std::make_unique<platform::CloudDatabaseClient>(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));
    }
    // The shared clock points at this fixture's relogio, so it is unhooked before the fixture is
    // destroyed. The skew outlives a test too: without the reset, the 40 minutes of the clock test
    // would shift the signatures of the next one.
    void TearDown() override {
        platform::setCloudClockSkew(0);
        platform::Clock::setShared(nullptr);
    }

    // The range key is derived from the id, so chave and le can find the item again from the id
    // alone: jogo("1_2", "4") is stored under "1_2" and "M1_2".
    static platform::CloudItem jogo(const std::string& id, const std::string& ltn) {
        return {{"id", V::string(id)}, {"md5", V::string("M" + id)}, {"ltn", V::string(ltn)}};
    }
    static platform::CloudKey chave(const std::string& id) { return {V::string(id), V::string("M" + id)}; }

    // The error name of a call that must fail.
    template <typename F>
    static std::string falha(F&& chamada) {
        // Only the service's own refusals are turned into a name; an exception of an unrelated
        // type passes through and fails the test. A call that completes gives "nothing", so the
        // same helper also checks for success.
        try {
            chamada();
        } catch (const platform::CloudServiceError& e) {
            return e.errorName();
        }
        return "nothing";
    }

    // Hash and range key together name at most one item, so the first of the answer is the item,
    // and an empty answer becomes nullopt.
    std::optional<platform::CloudItem> le(const std::string& tabela, const std::string& id) {
        auto r = db->query(tabela, V::string(id), V::string("M" + id));
        if (r.items.empty()) return std::nullopt;
        return r.items.front();
    }

    // Members are destroyed in reverse order, so the client in db goes before the clock and the
    // cloud process it uses.
    testsupport::CloudProcess cloud;
    platform::ManualClock relogio;
    std::unique_ptr<platform::CloudDatabaseClient> db;
};

TEST_F(Database, ConditionalPutsTable) {
    // The stored item has "ltn" as the string "4" and no "ctn". Each case below that succeeds
    // writes the same item back, so no case depends on the ones before it.
    db->putItem(kJogos, jogo("1_2", "4"));
    struct Case {
        const char* nome;
        platform::CloudExpected condicao;
        const char* resultado;
    } casos[] = {
        {"equal value", {{"ltn", CloudExpectedValue::equals(V::string("4"))}}, "nothing"},
        {"moved on", {{"ltn", CloudExpectedValue::equals(V::string("3"))}}, "ConditionalCheckFailedException"},
        {"absent attribute", {{"ctn", CloudExpectedValue::absent()}}, "nothing"},
        {"present attribute", {{"ltn", CloudExpectedValue::absent()}}, "ConditionalCheckFailedException"},
        {"absent item", {{"id", CloudExpectedValue::absent()}}, "ConditionalCheckFailedException"},
        {"number for string", {{"ltn", CloudExpectedValue::equals(V::number("4"))}}, "ConditionalCheckFailedException"},
    };
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The last case expects the number 4 where the string "4" is stored: the type is part of
        // the comparison, so the condition fails.
        EXPECT_EQ(falha([&] { db->putItem(kJogos, jogo("1_2", "4"), caso.condicao); }), caso.resultado);
    }
    // Requiring the key attribute to be absent means "create only". No item "5_6" exists, so this
    // put goes through, while the same condition on the stored "1_2" was refused above.
    EXPECT_EQ(falha([&] { db->putItem(kJogos, jogo("5_6", "1"), {{"id", CloudExpectedValue::absent()}}); }), "nothing");
    EXPECT_EQ(le(kJogos, "1_2")->at("ltn"), V::string("4"));
    // Names and values come to 3015 bytes: 3000 for the text, 15 for the three names and the two
    // keys. That is past 2 KB and within 3 KB, hence 3 units.
    EXPECT_EQ(db->putItem(kJogos, jogo("1_2", std::string(3000, 'x'))), 3.0) << "a write unit a started KB";
}

TEST_F(Database, UpdatesCreateItemsAndChangeSetsAndNumbers) {
    const auto k = chave("u1");
    // No item "u1" exists yet, so ADD starts the set from nothing and the number from 0.
    db->updateItem(kJogadores, k, {{"ops", {V::stringSet({"a", "b"}), "ADD"}}, {"grk", {V::number("3"), "ADD"}}});
    // The sets are united, so the "b" they share is kept once, and the counter goes 3 - 5 = -2.
    // "bad" is new to an item that already exists and also counts from 0.
    db->updateItem(kJogadores, k, {{"ops", {V::stringSet({"b", "c"}), "ADD"}}, {"grk", {V::number("-5"), "ADD"}},
                                   {"bad", {V::number("1"), "ADD"}}});
    auto item = le(kJogadores, "u1");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->at("ops"), V::stringSet({"a", "b", "c"}));
    EXPECT_EQ(item->at("grk"), V::number("-2"));
    EXPECT_EQ(item->at("bad"), V::number("1"));
    EXPECT_EQ(item->at("id"), V::string("u1")) << "the key attributes are part of the new item";

    // DELETE with a value takes members out of the set: {a, b, c} less {a, c, zz} leaves {b}, and
    // "zz", which was never in it, is no error. PUT replaces the -2 instead of adding to it.
    db->updateItem(kJogadores, k, {{"ops", {V::stringSet({"a", "c", "zz"}), "DELETE"}}, {"grk", {V::number("7"), "PUT"}}});
    item = le(kJogadores, "u1");
    EXPECT_EQ(item->at("ops"), V::stringSet({"b"}));
    EXPECT_EQ(item->at("grk"), V::number("7"));
    // DELETE has two forms here: with a set it removes those members, and with no value it removes
    // the whole attribute.
    db->updateItem(kJogadores, k, {{"ops", {V::stringSet({"b"}), "DELETE"}}, {"bad", {std::nullopt, "DELETE"}}});
    item = le(kJogadores, "u1");
    EXPECT_FALSE(item->contains("ops")) << "an emptied set is removed";
    EXPECT_FALSE(item->contains("bad"));

    // Only deletions on a missing item create nothing.
    db->updateItem(kJogadores, chave("u2"), {{"ops", {V::stringSet({"x"}), "DELETE"}}});
    EXPECT_FALSE(le(kJogadores, "u2"));

    // "grk" is 7 at this point, so the condition on 8 fails and nothing is added.
    EXPECT_EQ(falha([&] { db->updateItem(kJogadores, k, {{"grk", {V::number("1"), "ADD"}}}, {{"grk", CloudExpectedValue::equals(V::number("8"))}}); }),
              "ConditionalCheckFailedException");
    EXPECT_EQ(falha([&] { db->updateItem(kJogadores, k, {{"grk", {V::string("1"), "ADD"}}}); }), "ValidationException");
    // Numbers and sums out of the database's range are refused, and the counter keeps its value.
    db->updateItem(kJogadores, k, {{"big", {V::number("9e125"), "PUT"}}});
    // Here the operand is itself out of range. In the next call both numbers are allowed, but
    // their sum, 9e125 + 1e125 = 1e126, is not.
    EXPECT_EQ(falha([&] { db->updateItem(kJogadores, k, {{"grk", {V::number("1e400"), "ADD"}}}); }), "ValidationException");
    EXPECT_EQ(falha([&] { db->updateItem(kJogadores, k, {{"big", {V::number("1e125"), "ADD"}}}); }), "ValidationException");
    EXPECT_EQ(le(kJogadores, "u1")->at("big"), V::number("9" + std::string(125, '0')));
    // A set cannot be added to the stored number 7, though its one member looks like a number. The
    // call after it shows that an update may not change a key attribute.
    EXPECT_EQ(falha([&] { db->updateItem(kJogadores, k, {{"grk", {V::stringSet({"1"}), "ADD"}}}); }), "ValidationException");
    EXPECT_EQ(falha([&] { db->updateItem(kJogadores, k, {{"id", {V::string("other"), "PUT"}}}); }), "ValidationException");
}

TEST_F(Database, TheServicesRefusalsByName) {
    // A table that does not exist gives the same error name as an operation that is not allowed,
    // such as the Scan below, so a caller cannot tell the two apart by name.
    EXPECT_EQ(falha([&] { db->putItem("no_such_table", jogo("1", "1")); }), "AccessDeniedException");
    EXPECT_EQ(falha([&] { db->putItem(kJogos, {{"id", V::string("1")}}); }), "ValidationException") << "no range key";
    auto vazio = jogo("1", "1");
    vazio["cna"] = V::string("");
    EXPECT_EQ(falha([&] { db->putItem(kJogos, vazio); }), "ValidationException") << "empty strings are refused";
    EXPECT_EQ(falha([&] { db->call("Scan", platform::Json{{"TableName", kJogos}}); }), "AccessDeniedException");
    EXPECT_EQ(falha([&] { db->call("Frobnicate", platform::Json{{"TableName", kJogos}}); }), "UnknownOperationException");
    try {
        // An array is valid JSON but not a request object, so it is refused before any operation
        // is looked at. The exception is caught here, not in falha, because the HTTP status is
        // checked as well.
        db->call("PutItem", platform::Json::array());
        ADD_FAILURE();
    } catch (const platform::CloudServiceError& e) {
        EXPECT_EQ(e.errorName(), "SerializationException");
        EXPECT_EQ(e.status(), 400);
    }
}

TEST_F(Database, QueriesAnswerTheItemTheAttributesAskedForAndTheReadUnits) {
    db->putItem(kJogos, {{"id", V::string("7_8")}, {"md5", V::string("M7_8")}, {"ctn", V::string("3")}, {"gia", V::string("1")}});
    auto r = db->query(kJogos, V::string("7_8"), V::string("M7_8"), {"ctn"});
    ASSERT_EQ(r.items.size(), 1u);
    // The key attributes are not added to the answer when they were not asked for.
    EXPECT_EQ(r.items[0], (platform::CloudItem{{"ctn", V::string("3")}}));
    // A small item read without asking for consistency costs half a read unit.
    EXPECT_EQ(r.consumedCapacityUnits, 0.5);
    EXPECT_TRUE(db->query(kJogos, V::string("7_8"), V::string("other")).items.empty());
    // Without a range key the query covers every item under the hash key, here just one.
    EXPECT_EQ(db->query(kJogos, V::string("7_8")).items.size(), 1u);
    db->deleteItem(kJogos, chave("7_8"));
    // The item is already gone: deleting a missing item is not an error.
    db->deleteItem(kJogos, {V::string("7_8"), V::string("M7_8")});
    EXPECT_TRUE(db->query(kJogos, V::string("7_8")).items.empty());
}

TEST_F(Database, BatchReadsAnswerAHundredKeysAndAMegabyteAtMost) {
    std::vector<platform::CloudKey> chaves;
    for (int i = 0; i < 130; ++i) {
        const std::string id = "b" + std::to_string(i);
        if (i % 10 != 0) db->putItem(kJogos, jogo(id, std::string(200, 'x')));  // every tenth has no item
        chaves.push_back(chave(id));
    }
    try {
        // The whole call is refused; the service does not answer the first 100 keys and hand back
        // the rest.
        db->batchGetItem(kJogos, chaves, {"id"});
        ADD_FAILURE() << "130 keys answered";
    } catch (const platform::CloudServiceError& e) {
        EXPECT_EQ(e.errorName(), "ValidationException");
        EXPECT_NE(std::string(e.what()).find("Too many items"), std::string::npos) << e.what();
    }
    auto r = db->batchGetItem(kJogos, std::vector<platform::CloudKey>(chaves.begin(), chaves.begin() + 100), {"id"});
    EXPECT_TRUE(r.unprocessedKeys.empty());
    // Of the first 100 keys, ten (b0, b10, up to b90) have no item. They are left out of the items
    // and, as nothing was put off, out of the unprocessed keys too.
    EXPECT_EQ(r.items.size(), 90u);
    for (const auto& item : r.items) EXPECT_EQ(item.size(), 1u) << "only the attributes asked for";

    // Items of 60 KB: about seventeen fit in one answer.
    const std::string grande(60 * 1024, 'g');
    std::vector<platform::CloudKey> grandes;
    for (int i = 0; i < 25; ++i) {
        const std::string id = "g" + std::to_string(i);
        db->putItem(kJogos, jogo(id, grande));
        grandes.push_back(chave(id));
    }
    r = db->batchGetItem(kJogos, grandes);
    // Seventeen items hold 17 x 61440 = 1044480 bytes of text, just under the 1048576 of a
    // megabyte, and an eighteenth would pass it. The bounds leave some room around that figure.
    EXPECT_GT(r.items.size(), 12u);
    EXPECT_LT(r.items.size(), 20u);
    // Each key comes back either as an item or as an unprocessed key for the caller to ask for
    // again. The last key asked for is the last one left over.
    EXPECT_EQ(r.items.size() + r.unprocessedKeys.size(), 25u);
    EXPECT_EQ(r.unprocessedKeys.back(), grandes.back());
}

TEST_F(Database, NumbersAreKeptInOneFormAndComparedByValue) {
    auto item = jogo("n1", "1");
    item["ctn"] = V::number("1.50");
    item["gia"] = V::number("-0");
    item["lt"] = V::number("2E+3");
    db->putItem(kJogos, item);
    const auto lido = le(kJogos, "n1");
    EXPECT_EQ(lido->at("ctn"), V::number("1.5"));
    EXPECT_EQ(lido->at("gia"), V::number("0"));
    EXPECT_EQ(lido->at("lt"), V::number("2000"));
    // The stored form is "1.5" and the condition says "1.5000"; the put succeeds because values
    // are compared, not their text.
    EXPECT_EQ(falha([&] { db->putItem(kJogos, jogo("n1", "2"), {{"ctn", CloudExpectedValue::equals(V::number("1.5000"))}}); }),
              "nothing")
        << "the same number in another form";
    // Refused in turn for being too large, too small, 40 digits long where 38 are allowed, and not
    // decimal.
    for (const char* errado : {"1e126", "1e-131", "1234567890123456789012345678901234567890", "0x1F"}) {
        item["ctn"] = V::number(errado);
        EXPECT_EQ(falha([&] { db->putItem(kJogos, item); }), "ValidationException") << errado;
    }
}

TEST_F(Database, ItemsAreAtMost64KB) {
    // The empty "ltn" is replaced before anything is sent; an empty string would be refused for
    // itself and not for the item's size.
    auto item = jogo("g1", "");
    // The value is 65516 bytes, and the names and keys add 13: 65529 in all, 7 under the limit of
    // 65536.
    item["ltn"] = V::string(std::string(64 * 1024 - 20, 'x'));  // with its names and keys, just under 64 KB
    EXPECT_EQ(falha([&] { db->putItem(kJogos, item); }), "nothing");
    item["ltn"] = V::string(std::string(64 * 1024, 'x'));
    try {
        db->putItem(kJogos, item);
        ADD_FAILURE();
    } catch (const platform::CloudServiceError& e) {
        EXPECT_EQ(e.errorName(), "ValidationException");
        EXPECT_NE(std::string(e.what()).find("Item size has exceeded the maximum allowed size"), std::string::npos);
    }
    // The limit holds for the item an update would leave, not for what is sent: 65529 + 4 + 100 =
    // 65633 bytes is too many, and the stored item stays as it was.
    EXPECT_EQ(falha([&] { db->updateItem(kJogos, chave("g1"), {{"mais", {V::string(std::string(100, 'y')), "PUT"}}}); }),
              "ValidationException");
    EXPECT_FALSE(le(kJogos, "g1")->contains("mais"));
}

TEST_F(Database, GetItemAndWhatWritesAnswer) {
    const auto pedido = [&](platform::Json corpo) {
        corpo["TableName"] = kJogos;
        return corpo;
    };
    const platform::Json chaveU{{"HashKeyElement", {{"S", "u"}}}, {"RangeKeyElement", {{"S", "Mu"}}}};
    platform::Json item{{"id", {{"S", "u"}}}, {"md5", {{"S", "Mu"}}}, {"a", {{"S", "1"}}}, {"b", {{"N", "2"}}}};
    // The first put replaces nothing, so there are no old attributes to answer. The second answers
    // the item it replaced, where "a" was still "1".
    EXPECT_FALSE(db->call("PutItem", pedido({{"Item", item}, {"ReturnValues", "ALL_OLD"}})).contains("Attributes"));
    item["a"] = {{"S", "3"}};
    EXPECT_EQ(db->call("PutItem", pedido({{"Item", item}, {"ReturnValues", "ALL_OLD"}}))["Attributes"]["a"]["S"], "1");

    auto lido = db->call("GetItem", pedido({{"Key", chaveU}, {"AttributesToGet", {"a"}}}));
    EXPECT_EQ(lido["Item"], (platform::Json{{"a", {{"S", "3"}}}}));
    EXPECT_EQ(lido["ConsumedCapacityUnits"], 0.5);
    EXPECT_FALSE(db->call("GetItem", pedido({{"Key", {{"HashKeyElement", {{"S", "x"}}}, {"RangeKeyElement", {{"S", "y"}}}}}}))
                     .contains("Item"));

    // Each pass of the loop applies this to the same item, so "b" goes 2, 3, 4, 5, 6 and the order
    // of the rows matters. The OLD rows expect "b" from before their own update (2, then 3), the
    // NEW rows from after it (5, then 6).
    const platform::Json muda{{"a", {{"Value", {{"S", "4"}}}, {"Action", "PUT"}}}, {"b", {{"Value", {{"N", "1"}}}, {"Action", "ADD"}}}};
    const std::pair<const char*, platform::Json> retornos[] = {
        {"ALL_OLD", {{"id", {{"S", "u"}}}, {"md5", {{"S", "Mu"}}}, {"a", {{"S", "3"}}}, {"b", {{"N", "2"}}}}},
        {"UPDATED_OLD", {{"a", {{"S", "4"}}}, {"b", {{"N", "3"}}}}},
        {"ALL_NEW", {{"id", {{"S", "u"}}}, {"md5", {{"S", "Mu"}}}, {"a", {{"S", "4"}}}, {"b", {{"N", "5"}}}}},
        {"UPDATED_NEW", {{"a", {{"S", "4"}}}, {"b", {{"N", "6"}}}}},
    };
    for (const auto& [quais, esperado] : retornos) {
        const auto resposta = db->call("UpdateItem", pedido({{"Key", chaveU}, {"AttributeUpdates", muda}, {"ReturnValues", quais}}));
        EXPECT_EQ(resposta["Attributes"], esperado) << quais;
    }
    EXPECT_FALSE(db->call("UpdateItem", pedido({{"Key", chaveU}, {"AttributeUpdates", muda}})).contains("Attributes"));
    EXPECT_EQ(falha([&] { db->call("UpdateItem", pedido({{"Key", chaveU}, {"AttributeUpdates", muda}, {"ReturnValues", "SOME"}})); }),
              "ValidationException");
    EXPECT_EQ(falha([&] { db->call("PutItem", pedido({{"Item", item}, {"ReturnValues", "ALL_NEW"}})); }), "ValidationException");
    // "a" is still "4", so the refused put just before, whose item had "3", wrote nothing.
    EXPECT_EQ(db->call("DeleteItem", pedido({{"Key", chaveU}, {"ReturnValues", "ALL_OLD"}}))["Attributes"]["a"]["S"], "4");
}

TEST_F(Database, TablesAreDescribedListedAndQueriedInPages) {
    // The range keys are put out of order, so the sorted pages below cannot come from the order of
    // insertion.
    for (const char* corrida : {"m10", "m05", "m03", "m99", "m20", "m01"})
        db->putItem(kJogos, {{"id", V::string("ana")}, {"md5", V::string(corrida)}});
    // This item shares a range key with one of ana's. It counts in the table's seven items but
    // must not turn up in her pages.
    db->putItem(kJogos, {{"id", V::string("bia")}, {"md5", V::string("m01")}});
    const auto tabela = db->call("DescribeTable", {{"TableName", kJogos}})["Table"];
    EXPECT_EQ(tabela["TableStatus"], "ACTIVE");
    EXPECT_EQ(tabela["ItemCount"], 7);
    EXPECT_EQ(tabela["ProvisionedThroughput"]["ReadCapacityUnits"], 10);
    EXPECT_EQ(falha([&] { db->call("DescribeTable", {{"TableName", "nothing"}}); }), "AccessDeniedException");

    // Pages of two, by range key in either direction, and counted.
    for (const bool adiante : {true, false}) {
        platform::Json consulta{{"TableName", kJogos}, {"HashKeyValue", {{"S", "ana"}}}, {"Limit", 2}, {"ScanIndexForward", adiante}};
        std::vector<std::string> vistos;
        int paginas = 0;
        // The limit of 10 ends the loop if LastEvaluatedKey never stops coming. The break skips
        // the increment, so three pages leave paginas at 2.
        for (; paginas < 10; ++paginas) {
            const auto resposta = db->call("Query", consulta);
            for (const auto& item : resposta["Items"]) vistos.push_back(item["md5"]["S"]);
            if (!resposta.contains("LastEvaluatedKey")) break;
            consulta["ExclusiveStartKey"] = resposta["LastEvaluatedKey"];
        }
        std::vector<std::string> esperado{"m01", "m03", "m05", "m10", "m20", "m99"};
        if (!adiante) std::reverse(esperado.begin(), esperado.end());
        EXPECT_EQ(vistos, esperado);
        EXPECT_EQ(paginas, 2) << "three pages, the last without LastEvaluatedKey";
    }
    // A count obeys the limit as well: 4 of the 6 items, with a LastEvaluatedKey because two
    // remain.
    const auto contadas = db->call("Query", {{"TableName", kJogos}, {"HashKeyValue", {{"S", "ana"}}}, {"Count", true}, {"Limit", 4}});
    EXPECT_EQ(contadas["Count"], 4);
    EXPECT_FALSE(contadas.contains("Items"));
    EXPECT_TRUE(contadas.contains("LastEvaluatedKey"));
    EXPECT_EQ(falha([&] { db->call("Query", {{"TableName", kJogos}, {"HashKeyValue", {{"S", "ana"}}}, {"Limit", 0}}); }),
              "ValidationException");

    auto lista = db->call("ListTables", {{"Limit", 1}});
    EXPECT_EQ(lista["TableNames"], (platform::Json{"ravivev_uzuru_zuri"}));
    // The start name is exclusive: the list goes on after it, so the first table is not repeated.
    lista = db->call("ListTables", {{"ExclusiveStartTableName", lista["LastEvaluatedTableName"]}});
    EXPECT_EQ(lista["TableNames"], (platform::Json{"revarid_uvar_ivazovod_arod"}));
    EXPECT_FALSE(lista.contains("LastEvaluatedTableName"));
}

TEST_F(Database, TablesArePrintedAsJson) {
    db->putItem(kJogos, jogo("1_2", "4"));
    db->updateItem(kJogadores, chave("u1"), {{"ops", {V::stringSet({"a"}), "ADD"}}});
    // Python prints the dictionaries in its own notation, so the expected text has single quotes.
    // The table names are sorted first, so the order in the output does not matter.
    const auto lido = cloudtest::debianPython(R"PY(
import json, sys
t = json.loads(sys.argv[1])
print(sorted(t), t['revarid_uvar_ivazovod_arod'][0]['ltn'], t['ravivev_uzuru_zuri'][0]['ops'])
)PY", {cloud.command({"tables"})});
    EXPECT_EQ(lido.output, "['ravivev_uzuru_zuri', 'revarid_uvar_ivazovod_arod'] {'S': '4'} {'SS': ['a']}\n");
}

TEST_F(Database, AClientWhoseClockIsOffIsRefusedOnceAndSignsAgainAtTheServicesTime) {
    // Behind the cloud ("Signature expired"), then ahead of it ("Signature not yet current"):
    // either way the refused write is signed again at the cloud's time and goes through.
    platform::CloudQueueClient sqs("us-east-1", db->credentials());
    for (double desvio : {-40.0 * 60, 40.0 * 60}) {
        SCOPED_TRACE(desvio);
        platform::setCloudClockSkew(0);
        relogio.set(cloudtest::unixNow() - platform::kReferenceDateUnixSeconds + desvio);
        EXPECT_EQ(falha([&] { db->putItem(kJogos, jogo("1_2", "1")); }), "nothing");
        // The correction is the opposite of the error: a clock 2400 seconds behind needs about
        // +2400. The 5 seconds allow for the time the calls take.
        EXPECT_NEAR(platform::cloudClockSkew(), -desvio, 5);
        // The skew is shared by the clients, so it is cleared here; otherwise the queue client
        // would sign with the database client's correction and never be refused itself.
        platform::setCloudClockSkew(0);
        EXPECT_EQ(falha([&] { sqs.sendMessage(cloud.url("/000000000000/zirudov_iveriv_ovar_uru_vavi"), "1"); }), "nothing");
        EXPECT_NEAR(platform::cloudClockSkew(), -desvio, 5);
    }
}

TEST_F(Database, AStoppedCloudIsANetworkFailure) {
    // SetUp already has its credentials, so the put is the first call to find no one listening. It
    // ends in a client error, not in an error named by the service.
    cloud.stop();
    try {
        db->putItem(kJogos, jogo("1_2", "1"));
        ADD_FAILURE();
    } catch (const platform::CloudClientError& e) {
        EXPECT_TRUE(e.isNetworkFailure()) << e.code();
    }
}

}  // namespace
