// The cloud game item: every attribute as the table names it, read back into the same match,
// the comment-only update, and how attribute values are read.
#include "Multiplayer/DataHelper.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "multiplayer_fixture.h"

namespace {

using CloudItem = MultiplayerTest;

// A match seen by its opponent (guest b7), in its third turn: the previous turn (2) raced by
// both, the current turn (3) raced by the creator only, with comments.
std::shared_ptr<MultiplayerGame> jogoNoTerceiroTurno() {
    // The arguments are the turn number, the level, the world, both times, the turn creator's id
    // and both bikes, as "ltn" 2, "ltl" 4, "ltw" 2, "ltcm" 3 and "ltom" 5 show further down. Level
    // comes before world, and the two differ here, so a writer that swapped them would fail. The
    // time 41.2376 has a fourth decimal on purpose: it must come out as "41.238".
    auto anterior = std::make_shared<GameTurn>(2, 4, 2, 41.2376f, -7.25f, "b7", 3, 5);
    anterior->creatorPoints = {DataPoints(1.5f, -0.25f, 3.0f, 0.0f, 12.34f, 1)};
    anterior->oponnentPoints = {DataPoints(2.0f, 1.0f, 0.5f, -0.5f, 45.0f, 2), DataPoints(2.5f, 1.25f, 0.5f, -1.0f, 60.5f, 3)};
    // Blank but not null, so that the writer has to drop it by looking at its content. The other
    // comment carries an accent and a line break, which must come through unchanged.
    anterior->creatorComments = "  ";
    anterior->oponnentComments = "caí\nfeio";
    // Only the creator has raced here: the opponent's points stay an empty list, which the item
    // stores as the text "null", and the opponent's time of zero is written as "0.000".
    auto atual = std::make_shared<GameTurn>(3, 7, 1, 28.5f, 0.0f, "1234", 2, 0);
    atual->creatorPoints = {DataPoints(0.25f, 0.5f, 1.0f, 2.0f, -30.0f, 0)};
    atual->creatorComments = "vai!";
    // The first flag makes the local player the opponent, which decides the "uuu" and "opdp"
    // attributes. After it come the wins of creator and opponent (1 and 0), the active flag and
    // the two versions.
    return std::make_shared<MultiplayerGame>("b7_1234", User("1234", "Ana Maria Silva"), User("b7", "Convidado"), anterior,
                                             atual, false, 1, 0, true, 1, 1);
}

}  // namespace

