// The progress file "nometres.plist": files written by Python's plistlib at every older length
// and version load to the expected state; the file we write is what plistlib expects; an
// unreadable file is kept aside instead of being overwritten; a file that has gone or was cut
// short (at any length beside the copy) comes back from its copy; a copy that cannot be written is told once.
#include <gmock/gmock.h>
#include <algorithm>
#include <iterator>
#include <gtest/gtest.h>

#include "platform/storage/damaged_file.h"
#include "platform/storage/kept_file.h"
#include "progression/ProgressFile.h"
#include "progression_fixture.h"
#include "support/python.h"

namespace {

using platform::Value;

// A full progress array of known values, cut to n entries, with the format version v,
// written by plistlib as [array, True, False] to a path, for each "path n v" triple of the
// arguments.
const char* kEscreveProgresso = R"(
import plistlib, sys
def progress(version):
  a = []
  a += [2] * 32                 # stars, worlds 1-4
  a += [True] * 32              # level flags
  a += [5] * 32                 # plays
  a += [1] * 32                 # plays since the last star
  a += [True] * 4               # world flags
  a += [7, False, version]      # launches, rating prompt, version
  a += [[True, False, False, True, 10, 2, True, False, False, 150, 4, True, False,
       {'dedozedezoz.sahara': '$0.99'}]]
  a += [30.5] * 32              # best times, worlds 1-4
  a += [True]                   # leaderboard explanation shown
  a += [3] * 32 + [True] * 32 + [40.25] * 32   # worlds 5-8
  a += [15, 5, 4]               # last streak day 15 May, 4 days in a row
  a += [True, 5, True]          # multiplayer seen, interstitials version 5, sent to rating page
  assert len(a) == 271
  return a
args = sys.argv[1:]
for path, n, version in zip(args[0::3], args[1::3], args[2::3]):
  with open(path, 'wb') as f:
    plistlib.dump([progress(int(version))[:int(n)], True, False], f)
)";

struct Row {
    int n, versao;
    int estrelasMundo1, estrelasMundo3, estrelasMundo5;
    bool shouldAskRating;
    int nActive, peixes;
    float melhorTempo, melhorTempoMundo5;
    bool mostrouPopup;
    int diasSeguidos;
    bool multiplayer;
    int interstitials;
    bool redirecionado, resetouInesperadamente;
};

std::ostream& operator<<(std::ostream& os, const Row& l) { return os << "n=" << l.n << " v" << l.versao; }

extern const Row kLinhas[17];

// Every case's file is written by one Python run before the cases run.
class ProgressFileLoad : public progtest::ProgressionTest, public ::testing::WithParamInterface<Row> {
protected:
    static void SetUpTestSuite() {
        arquivos = new testsupport::TempDir();
        std::vector<std::string> argumentos;
        for (const Row& l : kLinhas) {
            argumentos.push_back(arquivo(l).string());
            argumentos.push_back(std::to_string(l.n));
            argumentos.push_back(std::to_string(l.versao));
        }
        auto escrito = testsupport::runPython(kEscreveProgresso, argumentos);
        ASSERT_EQ(escrito.exitCode, 0) << escrito.output;
    }
    static void TearDownTestSuite() {
        delete arquivos;
        arquivos = nullptr;
    }
    static std::filesystem::path arquivo(const Row& l) {
        return *arquivos / ("progress-" + std::to_string(l.n) + "-v" + std::to_string(l.versao) + ".plist");
    }
    static testsupport::TempDir* arquivos;
};
testsupport::TempDir* ProgressFileLoad::arquivos = nullptr;

