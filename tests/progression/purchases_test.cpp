// Purchases through the store stand-in: what every product grants and saves, cancels, failures
// and a store out of reach, restore, the listeners and the shop's funnel events, a transaction
// delivered again after the game was killed, the ledger and the game's record backing each other
// up, and a purchase on a full disk.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iterator>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

#include "platform/storage/keychain.h"
#include "platform/storage/property_list.h"
#include "platform/ui/activity_indicator.h"
#include "progression/ProgressFile.h"
#include "progression/GameProgress.h"
#include "progression/screens/ShopViewController.h"
#include "progression_fixture.h"
#include "support/log_capture.h"
#include "support/no_room.h"
#include "support/python.h"

namespace {

using platform::StoreAnswer;

std::filesystem::path catalogo() {
    const char* src = std::getenv("VANTORO_SOURCE_DIR");
    return std::filesystem::path(src ? src : ".") / "assets/store/catalog.json";
}

struct Listener : ShopEventListener {
    std::vector<std::pair<std::string, bool>> ouvidos;
    void handleOnShopTransactionCompleted(const std::string& id, bool ok) override { ouvidos.emplace_back(id, ok); }
};

class PurchasesTest : public progtest::ProgressionTest {
protected:
    void SetUp() override {
        ProgressionTest::SetUp();
        abreLoja();
    }
    void TearDown() override {
        shop.reset();
        loja_.reset();
        ZulFileSaver::setUserDefaults(&store);
        preferencias_.reset();
        ProgressionTest::TearDown();
    }
    // The user defaults read again from their file, as a new process does.
    void recarregaPreferencias() {
        ZulFileSaver::setUserDefaults(&store);
        preferencias_ = std::make_unique<platform::UserDefaults>(store.path());
        ZulFileSaver::setUserDefaults(preferencias_.get());
    }
    // A shop over this profile's ledger and progress file, as a game start makes it.
    void abreLoja() {
        shop.reset();
        registros.reset();
        loja_ = std::make_unique<platform::Store>(catalogo(), dir / "Library/Store/ledger.sqlite");
        loja_->setAnswer(StoreAnswer::Buy);
        shop = std::make_unique<ShopViewController>();
        shop->setStore(loja_.get());
        registros = std::make_unique<Records>(shop.get());
        // The shop saves this record to the progress file, as the delegate's.
        GameProgress::shared().records = registros.get();
        ProgressFile::initializeRecords(*registros);
        loop.advance(1);
    }
    // The progress file cannot be written (a folder stands in its place) until permiteSalvar,
    // which puts the file back as it was.
    static void impedeSalvar() {
        const std::filesystem::path arquivo = ProgressFile::filePath();
        std::error_code erro;
        std::filesystem::rename(arquivo, arquivo.string() + ".guardado", erro);
        std::filesystem::create_directory(arquivo);
    }
    static void permiteSalvar() {
        const std::filesystem::path arquivo = ProgressFile::filePath();
        std::filesystem::remove(arquivo);
        std::error_code erro;
        std::filesystem::rename(arquivo.string() + ".guardado", arquivo, erro);
    }
    // A new player's profile as far as progress goes: no progress file, and no copy of one.
    static void semProgresso() {
        std::filesystem::remove(ProgressFile::filePath());
        std::filesystem::remove(ProgressFile::filePath().string() + ".bak0");
    }
    void compra(const std::string& id, int origem = 0) {
        shop->buyProduct(id, origem);
        loop.advance(1);
    }
    // The fish, bonus stars, money spent and no-ads flag in progress files, read by plistlib:
    // one line "<name> <fish> <stars> <spent> <no-ads>" for every name and file given.
    static std::string noArquivo(const std::vector<std::string>& nomesEArquivos) {
        auto r = testsupport::runPython(
            "import plistlib,sys\n"
            "for nome,arquivo in zip(sys.argv[1::2],sys.argv[2::2]):\n"
            "  a=plistlib.load(open(arquivo,'rb'))[0][135]\n"
            "  print(nome, a[4], a[5], a[9], a[3])\n",
            nomesEArquivos);
        return r.output;
    }
    static std::string noArquivo() { return noArquivo({"-", ProgressFile::filePath().string()}); }
    static int vidasGuardadas() {
        return static_cast<int>(ZulFileSaver::recoverObjectWithKey("livesRemaining", true).asInteger());
    }

