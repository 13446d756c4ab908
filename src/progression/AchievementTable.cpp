/*
 * Holds the fixed rows of the achievements and derives from them what the stored file is checked
 * against. The derivation goes from the inside out: an achievement's fields give its default,
 * those defaults fill the list in a group's fields, and these give the default group. Each table
 * is built on first use inside a static, calling the next inner one; a call in the opposite
 * direction would re-enter a static still being made, which C++ leaves undefined.
 * linkPrerequisites() uses the same rows to join live groups.
 */
#include "progression/AchievementTable.h"

#include "progression/Achievement.h"

using platform::EntryRule;
using platform::KeptEntry;
using platform::Value;

namespace achievement_table {

namespace {
constexpr int kContador = 999999;  // never reached: the counter groups never complete

// How the player is told of an achievement: its description, as its banner shows it.
std::string nome(const AchievementRow& c) { return "\"" + preencheContagens(c.descricao, {c.necessario, 0}) + "\""; }
// Counter groups have no id, so a group is named by its first achievement; each row therefore
// needs at least one, since front() of an empty vector is undefined.
std::string nomeDoGrupo(size_t g) { return "the group of " + nome(rows()[g].conquistas.front()); }

// A null id becomes a null Value, as AchievementGroup::encode() writes it, so the exact match on
// groupId works for the counters too.
Value idDoGrupo(size_t g) { return rows()[g].id ? Value(rows()[g].id) : Value(); }

// The prerequisites of group `g` as their places in the list (from 0).
Value requisitos(size_t g) {
    Value::Array lugares;
    // Row numbers start at 1 and places at 0: the second row's {5, 8, 1} becomes [4, 7, 0].
    // linkPrerequisites() adds the groups in this same order and encode() keeps it, so a saved
    // list matches.
    for (int requisito : rows()[g].requisitos) lugares.emplace_back(requisito - 1);
    return Value(std::move(lugares));
}

Value porPadrao(const std::vector<KeptEntry>& campos, const char* classe) {
    // The reader tells an object's kind by $classname, so a default without it would not pass as a
    // group or an achievement.
    Value::Dict dict{{"$classname", Value(classe)}};
    for (const KeptEntry& campo : campos) dict.emplace(campo.key, campo.byDefault);
    return Value(std::move(dict));
}
}  // namespace

const std::vector<GroupRow>& rows() {
    // A row's place is its identity: prerequisites name rows by number and stored groups are
    // matched by place, so moving a row changes what both refer to. The first row's {8} means
    // kAchivGroupEasyBike, the eighth. Prerequisites must not form a circle, because groups hold
    // each other by shared pointer and would then never be freed.
    static const auto* linhas = new std::vector<GroupRow>{
        {"kAchivGroupRetroBike",
         {{"kAchivMultiplayerWins", 5, "Win %d games on multiplayer.", "Has %d wins of %d necessary"},
          {"kAchivLikeKivoraPage", 1, "Like Kivora Page"}},
         {8}},
        {"kAchivGroupNinjaBike",
         {{"kAchivMultiplayerWins", 250, "Win %d games on multiplayer.", "Has %d wins of %d necessary"}},
         {5, 8, 1}},
        {"kAchivGroupPoliceBike", {{"kAchivNumberOfFacebookFriends", 5, "Play with %d FB friends"}}, {9, 2, 5, 8, 1}},
        {"kAchivGroupGhostBike",
         {{"kAchivNumberOfFacebookFriends", 20, "Play with %d FB friends"}},
         {7, 6, 3, 9, 2, 5, 8, 1}},
        {"kAchivGroupBronzeBike",
         {{"kAchivGet24StarsInDesert", 24, "Get %d stars in Antarctic"},
          {"kAchivGet24StarsInArctic", 24, "Get %d stars in Sahara"},
          {"kAchivGet24StarsInDunes", 24, "Get %d stars in Brazil"},
          {"kAchivWinConsecutiveGames", 3, "Win %d consecutive races."}},
         {8, 1}},
        {"kAchivGroupSilverBike",
         {{"kAchivGet24StarsInHills", 24, "Get %d stars in Rainbow"},
          {"kAchivGet24StarsInBeach", 24, "Get %d stars in Hawaii"},
          {"kAchivWinConsecutiveGames", 7, "Win %d consecutive races."},
          {"kAchivBeatBronzeBike", 1, "Beat an Quiffo Dozivuz."}},
         {3, 9, 2, 5, 8, 1}},
        {"kAchivGroupBeatOthersBike",
         {{"kAchivBeatNinjaBike", 1, "Beat a Zombie Dozivuz"},
          {"kAchivBeatGhostBike", 1, "Beat a Space Dozivuz"},
          {"kAchivBeatCopBike", 1, "Beat a Viking Dozivuz"},
          {"kAchivBeatSuperBike", 1, "Beat a Super Dozivuz"}},
         {6, 3, 9, 2, 5, 8, 1}},
        {"kAchivGroupEasyBike", {{"kAchivGetStars", 12, "Get %d stars"}}, {}},
        {"kAchivGroupCreateGameBike",
         {{"kAchivCreateGameWithFacebook", 1, "Create a game with a FB friend"},
          {"kAchivCreateRandomGame", 1, "Create a game with a random user"},
          {"kAchivCreateGameWithSMS", 1, "Create a game sending a SMS"},
          {"kAchivCreateGameWithEmail", 1, "Create a game sending an Email"}},
         {2, 5, 8, 1}},
        {nullptr, {{"kAchivMultiplayerWins", kContador, "Multiplayer Wins", nullptr, false}}, {}},
        {nullptr, {{"kAchivNumberOfFacebookFriends", kContador, "Facebook Friends", nullptr, false}}, {}},
        {nullptr, {{"kAchivWinConsecutiveGames", kContador, "Consecutive Wins", nullptr, false}}, {}},
    };
    return *linhas;
}

namespace {
std::vector<KeptEntry> fazGrupos() {
    std::vector<KeptEntry> lista;
    for (size_t g = 0; g < rows().size(); ++g)
        lista.push_back({"", nomeDoGrupo(g), EntryRule{platform::EntryKind::dictionary}, porPadrao(groupFields(g), kGroupClass)});
    return lista;
}

std::vector<KeptEntry> fazCamposDoGrupo(size_t g) {
    const std::string grupo = nomeDoGrupo(g);
    Value::Array novas;
    // The default group carries its achievements' full defaults, so a group put back whole needs
    // no further filling in.
    for (const KeptEntry& a : achievements(g)) novas.push_back(a.byDefault);
    const EntryRule flag = EntryRule::flag();
    // The id and the prerequisites must be the rows' own. The list is checked here just for being
    // a list; its contents are checked against achievements(g) and achievementFields(g, a).
    return {
        {"groupId", "the id of " + grupo, EntryRule::exactly(idDoGrupo(g)), idDoGrupo(g)},
        {"isGroupActive", "whether " + grupo + " is open", flag, Value(false)},
        {"isGroupCompleted", "whether " + grupo + " is completed", flag, Value(false)},
        {"isGroupPartiallyCompleted", "whether " + grupo + " is partly completed", flag, Value(false)},
        {"achievementsList", "the achievements of " + grupo, EntryRule{platform::EntryKind::list}, Value(std::move(novas))},
        {"fullDependency", "the groups before " + grupo, EntryRule::exactly(requisitos(g)), requisitos(g)},
    };
}

std::vector<KeptEntry> fazConquistas(size_t g) {
    std::vector<KeptEntry> lista;
    for (size_t a = 0; a < rows()[g].conquistas.size(); ++a)
        lista.push_back({"", nome(rows()[g].conquistas[a]), EntryRule{platform::EntryKind::dictionary},
                         porPadrao(achievementFields(g, a), kAchievementClass)});
    return lista;
}

std::vector<KeptEntry> fazCamposDaConquista(size_t g, size_t a) {
    // Without a second text the description stands in, as in AchievementsManager::reset(), so
    // defaults and freshly made achievements agree. The needed count's range has equal ends, 5 to
    // 5 for the first row's wins.
    const AchievementRow& c = rows()[g].conquistas[a];
    const std::string n = nome(c);
    // Counts are never set below 0 (setNumber refuses them); the needed count and whether it shows
    // a banner are the table's own: the game never writes another.
    return {
        {"achievementId", "the id of " + n, EntryRule::exactly(Value(c.id)), Value(c.id)},
        {"isAchievementCompleted", "whether " + n + " is achieved", EntryRule::flag(), Value(false)},
        {"desc", "the text of " + n, EntryRule::text(), Value(c.descricao)},
        {"partialDescription", "the second text of " + n, EntryRule::text(),
         Value(c.segundoTexto ? c.segundoTexto : c.descricao)},
        {"shouldShowWhenCompleted", "whether " + n + " shows a banner", EntryRule::exactly(Value(c.mostra)), Value(c.mostra)},
        {"maxValueAchieved", "the best count of " + n, EntryRule::count(), Value(0)},
        {"numberNecessaryToComplete", "the count " + n + " needs", EntryRule::integer(c.necessario, c.necessario),
         Value(c.necessario)},
        {"numberGotSoFar", "the count of " + n, EntryRule::count(), Value(0)},
    };
}

}  // namespace

// The tables are made once: they hang on nothing but the rows.
const std::vector<KeptEntry>& groups() {
    static const auto* tabela = new std::vector<KeptEntry>(fazGrupos());
    return *tabela;
}

const std::vector<KeptEntry>& groupFields(size_t g) {
    // The lambda runs once and fills the tables of all groups; they do not grow afterwards, so
    // references handed out stay valid.
    static const auto* tabelas = [] {
        auto* t = new std::vector<std::vector<KeptEntry>>();
        for (size_t i = 0; i < rows().size(); ++i) t->push_back(fazCamposDoGrupo(i));
        return t;
    }();
    return tabelas->at(g);
}

const std::vector<KeptEntry>& achievements(size_t g) {
    static const auto* tabelas = [] {
        auto* t = new std::vector<std::vector<KeptEntry>>();
        for (size_t i = 0; i < rows().size(); ++i) t->push_back(fazConquistas(i));
        return t;
    }();
    return tabelas->at(g);
}

const std::vector<KeptEntry>& achievementFields(size_t g, size_t a) {
    static const auto* tabelas = [] {
        auto* t = new std::vector<std::vector<std::vector<KeptEntry>>>();
        for (size_t i = 0; i < rows().size(); ++i) {
            t->emplace_back();
            for (size_t j = 0; j < rows()[i].conquistas.size(); ++j) t->back().push_back(fazCamposDaConquista(i, j));
        }
        return t;
    }();
    // at() throws std::out_of_range for a group or an achievement beyond the rows.
    return tabelas->at(g).at(a);
}

void linkPrerequisites(const std::vector<std::shared_ptr<AchievementGroup>>& groups) {
    // Runs once per list, when its groups all exist: rows point forwards too, the first one to
    // place 7. A second run would add the same prerequisites again. The list has to be in row
    // order and reach the highest number named, 9, because groups[requisito - 1] is not
    // range-checked.
    for (size_t i = 0; i < groups.size() && i < rows().size(); ++i)
        for (int requisito : rows()[i].requisitos) groups[i]->addDependency(groups[requisito - 1]);
}

}  // namespace achievement_table