TEST_P(ProgressFileLoad, OlderLengthsAndVersionsLoadAsTheyShould) {
    const Row& l = GetParam();
    std::filesystem::copy_file(arquivo(l), ProgressFile::filePath());

    auto inicio = ProgressFile::initializeRecords(records);
    EXPECT_FALSE(inicio.isNewUserOpeningApp);
    EXPECT_TRUE(inicio.playMusic);
    EXPECT_FALSE(inicio.playSoundFX);

    EXPECT_EQ(records.nEstrelasMundo(1), l.estrelasMundo1);
    EXPECT_EQ(records.isUnlockedFase(1, 1), l.estrelasMundo1 > 0);
    EXPECT_EQ(records.nEstrelasMundo(3), l.estrelasMundo3);
    EXPECT_EQ(records.nEstrelasMundo(5), l.estrelasMundo5);
    EXPECT_EQ(records.shouldAskRating, l.shouldAskRating);
    EXPECT_EQ(records.nActive, l.nActive);
    EXPECT_EQ(loja.estoqueDePeixes, l.peixes);
    EXPECT_EQ(records.melhorTempoFase(1, 1), l.melhorTempo);
    EXPECT_EQ(records.melhorTempoFase(8, 5), l.melhorTempoMundo5);
    EXPECT_EQ(records.mostrouPopupGameCenter, l.mostrouPopup);
    EXPECT_EQ(records.diasSeguidos, l.diasSeguidos);
    EXPECT_EQ(records.ultimoDia, 15);
    EXPECT_EQ(records.ultimoMes, 5);
    EXPECT_EQ(records.multiplayerWasActivatedInThePast, l.multiplayer);
    EXPECT_EQ(records.interstitialsConfigurationWhenFirstOpened, l.interstitials);
    EXPECT_EQ(records.wasRedirectedToRatingPage, l.redirecionado);
    EXPECT_EQ(enviou("Erro: Resetou inesperadamente"), l.resetouInesperadamente);
    EXPECT_FALSE(enviou("Erro: Loja faltando elementos"));
    EXPECT_TRUE(records.recordsForamCarregados);
    // The shop array, where there is one, is the shop's.
    EXPECT_EQ(loja.gasto, l.n >= 136 ? 150 : 0);
}

// Stars: 16 a world when kept. Fish: 3 from a reset shop or 10 from the stored one, plus 3 for
// version 45 or older (0 when there is no version). The same day as the stored streak day
// (15 May) keeps the stored streak of 4. A list of version 46 shorter than 271 entries (other than
// 134, which names no version) was cut: every entry before the cut keeps its value (world 5's
// stars and best times from 169 on, the best times of worlds 1 to 4 from 137), those after it
// are a new game's; of a list with nothing of it kept (none), a new game is made. No older
// version wrote 271 entries: a whole list naming one has its version damaged, which goes back to
// 46 (no upgrade, so no fish nor reset of world 3).
const Row kLinhas[17] = {
    //    n   ver  w1  w3  w5  ask  act peixes best  best5 popup dias  mp    int  redir reset
    Row{0,   46,  0,  0,  0, true, 1,  6,  60.0f, 60.0f, false, 1, false, -1, false, true},
    Row{133, 46, 16, 16,  0, true, 8,  3,  60.0f, 60.0f, false, 1, false, -1, false, false},
    Row{134, 46, 16,  0,  0, true, 8,  6,  60.0f, 60.0f, false, 1, false, -1, false, false},
    Row{135, 46, 16, 16,  0, false, 8, 3,  60.0f, 60.0f, false, 1, false, -1, false, false},
    Row{136, 46, 16, 16,  0, false, 8, 10, 60.0f, 60.0f, false, 1, false, -1, false, false},
    Row{168, 46, 16, 16,  0, false, 8, 10, 30.5f, 60.0f, false, 1, false, -1, false, false},
    Row{169, 46, 16, 16,  0, false, 8, 10, 30.5f, 60.0f, true,  1, false, -1, false, false},
    Row{264, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 1, false, -1, false, false},
    Row{265, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 1, false, -1, false, false},
    Row{267, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 1, false, -1, false, false},
    Row{268, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 4, false, -1, false, false},
    Row{269, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 4, true,  -1, false, false},
    Row{270, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 4, true,   5, false, false},
    Row{271, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 4, true,   5, true,  false},
    Row{271, 45, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 4, true,   5, true,  false},
    Row{271, 20, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 4, true,   5, true,  false},
    Row{271, 19, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 4, true,   5, true,  false}};
INSTANTIATE_TEST_SUITE_P(Lengths, ProgressFileLoad, ::testing::ValuesIn(kLinhas));

class ProgressFileTest : public progtest::ProgressionTest {};