// Builds the whole expected map by hand and compares it at once, so a key that is added, renamed
// or dropped fails the test. The tracks are encoded with the same converter the item uses, so this
// pins which track goes under which key, not the encoding itself.
TEST_F(CloudItem, EveryAttributeIsWrittenUnderItsName) {
    const auto jogo = jogoNoTerceiroTurno();
    const ItemAttributes item = SerializedClassesHelper::createDictionaryFromGame(*jogo);
    const RacePoints& c1 = jogo->minorTurn->creatorPoints;
    const RacePoints& o1 = jogo->minorTurn->oponnentPoints;
    const RacePoints& c2 = jogo->biggerTurn->creatorPoints;
    const std::map<std::string, std::string> esperado = {
        {"id", "b7_1234"},
        {"md5", *MultiplayerUtils::md5FromString("b7_1234")},
        {"cru", "1234"},
        {"cna", "Ana S."},
        {"crv", "1"},
        {"cwc", "1"},
        {"opu", "b7"},
        {"ona", "Convidado"},
        {"opv", "1"},
        {"owc", "0"},
        {"gia", "1"},
        {"ltn", "2"},
        {"ltw", "2"},
        {"ltl", "4"},
        {"ltcid", "b7"},
        {"ltct", "41.238"},
        {"ltcm", "3"},
        {"ltcd", *SerializedClassesHelper::convertDataPointsArrayToData(&c1)},
        {"ltot", "-7.250"},
        {"ltom", "5"},
        {"ltod", *SerializedClassesHelper::convertDataPointsArrayToData(&o1)},
        {"ltocm", "caí\nfeio"},
        {"ctn", "3"},
        {"ctw", "1"},
        {"ctl", "7"},
        {"ctcid", "1234"},
        {"ctct", "28.500"},
        {"ctcm", "2"},
        {"ctcd", *SerializedClassesHelper::convertDataPointsArrayToData(&c2)},
        {"ctot", "0.000"},
        {"ctom", "0"},
        {"ctod", "null"},
        {"ctccm", "vai!"},
        {"uuu", "b7"},
        {"ua", "2013-05-15T12:00:00Z"},
        {"opdp", "Phone"},
        {"crav", MultiplayerUtils::appVersion()},
    };
    // Every key of the table and nothing else (a blank comment is left out: no "ltccm").
    EXPECT_EQ(item, esperado);
    EXPECT_EQ(item.at("md5").size(), 32u);
    // The hash ignores the case of the id: "b7_1234" and "B7_1234" must give the same 32
    // characters.
    EXPECT_EQ(item.at("md5"), *MultiplayerUtils::md5FromString("B7_1234"));

    // Written by the creator, the device goes under "crdp".
    jogo->isUserCreator = true;
    // The same match written again with only the flag changed: the device key and the "uuu" id
    // have to follow the flag, while the creator stays user 1234.
    const auto doCriador = SerializedClassesHelper::createDictionaryFromGame(*jogo);
    EXPECT_EQ(doCriador.at("crdp"), "Phone");
    EXPECT_FALSE(doCriador.contains("opdp"));
    EXPECT_EQ(doCriador.at("uuu"), "1234");
}

// Writes a match, turns its texts into attribute values and reads them back as guest b7. The trip
// is not exact: the name is shortened, times are rounded and a blank comment disappears, so those
// fields are checked against what the item can hold instead of against the original.
TEST_F(CloudItem, AnItemReadBackIsTheSameMatch) {
    const auto jogo = jogoNoTerceiroTurno();
    const auto item = itemDeTextos(SerializedClassesHelper::createDictionaryFromGame(*jogo));
    const auto lido = SerializedClassesHelper::deserializeGame(item, "b7");
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->gameId, jogo->gameId);
    EXPECT_EQ(lido->creatorUser.getUserId(), "1234");
    // "Ana Maria Silva" was already shortened when the item was written, so the full name cannot
    // be recovered from it.
    EXPECT_EQ(lido->creatorUser.getName(), "Ana S.");
    EXPECT_EQ(lido->oponnentUser.getName(), "Convidado");
    EXPECT_FALSE(lido->isUserCreator);
    EXPECT_EQ(lido->creatorWins, 1);
    EXPECT_EQ(lido->oponnentWins, 0);
    EXPECT_EQ(lido->creatorVersion, 1);
    EXPECT_EQ(lido->oponnentVersion, 1);
    EXPECT_TRUE(lido->isActive);
    EXPECT_FALSE(lido->sawVideozinho);
    // Compares what both turns must keep exactly. Times and comments are checked apart, below,
    // because the previous turn's 41.2376 and its blank comment do not come back equal. The
    // assertion on the turn read stops the test before a null one is dereferenced.
    for (auto [a, b] : {std::pair{jogo->minorTurn, lido->minorTurn}, std::pair{jogo->biggerTurn, lido->biggerTurn}}) {
        ASSERT_TRUE(b);
        EXPECT_EQ(b->turn, a->turn);
        EXPECT_EQ(b->fase, a->fase);
        EXPECT_EQ(b->mundo, a->mundo);
        EXPECT_EQ(b->turnCreatorId, a->turnCreatorId);
        EXPECT_EQ(b->creatorMoto, a->creatorMoto);
        EXPECT_EQ(b->oponnentMoto, a->oponnentMoto);
        EXPECT_EQ(b->creatorPoints, a->creatorPoints);  // these samples sit on hundredths
        EXPECT_EQ(b->oponnentPoints, a->oponnentPoints);
    }
    EXPECT_EQ(lido->minorTurn->creatorTime, 41.238f) << "times keep three decimals";
    EXPECT_EQ(lido->minorTurn->oponnentTime, -7.25f);
    EXPECT_FALSE(lido->minorTurn->creatorComments) << "a blank comment is not written";
    EXPECT_EQ(lido->minorTurn->oponnentComments, "caí\nfeio");
    EXPECT_EQ(lido->biggerTurn->creatorComments, "vai!");
    EXPECT_EQ(lido->getCurrentState(), jogo->getCurrentState());
    // The item does not say which side is reading; the id passed in does. The same item gives the
    // creator's view to 1234 and the opponent's view to b7.
    EXPECT_EQ(SerializedClassesHelper::deserializeGame(item, "1234")->isUserCreator, true);
}