    std::unique_ptr<platform::UserDefaults> preferencias_;
    std::unique_ptr<platform::Store> loja_;
    std::unique_ptr<ShopViewController> shop;
    std::unique_ptr<Records> registros;
};

struct PurchaseRow {
    std::string id;
    int peixes = 0, estrelas = 0, vidas = 0, gasto = 0;
    PenguinType emUso = kPenguinClassic;
    std::string evento;
};

TEST_F(PurchasesTest, EveryProductGrantsItsRowSavesItAndTellsEachListenerOnce) {
    const std::vector<PurchaseRow> tabela = {
        {"dedozedezoz.superPenguin", 0, 0, 0, 5, kPenguinSuper, "Shop Super Dozivuz - pagou"},
        {"dedozedezoz.superPenguin40off", 0, 0, 0, 5, kPenguinSuper, "Shop Super Dozivuz - pagou"},
        {"dedozedezoz.superPenguin50off", 0, 0, 0, 5, kPenguinSuper, "Shop Super Dozivuz - pagou"},
        {"dedozedezoz.penguinGirl", 0, 0, 0, 2, kPenguinGirl, "Shop Dozivuz Girl - pagou"},
        {"dedozedezoz.kidsMode", 0, 0, 0, 10, kPenguinKidsMode, "Shop Kids Mode - pagou"},
        {"dedozedezoz.kidsMode40off", 0, 0, 0, 10, kPenguinKidsMode, "Shop Kids Mode - pagou"},
        {"dedozedezoz.kidsMode50off", 0, 0, 0, 10, kPenguinKidsMode, "Shop Kids Mode - pagou"},
        {"dedozedezoz.magicPenguin", 0, 0, 0, 10, kPenguinMagic, "Shop Magic Dozivuz - pagou"},
        {"dedozedezoz.magicPenguin40off", 0, 0, 0, 10, kPenguinMagic, "Shop Magic Dozivuz - pagou"},
        {"dedozedezoz.magicPenguin50off", 0, 0, 0, 10, kPenguinMagic, "Shop Magic Dozivuz - pagou"},
        {"zadovivuvur.avOde", 0, 0, 0, 1, kPenguinClassic, "Shop No Ads - pagou"},
        {"dedozedezoz.fishes3", 3, 0, 0, 1, kPenguinClassic, "Shop Fishes 3 - pagou - pagou"},
        {"dedozedezoz.fishes15", 15, 0, 0, 3, kPenguinClassic, "Shop Fishes 15 - pagou - pagou"},
        {"dedozedezoz.fishes50", 50, 0, 0, 10, kPenguinClassic, "Shop Fishes 50 - pagou - pagou"},
        {"dedozedezoz.star", 0, 1, 0, 1, kPenguinClassic, "Shop Star 1 - pagou - pagou"},
        {"dedozedezoz.stars5", 0, 5, 0, 3, kPenguinClassic, "Shop Star 5 - pagou - pagou"},
        {"dedozedezoz.stars30", 0, 30, 0, 10, kPenguinClassic, "Shop Star 30 - pagou - pagou"},
        {"rozidirezid.azuduDezur", 0, 0, 1, 1, kPenguinClassic, "Lives Small - pagou - pagou"},
        {"dedozedezoz.livesMedium", 0, 0, 3, 3, kPenguinClassic, "Lives Medium - pagou - pagou"},
        {"dedozedezoz.livesBig", 0, 0, 10, 10, kPenguinClassic, "Lives Big - pagou - pagou"},
        {"dedozedezoz.sahara", 0, 0, 0, 1, kPenguinClassic, "Shop dedozedezoz.sahara - pagou - pagou"},
        {"dedozedezoz.brazil", 0, 0, 0, 1, kPenguinClassic, "Shop dedozedezoz.brazil - pagou - pagou"},
        {"dedozedezoz.rainbow", 0, 0, 0, 1, kPenguinClassic, "Shop dedozedezoz.rainbow - pagou - pagou"},
        {"dedozedezoz.hawaii", 0, 0, 0, 1, kPenguinClassic, "Shop dedozedezoz.hawaii - pagou - pagou"},
        {"dedozedezoz.flyingmountains", 0, 0, 0, 1, kPenguinClassic, "Shop dedozedezoz.flyingmountains - pagou - pagou"},
        {"dedozedezoz.soldierPenguin", 0, 0, 0, 0, kPenguinSoldier, "Shop dedozedezoz.soldierPenguin - pagou - pagou"},
        {"dedozedezoz.ninjaPenguin", 0, 0, 0, 0, kPenguinNinja, "Shop dedozedezoz.ninjaPenguin - pagou - pagou"},
        {"dedozedezoz.greaserPenguin", 0, 0, 0, 0, kPenguinGreaser, "Shop dedozedezoz.greaserPenguin - pagou - pagou"},
        {"dedozedezoz.zombiePenguin", 0, 0, 0, 0, kPenguinZombie, "Shop dedozedezoz.zombiePenguin - pagou - pagou"},
        {"dedozedezoz.punkPenguin", 0, 0, 0, 0, kPenguinPunk, "Shop dedozedezoz.punkPenguin - pagou - pagou"},
        {"dedozedezoz.vikingPenguin", 0, 0, 0, 0, kPenguinViking, "Shop dedozedezoz.vikingPenguin - pagou - pagou"},
        {"dedozedezoz.firefighterPenguin", 0, 0, 0, 0, kPenguinFirefighter,
         "Shop dedozedezoz.firefighterPenguin - pagou - pagou"},
        {"dedozedezoz.bearSuit", 0, 0, 0, 0, kPenguinBearSuit, "Shop dedozedezoz.bearSuit - pagou - pagou"},
        {"dedozedezoz.spacemanPenguin", 0, 0, 0, 0, kPenguinSpaceman, "Shop dedozedezoz.spacemanPenguin - pagou - pagou"},
    };
    std::vector<std::string> arquivos;
    std::string esperado;
    for (const PurchaseRow& l : tabela) {
        SCOPED_TRACE(l.id);
        semProgresso();
        abreLoja();
        Listener a, b;
        shop->registerShopEventListener(&a);
        shop->registerShopEventListener(&b);
        const int peixes = shop->estoqueDePeixes, estrelas = shop->estrelasBonus, vidas = shop->livesRemaining;
        const size_t antes = quantosEventos();
        compra(l.id, 3);
        EXPECT_EQ(shop->estoqueDePeixes - peixes, l.peixes);
        EXPECT_EQ(shop->estrelasBonus - estrelas, l.estrelas);
        EXPECT_EQ(shop->livesRemaining - vidas, l.vidas);
        EXPECT_EQ(shop->gasto, l.gasto);
        EXPECT_EQ(shop->getCurrentlyUsedPenguin(), l.emUso);
        EXPECT_TRUE(shop->comprouNoAds);
        if (l.emUso != kPenguinClassic) {
            EXPECT_TRUE(shop->getPenguinName(l.emUso).size() > 0);
        }
        const auto eventos = eventosDesde(antes);
        EXPECT_EQ(std::count(eventos.begin(), eventos.end(), l.evento), 1);
        EXPECT_EQ(std::count(eventos.begin(), eventos.end(), "Mode Selection: " + l.id + ": clicou"), 1);
        EXPECT_EQ(std::count(eventos.begin(), eventos.end(), "Mode Selection: " + l.id + ": pagou"), 1);
        const std::vector<std::pair<std::string, bool>> umaVez = {{l.id, true}};
        EXPECT_EQ(a.ouvidos, umaVez);
        EXPECT_EQ(b.ouvidos, umaVez);
        // Saved: the progress file (kept aside, read by plistlib after the last row) and the
        // encrypted lives.
        arquivos.push_back((dir / ("row-" + std::to_string(arquivos.size()) + ".plist")).string());
        std::filesystem::copy_file(ProgressFile::filePath(), arquivos.back());
        esperado += l.id + " " + std::to_string(shop->estoqueDePeixes) + " " + std::to_string(shop->estrelasBonus) + " " +
                    std::to_string(l.gasto) + " True\n";
        EXPECT_EQ(vidasGuardadas(), shop->livesRemaining);
        EXPECT_TRUE(loja_->unfinishedTransactions().empty());
        shop->deregisterShopEventListener(&a);
        shop->deregisterShopEventListener(&b);
        // The next row starts from a new profile state.
        shop.reset();
        loja_.reset();
        std::filesystem::remove_all(dir / "Library/Store");
        for (const std::string& chave : ShopState::chavesGuardadas()) store.removeObject(chave);
        store.removeObject(ShopViewController::kChaveTransacoesProcessadas);
    }
    std::vector<std::string> argumentos;
    for (size_t i = 0; i < tabela.size(); ++i) {
        argumentos.push_back(tabela[i].id);
        argumentos.push_back(arquivos[i]);
    }
    EXPECT_EQ(noArquivo(argumentos), esperado);
}

}  // namespace