TEST_F(ProgressFileTest, WrittenFileIsWhatPlistlibExpectsAndSavesBackWhatWasLoaded) {
    const std::string original = (dir / "original.plist").string();
    ASSERT_EQ(testsupport::runPython(kEscreveProgresso, {original, "271", "46"}).exitCode, 0);
    std::filesystem::copy_file(original, ProgressFile::filePath().string());
    ProgressFile::initializeRecords(records);
    ASSERT_TRUE(ProgressFile::saveRecords(records, false, true));

    // Equal to what was loaded except the launch count, which went up by one.
    auto check = testsupport::runPython(R"(
import plistlib, sys
ours = plistlib.load(open(sys.argv[1], 'rb'))
theirs = plistlib.load(open(sys.argv[2], 'rb'))[0]
assert ours[1] is False and ours[2] is True, ours[1:]
a = ours[0]
assert len(a) == 271, len(a)
assert a[134] == 46 and type(a[134]) is int
assert isinstance(a[135], list) and len(a[135]) == 14, a[135]
assert type(a[0]) is int and type(a[32]) is bool and type(a[136]) is float and type(a[168]) is bool
print([i for i in range(271) if a[i] != theirs[i]], end='')
)", {ProgressFile::filePath().string(), original});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "[132]");
}

TEST_F(ProgressFileTest, WithoutAFileTheGameStartsNew) {
    platform::takeDamageReports();
    auto inicio = ProgressFile::initializeRecords(records);
    EXPECT_TRUE(platform::takeDamageReports().empty()) << "a new player hears of nothing";
    EXPECT_TRUE(inicio.isNewUserOpeningApp);
    EXPECT_TRUE(inicio.playMusic && inicio.playSoundFX);
    EXPECT_EQ(records.nActive, 1);
    EXPECT_TRUE(records.resetouRecords);
    EXPECT_EQ(loja.estoqueDePeixes, 3);
    EXPECT_EQ(loja.livesRemaining, 1);
    EXPECT_FALSE(enviou("Erro: Resetou inesperadamente"));
}

