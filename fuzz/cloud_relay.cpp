// vantoro-cloud's short links and push relay reading what games send them, and the game's push
// relay client reading the relay's answers. The first byte picks the reader:
//   0  a short-link request body (as POSTed to the root);
//   1  a message on the push queue: the relay takes it off and keeps its pushes;
//   2  the player table's item of the recipient "7" (its device tokens) as a device writes it,
//      then a push for "7";
//   3  an answer of the relay as the game's client reads it.
// The store is a real SQLite file; each input runs in a transaction that is rolled back.
#include <string>

#include "cloud_service_support.h"
#include "fuzz_support.h"
#include "platform/data/json.h"
#include "platform/data/statement.h"
#include "platform/services/push_relay.h"
#include "push/push_relay_service.h"
#include "queues/queue_service.h"
#include "short_links/short_link_service.h"

namespace {

struct Services {
    cloud::ShortLinkService links{fuzz::cloudStore()};
    cloud::PushRelayService relay{fuzz::cloudStore(), fuzz::issuedCredentials};
    cloud::QueueService queues{fuzz::cloudStore(), fuzz::issuedCredentials};
    Services() {
        std::string error;
        if (!links.prepare(&error) || !relay.prepare(&error) || !queues.prepare(&error)) __builtin_trap();
    }
};

Services& servicos() {
    static auto* s = new Services();
    return *s;
}

void poeNaFila(std::string_view corpo) {
    auto& db = fuzz::cloudStore().database();
    auto s = db.prepare(
        "INSERT INTO queue_messages (queue, message_id, body, sent, visible_at, sender_id) VALUES (?1, 'm', ?2, 0, 0, 'd')");
    if (s.isValid() && s.bindText(1, cloud::kPushQueue) && s.bindText(2, corpo)) s.step();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Services& s = servicos();
    const std::string_view resto = fuzz::text(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        auto& db = fuzz::cloudStore().database();
        db.exec("SAVEPOINT fuzz");
        (void)s.links.shorten(std::string(resto));
        db.exec("ROLLBACK TO fuzz; RELEASE fuzz");
        break;
    }
    case 1:
    case 2: {
        auto& db = fuzz::cloudStore().database();
        db.exec("DELETE FROM queue_messages; DELETE FROM push_outbox; DELETE FROM push_tokens; "
                "DELETE FROM push_registrations");
        if (data[0] % 4 == 1) {
            poeNaFila(resto);
        } else {
            if (const auto item = platform::parseJson(resto, "player item"))
                s.relay.registry().written(db, cloud::kPlayerTable, fuzz::kFuzzDevice, "7", nullptr, &*item, nullptr);
            poeNaFila(R"({"fu": "7", "sn": "Ana", "fn": "Bia", "mt": "challenge"})");
        }
        (void)s.relay.relayQueuedRequests();
        (void)s.relay.dump();
        break;
    }
    default:
        (void)platform::PushRelay::readAnswer(resto);
        break;
    }
    return 0;
}