namespace {

TEST_F(PurchasesTest, CancelFailureAndOfflineGrantNothingWithTheirAlertAndReports) {
    struct Case {
        StoreAnswer resposta;
        bool offline;
        bool alerta;
        std::string relatorio;
    };
    for (const Case& c : {Case{StoreAnswer::Cancel, false, false, "IAP_02_PaymentFailed"},
                          Case{StoreAnswer::Fail, false, true, "IAP_02_PaymentCancelled"},
                          Case{StoreAnswer::Buy, true, true, "IAP_02_PaymentCancelled"}}) {
        loja_->setAnswer(c.resposta);
        loja_->setOffline(c.offline);
        Listener a;
        shop->registerShopEventListener(&a);
        const int peixes = shop->estoqueDePeixes;
        const size_t antes = quantosEventos();
        compra("dedozedezoz.fishes15", 2);
        EXPECT_EQ(shop->estoqueDePeixes, peixes);
        EXPECT_FALSE(shop->comprouNoAds);
        const std::vector<std::pair<std::string, bool>> nao = {{"dedozedezoz.fishes15", false}};
        EXPECT_EQ(a.ouvidos, nao);
        const auto eventos = eventosDesde(antes);
        EXPECT_EQ(std::count(eventos.begin(), eventos.end(), "Offer Popup: dedozedezoz.fishes15: falhou"), 1);
        EXPECT_EQ(std::count(eventos.begin(), eventos.end(), c.relatorio), 1);
        platform::Alert* alerta = window->topAlert();
        EXPECT_EQ(alerta != nullptr, c.alerta);
        if (alerta) {
            EXPECT_EQ(alerta->title(), "Failed to connect");
            EXPECT_EQ(alerta->message(), "Unable to connect to the Appstore.");
            EXPECT_EQ(alerta->buttonTitles(), std::vector<std::string>{"OK"});
            EXPECT_EQ(std::count(eventos.begin(), eventos.end(), "Shop - fail to connect to appstore"), 1);
            alerta->clickButton(0);
            loop.advance(1);
        }
        shop->deregisterShopEventListener(&a);
        EXPECT_TRUE(loja_->unfinishedTransactions().empty());
    }
}

TEST_F(PurchasesTest, RestoreGrantsNonConsumablesOnlyAndAlwaysStopsTheSpinner) {
    platform::ActivityIndicator spinner;
    shop->activityIndicator = &spinner;
    compra("dedozedezoz.kidsMode");
    compra("dedozedezoz.fishes15");
    // A new device state: nothing bought, fish back to 3.
    shop->comprouKidsMode = shop->useKidsMode = shop->comprouNoAds = false;
    const int peixes = shop->estoqueDePeixes;
    shop->restore();
    EXPECT_TRUE(spinner.isAnimating());
    loop.advance(1);
    EXPECT_FALSE(spinner.isAnimating());
    EXPECT_TRUE(shop->comprouKidsMode && shop->comprouNoAds);
    EXPECT_EQ(shop->estoqueDePeixes, peixes);
    EXPECT_TRUE(loja_->unfinishedTransactions().empty());
    // The player is told how it went, each time.
    auto alerta = [&]() -> std::string {
        platform::Alert* a = window->topAlert();
        if (a == nullptr) return "(none)";
        const std::string titulo = a->title();
        a->clickButton(0);
        loop.advance(0.1);
        return titulo;
    };
    EXPECT_EQ(alerta(), "Purchases restored");

    // Nothing to restore (a player who bought nothing: no ledger, no purchases in the game's own
    // record either), and a restore that fails (the store out of reach): the spinner stops all
    // the same, and each says so.
    std::filesystem::remove_all(dir / "Library/Store");
    semProgresso();
    for (const std::string& chave : ShopState::chavesGuardadas()) store.removeObject(chave);
    abreLoja();
    shop->activityIndicator = &spinner;
    shop->restore();
    loop.advance(1);
    EXPECT_FALSE(spinner.isAnimating());
    EXPECT_EQ(alerta(), "Nothing to restore");
    loja_->setOffline(true);
    shop->restore();
    loop.advance(1);
    EXPECT_FALSE(spinner.isAnimating());
    EXPECT_EQ(alerta(), "Failed to connect");
    // A restore the player did not ask for on the shop screen says nothing: the alert on top
    // before (the day's bonus the shop's start gave, under the restores' alerts) stays on top.
    const platform::Alert* antes = window->topAlert();
    shop->restoreCompletedTransactionsFinished();
    loop.advance(0.1);
    EXPECT_EQ(window->topAlert(), antes);
}

TEST_F(PurchasesTest, AFailedSaveLeavesTheTransactionForTheNextStartWhichGrantsItOnce) {
    impedeSalvar();
    const int peixes = shop->estoqueDePeixes;
    Listener ouvinte;  // a screen waiting for the purchase (a cover, a "Processing" banner)
    shop->registerShopEventListener(&ouvinte);
    compra("dedozedezoz.fishes15", 6);
    EXPECT_EQ(shop->estoqueDePeixes, peixes);
    ASSERT_EQ(loja_->unfinishedTransactions().size(), 1u);
    // It hears that the purchase did not go through, and takes its cover down.
    const std::vector<std::pair<std::string, bool>> nao = {{"dedozedezoz.fishes15", false}};
    EXPECT_EQ(ouvinte.ouvidos, nao);
    // And the player hears why.
    ASSERT_NE(window->topAlert(), nullptr);
    EXPECT_EQ(window->topAlert()->message(),
              "The purchase could not be saved (the disk may be full, or the game's folder read-only). The store keeps "
              "it and delivers it again at the next start.");
    window->topAlert()->clickButton(0);
    shop->deregisterShopEventListener(&ouvinte);
    permiteSalvar();
    abreLoja();  // the next start
    EXPECT_EQ(shop->estoqueDePeixes, peixes + 15);
    EXPECT_TRUE(loja_->unfinishedTransactions().empty());
    // The start after that reads the fish from the file (the record's own upgrade may add
    // some) and grants nothing more.
    const auto arquivo = noArquivo();
    abreLoja();
    EXPECT_EQ(noArquivo(), arquivo);
    EXPECT_TRUE(loja_->unfinishedTransactions().empty());
}

// The game's own record of lasting purchases lost: a damaged keychain (its new secret cannot read
// the encrypted entries) or a damaged user-defaults file (moved aside). The store's ledger still
// lists the purchases: the lasting ones come back by themselves, logged; fish are not doubled.
TEST_F(PurchasesTest, LastingPurchasesComeBackFromTheLedgerWhenTheGamesRecordOfThemIsLost) {
    for (const std::string perda : {"keychain", "user defaults"}) {
        SCOPED_TRACE(perda);
        std::filesystem::remove_all(dir / "Library/Store");
        semProgresso();
        recarregaPreferencias();
        // A player of some days: today's bonus was paid at an earlier start, none is due.
        abreLoja();
        ASSERT_TRUE(GameProgress::shared().save());
        abreLoja();
        for (const char* id : {"dedozedezoz.soldierPenguin", "dedozedezoz.sahara", "dedozedezoz.kidsMode",
                               "dedozedezoz.fishes15", "rozidirezid.azuduDezur"})
            compra(id);
        ASSERT_TRUE(shop->comprouSoldierPenguin && shop->comprouSahara && shop->comprouKidsMode);
        const int peixes = shop->estoqueDePeixes;
        shop.reset();
        loja_.reset();
        if (perda == "keychain") {
            testsupport::writeFile(platform::Keychain::shared().file(), "{ damaged");
        } else {
            preferencias_.reset();
            ZulFileSaver::setUserDefaults(&store);
            testsupport::writeFile(store.path(), "bplist00 damaged");
        }
        testsupport::LogCapture log;
        recarregaPreferencias();
        abreLoja();
        EXPECT_TRUE(shop->comprouSoldierPenguin);
        EXPECT_TRUE(shop->comprouSahara);
        EXPECT_TRUE(shop->comprouKidsMode);
        EXPECT_TRUE(shop->comprouNoAds);
        EXPECT_EQ(shop->estoqueDePeixes, peixes);
        EXPECT_TRUE(log.contains("the store's ledger gave back")) << log.all();
        EXPECT_TRUE(log.contains("dedozedezoz.soldierPenguin")) << log.all();
        EXPECT_FALSE(log.contains("dedozedezoz.fishes15")) << log.all();
        // Saved: the next start reads them from the game's own record and gives back nothing.
        shop.reset();
        loja_.reset();
        testsupport::LogCapture depois;
        recarregaPreferencias();
        abreLoja();
        EXPECT_TRUE(shop->comprouSoldierPenguin && shop->comprouSahara && shop->comprouKidsMode);
        EXPECT_EQ(shop->estoqueDePeixes, peixes);
        EXPECT_FALSE(depois.contains("the store's ledger gave back")) << depois.all();
    }
}

// The two records of what was bought back each other up, whichever is lost first: a ledger
// emptied (a valid empty SQLite file) gets the lasting purchases the game's record holds written
// back, as restored, and says that it had lost them; a lost keychain (the game's encrypted
// record unreadable) then gets them back from the ledger. The other order too.
TEST_F(PurchasesTest, AnEmptiedLedgerAndALostKeychainInEitherOrderKeepEveryLastingPurchase) {
    const std::filesystem::path ledger = dir / "Library/Store/ledger.sqlite";
    for (const std::vector<std::string>& perdas : {std::vector<std::string>{"ledger", "keychain"},
                                                 std::vector<std::string>{"keychain", "ledger"}}) {
        SCOPED_TRACE(perdas[0] + " first");
        std::filesystem::remove_all(dir / "Library/Store");
        semProgresso();
        recarregaPreferencias();
        abreLoja();
        ASSERT_TRUE(GameProgress::shared().save());
        abreLoja();
        for (const char* id : {"dedozedezoz.soldierPenguin", "dedozedezoz.sahara", "dedozedezoz.kidsMode",
                               "dedozedezoz.fishes15"})
            compra(id);
        for (const std::string& perda : perdas) {
            shop.reset();
            loja_.reset();
            if (perda == "ledger") testsupport::writeFile(ledger, "");
            else testsupport::writeFile(platform::Keychain::shared().file(), "{ damaged");
            testsupport::LogCapture log;
            recarregaPreferencias();
            abreLoja();
            EXPECT_TRUE(shop->comprouSoldierPenguin && shop->comprouSahara && shop->comprouKidsMode && shop->comprouNoAds)
                << perda << " lost";
            if (perda == "ledger") {
                EXPECT_TRUE(log.contains("the store's ledger had lost lasting purchases the game's record holds "
                                         "(dedozedezoz.kidsMode, dedozedezoz.sahara, dedozedezoz.soldierPenguin, "
                                         "zadovivuvur.avOde)"))
                    << log.all();
            }
        }
        // A restore from the ledger alone brings them back too.
        shop->comprouSoldierPenguin = shop->comprouSahara = shop->comprouKidsMode = false;
        shop->restore();
        loop.advance(1);
        EXPECT_TRUE(shop->comprouSoldierPenguin && shop->comprouSahara && shop->comprouKidsMode);
        if (platform::Alert* a = window->topAlert()) a->clickButton(0);
        loop.advance(0.1);
    }
}

// A purchase where nothing can be written (a full disk): the store cannot keep it, so it is not
// made, and the player is told that it could not be saved, not that the store is out of reach.
TEST_F(PurchasesTest, APurchaseOnAFullDiskSaysItCouldNotBeSaved) {
    {
        testsupport::NoRoomForFiles cheio;
        compra("dedozedezoz.kidsMode");
    }
    EXPECT_FALSE(shop->comprouKidsMode);
    platform::Alert* alerta = window->topAlert();
    ASSERT_NE(alerta, nullptr);
    EXPECT_EQ(alerta->title(), "Purchase not saved");
    EXPECT_EQ(alerta->message(),
              "The purchase could not be saved (the disk may be full, or the game's folder read-only), so it was not made.");
}

}  // namespace

