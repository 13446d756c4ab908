// The multiplayer pop-ups over the home screen on the phone, the four-inch phone and the pad (and
// the home screen's row buttons, as large as their buttons):
// "New game", "Invite a friend" (the game-link screen, with its link, and Copy saying that the
// link went to the clipboard), and the text entries of a friend's link and of a guest's name.
// Each is looked at by the screen check (support/screen_check.h): a pop-up's veil over the whole
// screen and its panel in the middle, its views apart, every label's letters readable against
// what lies behind them, its buttons and fields off its panel's rim; and so is the home screen
// under them, its rows and the line naming the player over the snow. Kept as <build>/screenshots/popup_*.png.
#include "screens_fixture.h"

#include "social/GuestManager.h"
#include "Multiplayer/screens/LinkToCreateGameViewController.h"
#include "Multiplayer/screens/MultiplayerPopUps.h"
#include "platform/services/pasteboard.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/alert.h"
#include "platform/gfx/image.h"
#include <functional>
#include "support/card_layout.h"
#include "support/screen_check.h"

namespace {

class PopUps : public ScreensTest, public ::testing::WithParamInterface<platform::DeviceKind> {
protected:
    static std::string aparelho() {
        switch (GetParam()) {
        case platform::DeviceKind::Phone4: return "phone4";
        case platform::DeviceKind::Pad: return "pad";
        default: return "phone";
        }
    }
    // Offline, the game says once that it could not reach the cloud: closed.
    void fechaAlertas() {
        while (host->topAlert()) host->answerAlert(0);
        host->advance(0.1);
    }
    // The screen as it is drawn, kept as popup_<name>_<device>.png, looked at by the screen check
    // with its letters read back.
    void confere(const std::string& name) {
        const std::string nome = "popup_" + name + "_" + aparelho();
        guarda(nome);
        testsupport::ScreenCheckOptions opcoes;
        opcoes.draw = [this] { return host->snapshot(); };
        const auto problems = testsupport::checkScreen(host->window(), opcoes);
        EXPECT_TRUE(problems.empty()) << nome << ":\n" << testsupport::join(problems);
    }
    // The buttons and fields of the pop-up that holds `one` keep off the rim of its panel (its
    // largest picture; a close button stands on its corner).
    void longeDaBorda(platform::View* one, const std::string& name) {
        ASSERT_NE(one, nullptr);
        platform::View* painel = nullptr;
        std::vector<platform::View*> dentro;
        const auto area = [](const platform::View* v) { return v->bounds().size.width * v->bounds().size.height; };
        for (const auto& v : one->superview()->subviews()) {
            if (dynamic_cast<const platform::ImageView*>(v.get()) && (!painel || area(v.get()) > area(painel))) painel = v.get();
            const auto* botao = dynamic_cast<const platform::Button*>(v.get());
            if ((botao && botao->backgroundImage(platform::ControlState::Normal) != "btn_close.png") ||
                dynamic_cast<const platform::TextField*>(v.get()))
                dentro.push_back(v.get());
        }
        const auto longe = testsupport::checkClearOfRim([this] { return host->snapshot(); }, painel, dentro, name + "_" + aparelho());
        EXPECT_TRUE(longe.empty()) << testsupport::join(longe);
    }
    // The pop-up of the flow whose view is `view`, shown over the whole screen.
    void expectOver(platform::View* view, const char* what) {
        ASSERT_NE(view, nullptr) << what;
        EXPECT_NE(view->superview(), nullptr) << what << " is not shown";
        const platform::Rect tela = host->window().bounds();
        const platform::Point canto = view->convertToWindow({0, 0});
        EXPECT_EQ(platform::Rect(canto, view->bounds().size), tela) << what << " does not cover the screen";
    }
};

TEST_P(PopUps, EachStandsInTheMiddleOfTheScreenWithItsViewsApartAndReadable) {
    abre(GetParam());
    // A guest with two matches.
    GuestManager::sharedGuestManager().logIn();
    const std::string eu = GuestManager::guestIdOfThisDevice();
    GameLevelManager::sharedGameLevelManager().setCurrentUser(User(eu, "Guest_7"));
    sincronizaCom({partida("21", "Carla Souza", 0, 12, 10, 30, eu), partida("22", "Bruno", 1, 0, 0, 1, eu)});
    auto& casa = entra(MultiplayerInitialViewController::kLoginGuest);
    assenta();
    fechaAlertas();
    ASSERT_EQ(casa.gameTable->numberOfRows(0), 2);
    ASSERT_FALSE(casa.viewTableFooter->isHidden());
    ASSERT_NE(casa.lblLoggedAs->text().find("(Guest) - click here to change username"), std::string::npos);
    confere("home");
    // Each row's PLAY (POKE) and x fill their buttons, on every device: a target as large as the
    // button (the pad draws the phone's pictures at its own size).
    std::vector<platform::View*> botoes;
    for (int i = 0; i < 2; ++i) {
        auto* linha = dynamic_cast<MultiplayerInitialCell*>(casa.gameTable->cellForRow({0, i}));
        ASSERT_NE(linha, nullptr);
        botoes.insert(botoes.end(), {linha->outlets().btnplay, linha->outlets().btnDelete});
    }
    const auto pequenos = testsupport::picturesSmallerThanTheirButtons([this] { return host->snapshot(); }, botoes);
    EXPECT_TRUE(pequenos.empty()) << testsupport::join(pequenos);
    MultiplayerFlowManager& fluxo = MultiplayerFlowManager::sharedFlowManager();

    // "New game": a random opponent, a friend or a game link.
    casa.createGame();
    host->advance(0.3);
    fechaAlertas();
    ASSERT_NE(fluxo.randomFacebookSelectionViewController, nullptr);
    expectOver(fluxo.randomFacebookSelectionViewController->view(), "New game");
    confere("new_game");
    longeDaBorda(host->window().findView("linkView"), "new_game");

    // "Invite a friend", its short link known from an earlier visit.
    const std::string curto = "http://127.0.0.1:8080/s/Ab3dE";
    const std::string meuNome = GameLevelManager::sharedGameLevelManager().currentUser()->getName();
    MultiplayerConfiguration::sharedMultiplayerConfiguration().setShortUrl(curto, GameLevelManager::gameLinkFor(eu, meuNome));
    fluxo.randomFacebookSelectionViewController->goToSeeLink();
    host->advance(0.3);
    fechaAlertas();
    auto* copiar = dynamic_cast<platform::Button*>(host->window().findView("btnCopy"));
    ASSERT_NE(copiar, nullptr);
    expectOver(copiar->superview(), "Invite a friend");
    ASSERT_TRUE(copiar->isEnabled());
    ASSERT_EQ(dynamic_cast<platform::Label*>(host->window().findView("lblLink"))->text(), curto);
    confere("invite");
    longeDaBorda(copiar, "invite");
    // Copy says that the link went to the clipboard, for a moment.
    ASSERT_EQ(copiar->currentTitle(), "Copy");
    ASSERT_TRUE(toca(copiar));
    EXPECT_EQ(platform::Pasteboard::string(platform::Pasteboard::kGeneral), curto);
    EXPECT_EQ(copiar->currentTitle(), "Copied!");
    confere("invite_copied");
    host->advance(1.5);
    EXPECT_EQ(copiar->currentTitle(), "Copied!");
    host->advance(0.6);
    EXPECT_EQ(copiar->currentTitle(), "Copy");

    // The friend's link typed into the text entry the paste field opens.
    ASSERT_TRUE(toca(host->window().findView("tfdLinkPasted")));
    host->advance(0.3);
    platform::View* ok = host->window().findView("btnOk");
    ASSERT_NE(ok, nullptr);
    expectOver(ok->superview(), "the link entry");
    EXPECT_EQ(dynamic_cast<platform::Label*>(host->window().findView("lblTitle"))->text(),
              LinkToCreateGameViewController::kTituloDoLink);
    confere("link_entry");
    longeDaBorda(ok, "link_entry");
    EXPECT_TRUE(host->pressBack());  // the entry
    EXPECT_TRUE(host->pressBack());  // the link screen
    host->advance(0.3);
    EXPECT_EQ(host->window().findView("btnCopy"), nullptr);

    // The guest's new name, from the line that names him.
    ASSERT_TRUE(toca(casa.btnChangeUserName));
    host->advance(0.3);
    ok = host->window().findView("btnOk");
    ASSERT_NE(ok, nullptr);
    expectOver(ok->superview(), "the name entry");
    EXPECT_EQ(dynamic_cast<platform::Label*>(host->window().findView("lblTitle"))->text(), "Enter user name:");
    confere("user_name");
    longeDaBorda(ok, "user_name");
    EXPECT_TRUE(host->pressBack());
    host->advance(0.3);
}

// Two of the flow's alerts stacked: each comes by itself (a link, a push, the cloud's answer),
// so one may come while another is up, "Racing against yourself?" over "Match going on" as
// easily as the other way round. Only the one on top is seen, its own title and text over the
// screen, exactly the picture it makes alone; once it goes, the one under it shows alone. Every
// ordered pair of the alerts the flow raises by itself, each raised by the game's own call and
// shown again as it looked.
TEST_P(PopUps, OfTwoAlertsStackedOnlyTheTopOneShowsThenTheOneUnderIt) {
    abre(GetParam());
    GuestManager::sharedGuestManager().logIn();
    const std::string eu = GuestManager::guestIdOfThisDevice();
    GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
    jogos.setCurrentUser(User(eu, "Guest_7"));
    entra(MultiplayerInitialViewController::kLoginGuest);
    assenta();
    fechaAlertas();
    MultiplayerFlowManager& fluxo = MultiplayerFlowManager::sharedFlowManager();
    const std::vector<std::pair<const char*, std::function<void()>>> chamadas = {
        {"no connection", [&] { fluxo.popUpInternetConnection(); }},
        {"an error", [&] { fluxo.popUpGenericError(); }},
        {"a link that is none", [&] { fluxo.handleUrl(std::nullopt); }},
        {"the player's own link", [&] { jogos.tryToCreateGameWithUser(User(eu, "Guest_7"), {}); }},
        {"a game the cloud would not create", [&] { jogos.finishedTryingToCreateGameWithError("No user found."); }},
        {"a link's game outside multiplayer", [&] { fluxo.callNextControllerForCurrentGame(); }},
        {"a new game outside multiplayer", [&] { fluxo.shouldCallGameController(); }},
        {"a link to a player with a match going on",
         [&] {
             fluxo.showPopUpWithTitle(MultiplayerFlowManager::kMatchGoingOnTitle, "A match with Bia is already going on.",
                                      true, false, MultiplayerFlowManager::kOKButton);
         }},
    };
    // Each alert as the game raised it, made again without its delegate (nothing it says is
    // answered here), and its picture alone over the screen.
    const bool multiplayerAntes = fluxo.isInMultiplayerMode;
    std::vector<std::shared_ptr<platform::Alert>> alertas;
    for (const auto& [que, chama] : chamadas) {
        fluxo.isInMultiplayerMode = std::string(que).find("outside multiplayer") == std::string::npos;
        chama();
        host->advance(0.1);
        platform::Alert* erguido = host->topAlert();
        ASSERT_NE(erguido, nullptr) << que;
        std::vector<std::string> outros = erguido->buttonTitles();
        std::string cancela;
        if (erguido->cancelButtonIndex() == 0) {
            cancela = outros.front();
            outros.erase(outros.begin());
        }
        alertas.push_back(platform::Alert::make(erguido->title(), erguido->message(), nullptr, cancela, outros));
        erguido->dismiss(0);  // unanswered: nothing the flow does on an answer changes the screen under it
        host->advance(0.1);
    }
    fluxo.isInMultiplayerMode = multiplayerAntes;
    const auto quadro = [this] { return host->snapshot(); };
    const auto iguais = [](const platform::Image& a, const platform::Image& b) {
        return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
    };
    std::vector<platform::Image> sozinho;
    for (const auto& alerta : alertas) {
        alerta->show();
        sozinho.push_back(quadro());
        alerta->dismiss(0);
    }
    ASSERT_FALSE(iguais(sozinho[0], sozinho[1])) << "two alerts that look alike show nothing";
    // The labels seen, on every layer of the window.
    const auto textosVistos = [this] {
        std::vector<std::string> textos;
        std::function<void(platform::View*)> junta = [&](platform::View* v) {
            if (!v || !v->isVisibleInTree()) return;
            if (auto* l = dynamic_cast<platform::Label*>(v); l && !l->text().empty()) textos.push_back(l->text());
            for (const auto& sub : v->subviews()) junta(sub.get());
        };
        for (platform::View* camada : host->window().layers()) junta(camada);
        return textos;
    };
    const auto mostra = [&](const platform::Alert& a) {
        const std::vector<std::string> vistos = textosVistos();
        const bool titulo = std::find(vistos.begin(), vistos.end(), a.title()) != vistos.end();
        const bool texto = std::find(vistos.begin(), vistos.end(), a.message()) != vistos.end();
        return titulo && texto;
    };
    for (size_t baixo = 0; baixo < alertas.size(); ++baixo) {
        for (size_t cima = 0; cima < alertas.size(); ++cima) {
            if (cima == baixo) continue;
            SCOPED_TRACE("\"" + alertas[cima]->title() + "\" over \"" + alertas[baixo]->title() + "\"");
            alertas[baixo]->show();
            alertas[cima]->show();
            EXPECT_EQ(host->topAlert(), alertas[cima].get());
            EXPECT_TRUE(iguais(quadro(), sozinho[cima])) << "the picture is not the top alert's alone";
            EXPECT_TRUE(mostra(*alertas[cima]));
            EXPECT_FALSE(mostra(*alertas[baixo])) << "the alert under it shows its texts";
            alertas[cima]->dismiss(0);
            host->advance(0.05);
            EXPECT_TRUE(iguais(quadro(), sozinho[baixo])) << "the alert left is not shown alone";
            EXPECT_TRUE(mostra(*alertas[baixo]));
            alertas[baixo]->dismiss(0);
            host->advance(0.05);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, PopUps,
                         ::testing::Values(platform::DeviceKind::Phone, platform::DeviceKind::Phone4, platform::DeviceKind::Pad));

}  // namespace