TEST_F(CloudItem, AMatchWithoutACurrentTurnHasNoCtKeysAndCtKeysWithoutCtnAreIgnored) {
    auto jogo = jogoNoTerceiroTurno();
    jogo->biggerTurn = nullptr;
    auto item = SerializedClassesHelper::createDictionaryFromGame(*jogo);
    for (const auto& [chave, valor] : item) EXPECT_FALSE(chave.starts_with("ct")) << chave;

    jogo = jogoNoTerceiroTurno();
    auto lido = itemDeTextos(SerializedClassesHelper::createDictionaryFromGame(*jogo));
    // The other "ct" attributes stay in the item, so this shows that the turn number alone decides
    // whether a turn exists. The previous turn depends on "ltn" in the same way.
    lido.erase("ctn");
    EXPECT_FALSE(SerializedClassesHelper::deserializeGame(lido, "b7")->biggerTurn);
    lido.erase("ltn");
    EXPECT_FALSE(SerializedClassesHelper::deserializeCurrentTurn(lido));
    EXPECT_FALSE(SerializedClassesHelper::deserializeLastTurn(lido));
}

TEST_F(CloudItem, ActivityDamagedTracksAndMissingNames) {
    auto item = itemDeTextos(SerializedClassesHelper::createDictionaryFromGame(*jogoNoTerceiroTurno()));
    // An item without "gia" counts as active, although getBool gives false for a missing value, so
    // the reader must tell a missing flag from a stored "0".
    item.erase("gia");
    EXPECT_TRUE(SerializedClassesHelper::deserializeGame(item, "b7")->isActive);
    item["gia"] = AttributeValue::string("0");
    EXPECT_FALSE(SerializedClassesHelper::deserializeGame(item, "b7")->isActive);
    // Damage to one track must not cost the match: the item still loads, with that run empty. A
    // missing opponent name likewise gets a fixed default name instead of an empty one.
    item["ltod"] = AttributeValue::string("not a track");
    item.erase("ona");
    const auto lido = SerializedClassesHelper::deserializeGame(item, "b7");
    EXPECT_TRUE(lido->minorTurn->oponnentPoints.empty()) << "a damaged track is an empty run";
    EXPECT_EQ(lido->oponnentUser.getName(), "Zuziza Varoz");
}

TEST_F(CloudItem, TheCommentOnlyUpdateCarriesTheTurnNumberAndTheComments) {
    const auto jogo = jogoNoTerceiroTurno();
    // The previous turn's blank creator comment is left out here too. The current turn's comment
    // goes without "ctn", so this map is an update to an item and not a match that can be read by
    // itself: a reader finds no current turn without that key.
    const ItemAttributes esperado = {{"ltn", "2"}, {"ltocm", "caí\nfeio"}, {"ctccm", "vai!"}};
    EXPECT_EQ(SerializedClassesHelper::createDictionaryFromGameOnlyComments(*jogo), esperado);
}