namespace {

// A game process buying `produto`, killed with SIGKILL where it says it has got to. What it
// said: "at <point>", or "done" when the purchase ended before the point.
std::string compraMortaEm(const std::filesystem::path& perfil, const std::string& produto, const std::string& ponto) {
    int saida[2];
    if (pipe(saida) != 0) return "no pipe";
    const pid_t filho = fork();
    if (filho == 0) {
        dup2(saida[1], STDOUT_FILENO);
        close(saida[0]);
        close(saida[1]);
        execl(VANTORO_PURCHASE_CHILD, VANTORO_PURCHASE_CHILD, perfil.c_str(), catalogo().c_str(), produto.c_str(),
              ponto.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(saida[1]);
    std::string disse;
    char buffer[64];
    ssize_t n = 0;
    while (disse.find('\n') == std::string::npos && (n = read(saida[0], buffer, sizeof buffer)) > 0)
        disse.append(buffer, static_cast<size_t>(n));
    close(saida[0]);
    if (disse != "done\n") kill(filho, SIGKILL);  // one that is done ends by itself
    int estado = 0;
    waitpid(filho, &estado, 0);
    if (disse == "done\n") {
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    } else {
        EXPECT_EQ(disse, "at " + ponto + "\n");
        EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL);
    }
    return disse;
}

// A product bought in a purchase killed on its way, and what it grants.
struct KilledPurchase {
    std::string produto;
    int peixes, vidas, gasto;
    bool ShopState::*comprou;  // a lasting product's flag, or nullptr
    PenguinType emUso;          // kPenguinClassic: the outfit in use before stays
};
const KilledPurchase kCompras[] = {
    {"dedozedezoz.superPenguin", 0, 0, 5, &ShopState::comprouSuperPenguin, kPenguinSuper},
    {"dedozedezoz.soldierPenguin", 0, 0, 0, &ShopState::comprouSoldierPenguin, kPenguinSoldier},
    {"dedozedezoz.fishes15", 15, 0, 3, nullptr, kPenguinClassic},
    {"dedozedezoz.livesMedium", 0, 3, 3, nullptr, kPenguinClassic},
};
const PenguinType kRoupasAntes[] = {kPenguinClassic, kPenguinNinja};

// A test each product over each outfit in use before (a game process started for every point
// of the purchase), so that they spread over the program's shards.
class PurchaseKilled : public PurchasesTest, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {};

// Killed anywhere in a purchase, after the answer came or after any file it writes, the game
// grants the purchase exactly once at the next start: lasting products, fish and lives alike,
// whatever outfit was in use, and the day's bonus (due at that start) is paid once too.
TEST_P(PurchaseKilled, AGameKilledAnywhereInAPurchaseGrantsItOnceAtTheNextStart) {
    const KilledPurchase& c = kCompras[std::get<0>(GetParam())];
    const PenguinType roupa = kRoupasAntes[std::get<1>(GetParam())];
    // Every point of the purchase, until the purchase ends before the point.
    for (int escrita = 0; escrita < 40; ++escrita) {
        const std::string ponto = escrita == 0 ? "purchased" : "write-" + std::to_string(escrita);
        SCOPED_TRACE(c.produto + " over outfit " + std::to_string(roupa) + ", killed at " + ponto);
        // A player who played yesterday (twice, so the streak is under way), with an
        // outfit of their own in use: today's first start owes the day's bonus.
        shop.reset();
        loja_.reset();
        std::filesystem::remove_all(dir / "Library/Store");
        semProgresso();
        std::filesystem::remove(store.path());
        recarregaPreferencias();
        clock.set(platform::referenceFromLocal(2013, 5, 14, 12, 0, 0, "UTC"));
        for (int inicio = 0; inicio < 2; ++inicio) {
            abreLoja();
            if (roupa != kPenguinClassic) {
                shop->comprouNinjaPenguin = true;
                shop->useItem(roupa);
            }
            ASSERT_TRUE(GameProgress::shared().save());
        }
        const int bonus = registros->diasSeguidos + 2;  // tomorrow's: one day more, plus one
        const int peixes = shop->estoqueDePeixes + bonus, vidas = shop->livesRemaining, gasto = shop->gasto;
        shop.reset();
        loja_.reset();
        clock.set(platform::referenceFromLocal(2013, 5, 15, 12, 0, 0, "UTC"));

        const std::string disse = compraMortaEm(dir.path(), c.produto, ponto);
        // The next start (and the one after it): granted once, the bonus paid once.
        for (int inicio = 0; inicio < 2; ++inicio) {
            recarregaPreferencias();
            abreLoja();
            EXPECT_EQ(shop->estoqueDePeixes, peixes + c.peixes);
            EXPECT_EQ(shop->livesRemaining, vidas + c.vidas);
            EXPECT_EQ(vidasGuardadas(), vidas + c.vidas);
            EXPECT_EQ(shop->gasto, gasto + c.gasto);
            if (c.comprou) {
                EXPECT_TRUE((*shop).*(c.comprou));
            }
            EXPECT_EQ(shop->getCurrentlyUsedPenguin(), c.emUso != kPenguinClassic ? c.emUso : roupa);
            EXPECT_TRUE(shop->comprouNoAds);
            EXPECT_TRUE(loja_->unfinishedTransactions().empty());
            EXPECT_FALSE(ZulFileSaver::userDefaults().contains(ShopViewController::kChaveConcessaoPendente));
            EXPECT_EQ(ProgressFile::read().progress[135][4].asInteger(), peixes + c.peixes);
        }
        if (disse == "done\n" || HasFailure()) break;
    }
}
INSTANTIATE_TEST_SUITE_P(EveryProductOverEachOutfit, PurchaseKilled,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(kCompras)),
                                            ::testing::Range<size_t>(0, std::size(kRoupasAntes))),
                         [](const auto& info) {
                             const std::string produto = kCompras[std::get<0>(info.param)].produto;
                             return produto.substr(produto.find('.') + 1) + "_over_outfit_" +
                                    std::to_string(kRoupasAntes[std::get<1>(info.param)]);
                         });

}  // namespace
