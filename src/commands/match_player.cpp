// One side of a headless multiplayer match (see match_player.h).
#include "commands/match_player.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "Multiplayer/DynamoGameSessionDao.h"
#include "Multiplayer/Facebook/QVOFacebookModule/GuestManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/GameThreadManager.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "Multiplayer/MultiplayerFlowManager.h"
#include "app/AppDelegate.h"
#include "commands/child_process.h"
#include "commands/command_words.h"
#include "gamecore/race_frame.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/host/application.h"
#include "platform/services/push_registration.h"
#include "platform/services/push_relay.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/profile.h"

namespace {

using platform::Json;

void emite(const Json& evento) {
    std::fputs((evento.dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
}

struct Opcoes {
    int turnos = 3;
    std::string nome;
    int pinguim = 0;
    std::string toques = "hold";
    bool seguraDepoisDaCorrida = false;
};

std::optional<Opcoes> leOpcoes(const std::vector<std::string>& palavras, std::string* erro) {
    const std::vector<std::string> argumentos = splitFlagValues(palavras);
    Opcoes o;
    for (size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& flag = argumentos[i];
        if (flag == "--hold-after-race") {
            o.seguraDepoisDaCorrida = true;
            continue;
        }
        if (!isFlagWord(flag)) {
            *erro = unexpectedArgumentMessage(flag);
            return std::nullopt;
        }
        if (i + 1 >= argumentos.size()) {
            *erro = flag + " needs a value";
            return std::nullopt;
        }
        const std::string& valor = argumentos[++i];
        int numero = 0;
        const bool ehNumero = std::from_chars(valor.data(), valor.data() + valor.size(), numero).ec == std::errc() &&
                              valor.find_first_not_of("0123456789") == std::string::npos;
        if (flag == "--turns" && ehNumero && numero >= 1 && numero <= 100) {
            o.turnos = numero;
        } else if (flag == "--penguin" && ehNumero && isKnownPenguin(numero)) {
            o.pinguim = numero;
        } else if (flag == "--name" && !valor.empty() && valor.size() <= 40) {
            o.nome = valor;
        } else if (flag == "--touches") {
            o.toques = valor;
        } else {
            *erro = "match-player: bad option " + flag + " " + valor;
            return std::nullopt;
        }
    }
    return o;
}

// The number of the latest turn both players raced; 0 while none is.
int turnosCompletos(const MultiplayerGame& jogo) {
    int completo = 0;
    for (const GameTurn* t : {jogo.minorTurn.get(), jogo.biggerTurn.get()})
        if (t && !t->creatorPoints.empty() && !t->oponnentPoints.empty()) completo = std::max(completo, t->turn);
    return completo;
}

// The races this profile ran in its matches, kept across runs so that a match played over
// several runs is judged whole: a JSON array of {"game", "turn", "world", "level", "time",
// "ghost"}.
std::filesystem::path diarioDeCorridas() { return platform::Profile::shared().root() / "Library" / "match-races.json"; }

Json corridasGuardadas() {
    const auto texto = platform::readWholeFile(diarioDeCorridas());
    auto lista = texto ? platform::parseJson(*texto, "match races") : std::nullopt;
    return lista && lista->is_array() ? *lista : Json::array();
}

// A race of turn `turno` of `jogo`, kept before the match hears of it. It takes the place of an
// earlier race of that turn (one raced again after a run that never reached the match) and of
// the races of later turns (those of an older match between the same players).
void guardaCorrida(const std::string& jogo, const Json& corrida) {
    Json lista = Json::array();
    const int turno = corrida.value("turn", 0);
    for (const Json& c : corridasGuardadas())
        if (c.value("game", "") != jogo || c.value("turn", 0) < turno) lista.push_back(c);
    Json nova = corrida;
    nova["game"] = jogo;
    lista.push_back(std::move(nova));
    if (!platform::writeFileAtomically(diarioDeCorridas(), lista.dump()))
        platform::logLine("match-player: the races could not be kept");
}

// The cloud item form of a match, without what only says who wrote it last, from where.
Json formaComparavel(const AtributosDoItem& item) {
    Json forma = Json::object();
    for (const auto& [chave, valor] : item)
        if (!valor.empty() && chave != "uuu" && chave != "ua" && chave != "crdp" && chave != "opdp" && chave != "crav")
            forma[chave] = valor;
    return forma;
}

class JogadorDaPartida : public platform::ApplicationDelegate {
public:
    JogadorDaPartida(Opcoes opcoes, const platform::LaunchOptions& launch) : opcoes_(std::move(opcoes)), launch_(launch) {}

    void didRegisterForRemoteNotifications(platform::Application& app, const std::string& token) override {
        AppDelegate::shared().didRegisterForRemoteNotifications(app, token);
        if (prontoAvisado_) return;
        prontoAvisado_ = true;
        // Ready once the cloud knows the player (his record holds the token): others may then
        // create a match against him.
        GameSyncronizer::waitUntilIdle();
        const auto eu = jogos().currentUser();
        emite({{"event", "ready"}, {"id", eu ? eu->getUserId() : ""}, {"name", eu ? eu->getName() : ""}});
    }
    void didFailToRegisterForRemoteNotifications(platform::Application& app, const std::string& error) override {
        AppDelegate::shared().didFailToRegisterForRemoteNotifications(app, error);
    }
    // The shell's path of a remote notification: a multiplayer push starts a synchronisation.
    void didReceiveRemoteNotification(platform::Application& app, const Json& payload) override {
        const Json info = payload.is_object() && payload.contains("userInfo") ? payload["userInfo"] : Json::object();
        emite({{"event", "push"}, {"mt", info.is_object() && info.contains("mt") ? info["mt"] : Json("")}});
        AppDelegate::shared().didReceiveRemoteNotification(app, payload);
    }

    void comeca() {
        MultiplayerConfiguration::sharedMultiplayerConfiguration().load();
        GuestManager& convidado = GuestManager::sharedGuestManager();
        convidado.logIn();
        if (!opcoes_.nome.empty()) convidado.setGuestName(opcoes_.nome);
        jogos().setLoginType(GameLevelManager::kLoginGuest);
        jogos().requestCurrentUser();
        platform::PushRegistration::registerForRemoteNotificationTypes(platform::kRemoteNotificationAlert |
                                                                       platform::kRemoteNotificationBadge |
                                                                       platform::kRemoteNotificationSound);
    }

    void comando(const std::string& linha) {
        const auto pedido = platform::parseJson(linha, "match-player command");
        const std::string cmd = pedido && pedido->is_object() && pedido->contains("cmd") && (*pedido)["cmd"].is_string()
                                    ? (*pedido)["cmd"].get<std::string>()
                                    : std::string();
        if (cmd == "create") {
            const std::string id = (*pedido).value("id", "");
            const std::string nome = (*pedido).value("name", "");
            jogos().tryToCreateGameWithUser(User(id, nome), [](const std::optional<SyncError>& erro) {
                // The match is raced from the list, as any other.
                GameLevelManager::sharedGameLevelManager().setCurrentGame(nullptr);
                emite({{"event", "created"}, {"error", erro ? erro->domain : ""}});
            });
        } else if (cmd == "sync") {
            jogos().trySyncAllGames();
        } else if (cmd == "report") {
            relata();
        } else if (cmd == "quit") {
            sai();
        } else {
            emite({{"event", "error"}, {"message", "unknown command"}});
        }
    }

    void sai() {
        platform::PushRelay::shared().stop();
        platform::RunLoop::main().stop();
    }

    // Every tick: alerts, and the match's move when it is ours.
    void tique() {
        auto& avisos = MultiplayerFlowManager::sharedFlowManager().popUps;
        for (; avisosVistos_ < avisos.size(); ++avisosVistos_)
            emite({{"event", "alert"}, {"title", avisos[avisosVistos_].first}, {"message", avisos[avisosVistos_].second}});
        if (correndo_ || segurou_ || jogos().isSyncing()) return;
        const ListaDeJogos lista = jogos().gameList();
        if (lista.empty() || !lista.front()) return;
        std::shared_ptr<MultiplayerGame> jogo = lista.front();
        if (turnosCompletos(*jogo) >= opcoes_.turnos) {
            if (!terminou_) {
                GameSyncronizer::waitUntilIdle();  // done once the last turn is in the cloud
                emite({{"event", "done"}, {"game", jogo->getGameId()}});
            }
            terminou_ = true;
            return;
        }
        terminou_ = false;
        const int estado = jogo->getCurrentState();
        if (estado == 2) {
            // The finished turn is watched (no replay drawn), as the flow marks it afterwards.
            jogos().setCurrentGame(jogo);
            jogo->sawVideozinho = true;
            jogos().updateAchievementsFinishedViewingResults();
            jogos().setCurrentGame(nullptr);
            emite({{"event", "watched"}, {"turn", jogo->minorTurn ? jogo->minorTurn->turn : 0}});
        } else if (estado == 0) {
            corre(jogo);
        }
    }

private:
    static GameLevelManager& jogos() { return GameLevelManager::sharedGameLevelManager(); }

    void corre(const std::shared_ptr<MultiplayerGame>& jogo) {
        correndo_ = true;
        const std::filesystem::path pasta = platform::Profile::shared().root() / "Library" / "Caches" / "match-races";
        std::error_code erro;
        std::filesystem::create_directories(pasta, erro);
        const GameTurn* turno = jogo->shoudUseMinorTurn() ? jogo->minorTurn.get() : jogo->biggerTurn.get();
        const int numero = turno ? turno->turn : 0;
        const int fase = jogo->getLevel(), mundo = jogo->getWorld();
        std::vector<std::string> argumentos{std::filesystem::read_symlink("/proc/self/exe").string(),
                                            "--data-dir", (pasta / "profile").string(), "--device", launch_.device};
        if (launch_.settingsFile) argumentos.insert(argumentos.end(), {"--settings", launch_.settingsFile->string()});
        argumentos.insert(argumentos.end(), {"race", "--world", std::to_string(mundo), "--level", std::to_string(fase),
                                             "--penguin", std::to_string(opcoes_.pinguim), "--touches", opcoes_.toques,
                                             "--record", (pasta / "run.bin").string()});
        const Corrida& fantasma = jogo->getOtherUserPoints();
        const float tempoDoFantasma = jogo->getOtherTime();
        if (!fantasma.empty()) {
            std::vector<RaceFrame> quadros(kTamanhoDaCorrida);
            for (size_t i = 0; i < fantasma.size() && i < quadros.size(); ++i) {
                const DataPoints& p = fantasma[i];
                quadros[i] = {p.getX(), p.getY(), p.getVelocityX(), p.getVelocityY(), p.getAngle(), p.getState()};
            }
            gravaCorrida(pasta / "ghost.bin", quadros.data());
            char tempo[32];
            std::snprintf(tempo, sizeof tempo, "%.3f", static_cast<double>(tempoDoFantasma));
            argumentos.insert(argumentos.end(), {"--ghost", (pasta / "ghost.bin").string(), "--ghost-time", tempo});
        }
        if (opcoes_.toques == "rhythm") {
            // Diving 1.2 s, gliding 0.6 s, over and over.
            std::string script;
            for (int i = 0; i < 200; ++i)
                script += std::to_string(i * 1.8) + " down\n" + std::to_string(i * 1.8 + 1.2) + " up\n";
            std::FILE* arquivo = std::fopen((pasta / "rhythm.txt").c_str(), "w");
            if (arquivo) {
                std::fputs(script.c_str(), arquivo);
                std::fclose(arquivo);
            }
            for (std::string& a : argumentos)
                if (a == "rhythm") a = (pasta / "rhythm.txt").string();
        }
        ChildProcess corrida = ChildProcess::start(argumentos);
        const std::string saida = corrida.readAll(600.0);
        const int status = corrida.wait(5.0);
        const auto resultado = platform::parseJson(saida, "race result");
        std::string mensagem;
        const auto gravada = leArquivoDeCorrida(pasta / "run.bin", &mensagem);
        if (status != 0 || !resultado || !resultado->is_object() || !gravada) {
            emite({{"event", "error"}, {"message", "the race did not run: " + (mensagem.empty() ? saida : mensagem)}});
            correndo_ = false;
            segurou_ = true;  // nothing more is tried
            return;
        }
        const bool chegou = resultado->value("result", "") == "finished";
        const double segundos = resultado->value("time", 0.0);
        // A failed race counts with its time made negative, as the game core hands it over.
        const float tempo = chegou ? static_cast<float>(segundos) : -static_cast<float>(std::max(segundos, 0.1));
        const double decimos = std::fabs(static_cast<double>(tempo)) * 10.0;
        const size_t quadros = std::min<size_t>(decimos < kTamanhoDaCorrida ? static_cast<size_t>(decimos) + 3 : kTamanhoDaCorrida,
                                                gravada->size());
        Corrida pontos;
        for (size_t i = 0; i < quadros; ++i) {
            const RaceFrame& q = (*gravada)[i];
            pontos.emplace_back(q.x, q.y, q.vx, q.vy, q.angle, q.flags);
        }
        const Json feita{{"turn", numero}, {"world", mundo}, {"level", fase}, {"time", tempo}, {"ghost", !fantasma.empty()}};
        guardaCorrida(jogo->getGameId(), feita);
        jogos().setCurrentGame(jogo);
        jogos().updateAchievementSendSMSorEmailWithFriends(std::nullopt);
        jogos().finishedRace(tempo, std::move(pontos), opcoes_.pinguim, std::nullopt, false);
        Json evento = feita;
        evento["event"] = "raced";
        evento["ghostTime"] = tempoDoFantasma;
        emite(evento);
        if (opcoes_.seguraDepoisDaCorrida) {
            // Stored as a pending write and not sent, as a game that stops on the result panel.
            GameSyncronizer::waitUntilIdle();
            jogos().setCurrentGame(nullptr);
            segurou_ = true;
            correndo_ = false;
            emite({{"event", "held"}});
            return;
        }
        // Leaving the result panel: the pending writes go to the cloud.
        jogos().updateAchievementsWhenFinishedRace();
        jogos().finishedViewingResults();
        jogos().setCurrentGame(nullptr);
        correndo_ = false;
    }

    void relata() {
        GameSyncronizer::waitUntilIdle();
        const auto eu = jogos().currentUser();
        const ListaDeJogos lista = jogos().gameList();
        const std::string id = !lista.empty() && lista.front() ? lista.front()->getGameId() : std::string();
        const std::string usuario = eu ? eu->getUserId() : std::string();
        const auto volta = platform::RunLoop::main().handle();
        // The stores are read where the synchroniser reads them.
        GameThreadManager::sharedGameThreadManager().addBlock(
            [volta, id, usuario] {
                Json relatorio{{"event", "report"}, {"game", id}, {"races", Json::array()}};
                for (const Json& c : corridasGuardadas())
                    if (c.value("game", "") == id) relatorio["races"].push_back(c);
                bool expirado = false;
                if (auto local = MultiplayerDBManager::sharedMultiplayerDBManager().selectMultiplayerGameById(id, expirado))
                    relatorio["local"] = formaComparavel(SerializedClassesHelper::createDictionaryFromGame(*local));
                const auto leitura = DynamoGameSessionDao::readGame(id);
                if (leitura.item) {
                    AtributosDoItem textos;
                    for (const auto& [chave, valor] : *leitura.item)
                        if (valor.s) textos[chave] = *valor.s;
                    relatorio["cloud"] = formaComparavel(textos);
                }
                relatorio["pending"] = MultiplayerDBManager::sharedMultiplayerDBManager().selectAllPendingUploadsByUserId(usuario).size();
                volta.post([relatorio] { emite(relatorio); });
            },
            GameSyncronizer::kOperationQueueId);
    }

    Opcoes opcoes_;
    platform::LaunchOptions launch_;
    bool prontoAvisado_ = false;
    bool correndo_ = false;
    bool segurou_ = false;
    bool terminou_ = false;
    size_t avisosVistos_ = 0;
};

}  // namespace

int matchPlayerCommand(const std::vector<std::string>& arguments, const platform::LaunchOptions& launch,
                       CommandStart& start) {
    std::string erro;
    const auto opcoes = leOpcoes(arguments, &erro);
    if (!opcoes) {
        std::fprintf(stderr, "vantoro: %s\n", erro.c_str());
        return 2;
    }
    if (auto estado = start.headless("match-player")) return *estado;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::RunLoop& loop = platform::RunLoop::main();
    loop.adoptCurrentThread();
    JogadorDaPartida jogador(*opcoes, launch);
    platform::Application& app = platform::Application::shared();
    app.setDelegate(&jogador);
    app.launch();
    jogador.comeca();
    // Standard input, a line at a time, handed to the main run loop; its end is a quit.
    const platform::RunLoop::Handle principal = loop.handle();
    std::thread leitor([principal, &jogador] {
        std::string linha;
        while (std::getline(std::cin, linha))
            if (!linha.empty()) principal.post([&jogador, linha] { jogador.comando(linha); });
        principal.post([&jogador] { jogador.sai(); });
    });
    leitor.detach();
    const auto tique = loop.every(0.05, [&jogador] { jogador.tique(); });
    loop.run();
    tique->invalidate();
    GameSyncronizer::waitUntilIdle();
    // The reader may still wait on standard input: the process ends without waiting for it.
    std::fflush(stdout);
    std::_Exit(0);
}