TEST_F(ProgressFileTest, UnreadableFileIsKeptAsideNotOverwritten) {
    struct Case {
        const char* oque;
        std::string bytes;
    };
    // A whole progress array whose entries are texts: read as numbers they would all be 0.
    std::string textos;
    for (int i = 0; i < Records::kTamanhoDoArray; ++i) textos += "<string>3</string>";
    const Case casos[] = {
        {"damaged bytes", "<?xml version=\"1.0\"?><plist><array><integer>1"},
        {"entries of the wrong kind",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><array>" + textos + "</array></array></plist>"},
        {"a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"},
        {"no progress array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>"},
    };
    int n = 0;
    for (const Case& c : casos) {
        // No copy of a good save beside it either.
        std::filesystem::remove(ProgressFile::filePath().string() + ".bak0");
        testsupport::writeFile(ProgressFile::filePath(), c.bytes);
        const size_t antes = quantosEventos();
        Records novo(&loja);
        platform::takeDamageReports();
        auto inicio = ProgressFile::initializeRecords(novo);
        EXPECT_FALSE(inicio.isNewUserOpeningApp) << c.oque;
        EXPECT_THAT(eventosDesde(antes), ::testing::Contains("Erro: Resetou inesperadamente")) << c.oque;  // treated as a lost progress
        auto aside = ProgressFile::filePath();
        aside += ".unreadable-" + std::to_string(++n);
        EXPECT_EQ(testsupport::readFile(aside), c.bytes) << c.oque;
        // The player is told that nothing could be brought back.
        EXPECT_EQ(platform::takeDamageReports(),
                  std::vector<std::string>{"Your progress was damaged and no good copy was left: the game starts anew."})
            << c.oque;
        ASSERT_TRUE(ProgressFile::saveRecords(novo, true, true));
        EXPECT_EQ(testsupport::readFile(aside), c.bytes) << c.oque;
    }
}

// A progress file deleted, or cut short by something other than the game (a list of fewer than
// 134 entries, which the loader would take for a lost progress, one shorter than its version 46
// writes, or a shop array of 10 or fewer, a lost shop): the copy of the last good save comes
// back, what was there is kept aside, and the player is told. Without a copy the entries before
// the cut keep their values and those after it go back to a new game's, and the player is told
// which.
TEST_F(ProgressFileTest, AMissingOrShortFileComesBackFromItsCopyAndThePlayerIsTold) {
    const std::string arquivo = ProgressFile::filePath().string();
    const std::string brought = "; the progress of your last good save has been brought back.";
    const std::string noCopy = " and no good copy was left: ";
    const std::string rest = " went back to their defaults; everything else was kept.";
    // What damages the file, by plistlib (or by removing it), and whether a copy is left beside it.
    const struct {
        const char* oque;
        const char* python;  // run with the file's path; empty: the file is removed
        bool comCopia;
        std::string dito;  // what the player is told after "Your progress "
        int estrelas;      // world 1's stars afterwards
        int peixes;
        int deLado;        // N of the "nometres.plist.unreadable-N" it went to; 0: none
    } casos[] = {
        {"deleted", "", true, "was missing" + brought, 5, 9, 0},
        {"one short inner array", "plistlib.dump([[3, 3, 3]], open(f, 'wb'))", true, "was damaged" + brought, 5, 9, 1},
        {"cut to 10 entries", "a = plistlib.load(open(f, 'rb')); a[0] = a[0][:10]; plistlib.dump(a, open(f, 'wb'))", true,
         "was damaged" + brought, 5, 9, 2},
        {"the shop cut short", "a = plistlib.load(open(f, 'rb')); a[0][135] = a[0][135][:5]; plistlib.dump(a, open(f, 'wb'))",
         true, "was damaged" + brought, 5, 9, 3},
        {"cut to 264 entries", "a = plistlib.load(open(f, 'rb')); a[0] = a[0][:264]; plistlib.dump(a, open(f, 'wb'))", true,
         "was damaged" + brought, 5, 9, 4},
        // Without a copy: what lies before the cut is kept, what was cut is a new game's (3 fish
        // in a new shop).
        {"cut to 10 entries, no copy", "a = plistlib.load(open(f, 'rb')); a[0] = a[0][:10]; plistlib.dump(a, open(f, 'wb'))",
         false,
         "was damaged" + noCopy + "world 2 level 3's stars, world 2 level 4's stars, world 2 level 5's stars and 258 more" + rest,
         5, 3, 5},
        {"the shop cut short, no copy",
         "a = plistlib.load(open(f, 'rb')); a[0][135] = a[0][135][:5]; plistlib.dump(a, open(f, 'wb'))", false,
         "was damaged" + noCopy + "your bought stars, Super Dozivuz in use, Penguinette in use and 6 more" + rest, 5, 9, 6},
        {"cut to 200 entries, no copy", "a = plistlib.load(open(f, 'rb')); a[0] = a[0][:200]; plistlib.dump(a, open(f, 'wb'))",
         false,
         "was damaged" + noCopy + "world 8 level 8's stars, world 5 level 1's unlock, world 5 level 2's unlock and 68 more" + rest,
         5, 9, 7},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        // A player's save: five stars and nine fish, in the file and its copy.
        Records salvo(&loja);
        salvo.reset();
        salvo.setNEstrelas(3, 1, 1);
        salvo.setNEstrelas(2, 2, 1);
        loja.estoqueDePeixes = 9;
        ASSERT_TRUE(ProgressFile::saveRecords(salvo, true, false));
        const std::string salvoBytes = testsupport::readFile(arquivo);
        if (*c.python == '\0') std::filesystem::remove(arquivo);
        else ASSERT_EQ(testsupport::runPython(std::string("import plistlib, sys\nf = sys.argv[1]\n") + c.python, {arquivo}).exitCode, 0);
        if (!c.comCopia) std::filesystem::remove(arquivo + ".bak0");

        platform::takeDamageReports();
        ShopState outraLoja;  // the next start's
        Records novo(&outraLoja);
        novo.contaDiasSeguidos = false;  // no daily bonus in the fish
        const auto inicio = ProgressFile::initializeRecords(novo);
        EXPECT_FALSE(inicio.isNewUserOpeningApp);
        EXPECT_EQ(novo.nEstrelasMundo(1), c.estrelas);
        EXPECT_EQ(outraLoja.estoqueDePeixes, c.peixes);
        EXPECT_EQ(platform::takeDamageReports(), std::vector<std::string>{"Your progress " + c.dito});
        if (c.deLado > 0) EXPECT_TRUE(std::filesystem::exists(arquivo + ".unreadable-" + std::to_string(c.deLado)));
        // The copy is in the file's place at once, as plistlib reads it.
        if (c.comCopia) {
            EXPECT_EQ(testsupport::readFile(arquivo), salvoBytes);
            auto lido = testsupport::runPython("import plistlib, sys\na = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                               "print(len(a[0]), a[0][0:2], a[0][135][4])",
                                               {arquivo});
            EXPECT_EQ(lido.output, "271 [3, 2] 9\n");
        }
    }
}

// The cut's neighbours beside the copy this game saved: the version entry alone past the oldest
// length, one entry short of version 46's list, and 134 entries, which name no version (the
// oldest version's length, which no profile this game saved holds): each is damage, and the copy
// comes back.
TEST_F(ProgressFileTest, AListCutToAnyLengthBesideItsCopyComesBackFromIt) {
    const std::string arquivo = ProgressFile::filePath().string();
    for (int n : {134, 135, 270}) {
        SCOPED_TRACE(n);
        Records salvo(&loja);
        salvo.reset();
        salvo.setNEstrelas(3, 1, 1);
        ASSERT_TRUE(ProgressFile::saveRecords(salvo, true, false));
        const std::string salvoBytes = testsupport::readFile(arquivo);
        const std::string corta = "import plistlib, sys\nf = sys.argv[1]\na = plistlib.load(open(f, 'rb'))\na[0] = a[0][:" +
                                  std::to_string(n) + "]\nplistlib.dump(a, open(f, 'wb'))";
        ASSERT_EQ(testsupport::runPython(corta, {arquivo}).exitCode, 0);

        platform::takeDamageReports();
        ShopState outraLoja;  // the next start's
        Records novo(&outraLoja);
        ProgressFile::initializeRecords(novo);
        EXPECT_EQ(novo.nEstrelasMundo(1), 3);
        EXPECT_EQ(platform::takeDamageReports(),
                  std::vector<std::string>{
                      "Your progress was damaged; the progress of your last good save has been brought back."});
        EXPECT_EQ(testsupport::readFile(arquivo), salvoBytes) << "the copy is in the file's place";
    }
}

// Every version and length beside the copy of a save and without one. The copy shows that this
// game saved the profile, and this game writes only version 46's whole list: beside it anything
// else is damage (an older version's list too), and the copy comes back. Without one, an older
// version's list (one of the lengths it wrote, naming a version before 46; 134 entries name none)
// is an older game's and is upgraded; any other list is version 46's or a later one's: cut short,
// it keeps every entry before its cut, those after it go back to a new game's, and one that
// names an older version than its length is damaged there too (its version goes back to 46); the
// player is told which. The copy is written again only by the save of a list read whole or
// brought back from it.
TEST_F(ProgressFileTest, EveryVersionAndLengthBesideTheCopyAndWithoutIt) {
    const int versions[] = {19, 44, 45, 46, 47};
    const int lengths[] = {134, 135, 169, 200, 264, 265, 270, 271};
    const int olderLengths[] = {134, 135, 136, 169, 265, 268, 269, 270};
    // The lists, all launched 7 times, and the copy of the last good save (version 46, whole),
    // launched 20 times: which one was loaded shows in the launch count.
    std::vector<std::string> lists;
    for (int v : versions)
        for (int n : lengths) {
            for (const std::string& word :
                 {(dir / ("list-" + std::to_string(v) + "-" + std::to_string(n))).string(), std::to_string(n), std::to_string(v)})
                lists.push_back(word);
        }
    const std::string copy = (dir / "copy").string();
    lists.insert(lists.end(), {copy, "271", "46"});
    ASSERT_EQ(testsupport::runPython(kEscreveProgresso, lists).exitCode, 0);
    ASSERT_EQ(testsupport::runPython("import plistlib, sys\nf = sys.argv[1]\na = plistlib.load(open(f, 'rb'))\n"
                                     "a[0][132] = 20\nplistlib.dump(a, open(f, 'wb'))",
                                     {copy})
                  .exitCode,
              0);
    const std::filesystem::path file = ProgressFile::filePath();
    const std::filesystem::path documents = file.parent_path();
    const std::string broughtBack = "Your progress was damaged; the progress of your last good save has been brought back.";
    for (int v : versions) {
        for (int n : lengths) {
            for (bool withCopy : {true, false}) {
                SCOPED_TRACE(std::to_string(n) + " entries, version " + std::to_string(v) + (withCopy ? ", copy" : ", no copy"));
                for (const auto& entry : std::filesystem::directory_iterator(documents))
                    if (entry.path().filename().string().rfind("nometres.plist", 0) == 0) std::filesystem::remove(entry.path());
                std::filesystem::copy_file(dir / ("list-" + std::to_string(v) + "-" + std::to_string(n)), file);
                if (withCopy) std::filesystem::copy_file(copy, platform::keptCopyOf(file));
                const bool whole = n == 271 && v >= 46;
                const bool older = !withCopy && (n == 134 || (std::count(std::begin(olderLengths), std::end(olderLengths), n) &&
                                                              v < 46));
                const bool fromCopy = withCopy && !whole;
                const bool cutShort = !whole && !older && !fromCopy;
                // Whether the entry at `index` keeps the list's value: an older version's list (or
                // the copy, whole) gives worlds 5 to 8 and their best times only from 265 entries
                // on, the best times of worlds 1 to 4 from 169; a list cut short every entry
                // before its cut.
                const int m = fromCopy ? 271 : n;
                const auto kept = [&](int index) { return cutShort ? index < n : m >= (index >= 169 ? 265 : 169); };

                platform::takeDamageReports();
                ShopState nextShop;  // the next start's
                Records next(&nextShop);
                next.contaDiasSeguidos = false;
                ProgressFile::initializeRecords(next);
                EXPECT_EQ(next.nActive, fromCopy ? 21 : 8);
                EXPECT_EQ(next.nEstrelasMundo(1), 16);
                for (int world = 5; world <= 8; ++world) {
                    int stars = 0;
                    for (int level = 0; level < 8; ++level) stars += kept(169 + (world - 5) * 8 + level) ? 3 : 0;
                    EXPECT_EQ(next.nEstrelasMundo(world), stars) << "world " << world;
                    EXPECT_EQ(next.melhorTempoFase(8, world), kept(240 + (world - 5) * 8) ? 40.25f : 60.0f) << "world " << world;
                }
                EXPECT_EQ(next.melhorTempoFase(1, 1), kept(136) ? 30.5f : 60.0f);
                EXPECT_EQ(next.melhorTempoFase(8, 4), kept(167) ? 30.5f : 60.0f);
                const std::vector<std::string> told = platform::takeDamageReports();
                if (fromCopy) {
                    EXPECT_EQ(told, std::vector<std::string>{broughtBack});
                } else if (cutShort) {
                    // The first entry cut is named, or the version when it names an older one.
                    ASSERT_EQ(told.size(), 1u);
                    EXPECT_EQ(told[0].rfind("Your progress was damaged and no good copy was left: " +
                                                Records::storedEntries()[static_cast<size_t>(v < 46 ? 134 : n)].name,
                                            0),
                              0u)
                        << told[0];
                } else {
                    EXPECT_TRUE(told.empty());
                }
                EXPECT_EQ(std::filesystem::exists(file.string() + ".unreadable-1"), !told.empty()) << "kept aside";

                // The next save writes the copy only after a whole list, or the copy, was read.
                ASSERT_TRUE(ProgressFile::saveRecords(next, true, false));
                if (whole || fromCopy) EXPECT_EQ(testsupport::readFile(platform::keptCopyOf(file)), testsupport::readFile(file));
                else EXPECT_FALSE(std::filesystem::exists(platform::keptCopyOf(file)));
            }
        }
    }
}

// A copy that cannot be written (a folder in its place) leaves the file saved, and the player
// is told of it once, however often the game saves.
TEST_F(ProgressFileTest, ACopyThatCannotBeWrittenIsToldOnce) {
    std::filesystem::create_directories(ProgressFile::filePath().string() + ".bak0/inside");
    platform::takeDamageReports();
    records.reset();
    records.setNEstrelas(3, 1, 1);
    for (int vez = 0; vez < 3; ++vez) EXPECT_TRUE(ProgressFile::saveRecords(records, true, true));
    EXPECT_EQ(platform::takeDamageReports(),
              std::vector<std::string>{"Your progress file nometres.plist is saved, but its copy nometres.plist.bak0 "
                                       "cannot be written (something else is in its place): should the file be "
                                       "damaged, there is no copy to bring it back from."});
    auto lido = testsupport::runPython("import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb'))[0][0])",
                                       {ProgressFile::filePath().string()});
    EXPECT_EQ(lido.output, "3\n");
}

}  // namespace
