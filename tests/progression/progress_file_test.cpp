// The progress file "nometres.plist": files written by Python's plistlib at every older length
// and version load to the expected state; the file we write is what plistlib expects; an
// unreadable file is kept aside instead of being overwritten.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/storage/damaged_file.h"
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

struct Linha {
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

std::ostream& operator<<(std::ostream& os, const Linha& l) { return os << "n=" << l.n << " v" << l.versao; }

extern const Linha kLinhas[17];

// Every case's file is written by one Python run before the cases run.
class ProgressFileLoad : public progtest::ProgressionTest, public ::testing::WithParamInterface<Linha> {
protected:
    static void SetUpTestSuite() {
        arquivos = new testsupport::TempDir();
        std::vector<std::string> argumentos;
        for (const Linha& l : kLinhas) {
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
    static std::filesystem::path arquivo(const Linha& l) {
        return *arquivos / ("progress-" + std::to_string(l.n) + "-v" + std::to_string(l.versao) + ".plist");
    }
    static testsupport::TempDir* arquivos;
};
testsupport::TempDir* ProgressFileLoad::arquivos = nullptr;

TEST_P(ProgressFileLoad, OlderLengthsAndVersionsLoadAsTheyShould) {
    const Linha& l = GetParam();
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
// (15 May) keeps the stored streak of 4.
const Linha kLinhas[17] = {
    //    n   ver  w1  w3  w5  ask  act peixes best  best5 popup dias  mp    int  redir reset
    Linha{0,   46,  0,  0,  0, true, 1,  6,  60.0f, 60.0f, false, 1, false, -1, false, true},
    Linha{133, 46,  0,  0,  0, true, 1,  6,  60.0f, 60.0f, false, 1, false, -1, false, true},
    Linha{134, 46, 16,  0,  0, true, 8,  6,  60.0f, 60.0f, false, 1, false, -1, false, false},
    Linha{135, 46, 16, 16,  0, false, 8, 3,  60.0f, 60.0f, false, 1, false, -1, false, false},
    Linha{136, 46, 16, 16,  0, false, 8, 10, 60.0f, 60.0f, false, 1, false, -1, false, false},
    Linha{168, 46, 16, 16,  0, false, 8, 10, 60.0f, 60.0f, false, 1, false, -1, false, false},
    Linha{169, 46, 16, 16,  0, false, 8, 10, 30.5f, 60.0f, true,  1, false, -1, false, false},
    Linha{264, 46, 16, 16,  0, false, 8, 10, 30.5f, 60.0f, true,  1, false, -1, false, false},
    Linha{265, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 1, false, -1, false, false},
    Linha{267, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 1, false, -1, false, false},
    Linha{268, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 4, false, -1, false, false},
    Linha{269, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 4, true,  -1, false, false},
    Linha{270, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 4, true,   5, false, false},
    Linha{271, 46, 16, 16, 24, false, 8, 10, 30.5f, 40.25f, true, 4, true,   5, true,  false},
    Linha{271, 45, 16, 16, 24, false, 8, 13, 30.5f, 40.25f, true, 4, true,   5, true,  false},
    Linha{271, 20, 16, 16, 24, false, 8, 13, 30.5f, 40.25f, true, 4, true,   5, true,  false},
    Linha{271, 19, 16,  0, 24, false, 8, 13, 30.5f, 40.25f, true, 4, true,   5, true,  false}};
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
    auto inicio = ProgressFile::initializeRecords(records);
    EXPECT_TRUE(inicio.isNewUserOpeningApp);
    EXPECT_TRUE(inicio.playMusic && inicio.playSoundFX);
    EXPECT_EQ(records.nActive, 1);
    EXPECT_TRUE(records.resetouRecords);
    EXPECT_EQ(loja.estoqueDePeixes, 3);
    EXPECT_EQ(loja.livesRemaining, 1);
    EXPECT_FALSE(enviou("Erro: Resetou inesperadamente"));
}

TEST_F(ProgressFileTest, UnreadableFileIsKeptAsideNotOverwritten) {
    struct Caso {
        const char* oque;
        std::string bytes;
    };
    // A whole progress array whose entries are texts: read as numbers they would all be 0.
    std::string textos;
    for (int i = 0; i < Records::kTamanhoDoArray; ++i) textos += "<string>3</string>";
    const Caso casos[] = {
        {"damaged bytes", "<?xml version=\"1.0\"?><plist><array><integer>1"},
        {"entries of the wrong kind",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><array>" + textos + "</array></array></plist>"},
        {"a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"},
        {"no progress array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>"},
    };
    int n = 0;
    for (const Caso& c : casos) {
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
                  std::vector<std::string>{"Your progress file nometres.plist was damaged (kept as " +
                                           aside.filename().string() +
                                           ") and no good copy of it was left: the game starts anew."})
            << c.oque;
        ASSERT_TRUE(ProgressFile::saveRecords(novo, true, true));
        EXPECT_EQ(testsupport::readFile(aside), c.bytes) << c.oque;
    }
}

}  // namespace