TEST_F(CloudItem, AttributeValuesReadAsTextNumbersAndTruths) {
    struct Case {
        // An empty optional stands for an attribute the item lacks; the loop below hands it to the
        // readers as a null pointer.
        std::optional<AttributeValue> valor;
        std::optional<std::string> texto;
        int inteiro;
        bool verdade;
        float real;
    };
    // Whole numbers drop the fraction toward zero (-7.250 gives -7), skip leading spaces, stop at
    // the first character that is no digit ("  12abc" gives 12) and are held at 2147483647 when
    // too large. Truth is not the same as a nonzero number: "YES" and "true" are true though they
    // read as 0. The last row fills both the text and the number fields: the text comes from the
    // first, "10", and the numbers from the second, 20.
    const Case casos[] = {
        {std::nullopt, std::nullopt, 0, false, 0.0f},
        {AttributeValue::string("42"), "42", 42, true, 42.0f},
        {AttributeValue::number("-7.250"), "-7.250", -7, true, -7.25f},
        {AttributeValue::string("  12abc"), "  12abc", 12, true, 12.0f},
        {AttributeValue::string("abc"), "abc", 0, false, 0.0f},
        {AttributeValue::string("YES"), "YES", 0, true, 0.0f},
        {AttributeValue::string("true"), "true", 0, true, 0.0f},
        {AttributeValue::string("0"), "0", 0, false, 0.0f},
        {AttributeValue::string("007"), "007", 7, true, 7.0f},
        {AttributeValue::string("99999999999"), "99999999999", 2147483647, true, 99999999999.0f},
        {AttributeValue{"10", "20", std::nullopt}, "10", 20, true, 20.0f},
    };
    for (const auto& c : casos) {
        const AttributeValue* v = c.valor ? &*c.valor : nullptr;
        const std::string nome = c.texto.value_or("(missing)");
        EXPECT_EQ(DataHelper::getString(v), c.texto) << nome;
        EXPECT_EQ(DataHelper::getInt(v), c.inteiro) << nome;
        EXPECT_EQ(DataHelper::getBool(v), c.verdade) << nome;
        EXPECT_EQ(DataHelper::getFloat(v), c.real) << nome;
    }
    EXPECT_TRUE(DataHelper::isEmpty(std::nullopt));
    EXPECT_TRUE(DataHelper::isEmpty(" \t "));
    // Spaces and tabs count as blank but a line break does not, so a comment holding only a line
    // break is not empty by this test.
    EXPECT_FALSE(DataHelper::isEmpty("\n"));
}

TEST_F(CloudItem, APendingWriteRecordKeepsItsActionAndAttributes) {
    GenericDynamoRequest pedido("b7_1234", "ABC", GenericDynamoRequest::kComments, ItemAttributes{{"ltn", "2"}}, 3);
    const auto registro = SerializedClassesHelper::serializeDynamoRequest(pedido);
    // Compared with the plain number instead of the constant, so renumbering the actions fails
    // here; records already stored would otherwise be read as another action.
    EXPECT_EQ(registro["dr_action"].asInteger(), 5);
    EXPECT_EQ(registro["dr_attrib"]["ltn"].asString(), "2");
    auto lido = SerializedClassesHelper::deserializeDynamoRequest(registro);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->hashKey, "b7_1234");
    EXPECT_EQ(lido->rangeKey, "ABC");
    EXPECT_EQ(lido->action, 5);
    EXPECT_EQ(lido->attributtes, pedido.attributtes);
    EXPECT_EQ(lido->errorCount, 3);

    // Absent attributes leave the key out of the record and read back as absent, not as an empty
    // map. A record without an error count is still accepted and starts from zero.
    GenericDynamoRequest semAtributos("1", "2", GenericDynamoRequest::kAssociate, std::nullopt, 0);
    auto semContagem = SerializedClassesHelper::serializeDynamoRequest(semAtributos);
    EXPECT_FALSE(semContagem.contains("dr_attrib"));
    semContagem.erase("dr_errorcount");
    lido = SerializedClassesHelper::deserializeDynamoRequest(semContagem);
    EXPECT_FALSE(lido->attributtes);
    EXPECT_EQ(lido->errorCount, 0);
}
