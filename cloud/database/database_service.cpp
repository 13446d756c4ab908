#include "database_service.h"

#include <algorithm>
#include <cmath>

#include "common/cloud_http.h"
#include "database_operation_table.h"
#include "http/operation_parameters.h"
#include "platform/data/statement.h"
#include "token_vending/token_vending_service.h"

namespace cloud {

namespace {

using platform::Json;

// A rate as people write it: "256", "0.5".
std::string decimalText(double value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

// The tables a request names: its TableName, or those of its RequestItems (BatchGetItem,
// BatchWriteItem); db::kNoTable when it names none.
std::vector<std::string> tablesNamed(const Json& request) {
    std::vector<std::string> named;
    if (const Json name = request.value("TableName", Json()); name.is_string()) named.push_back(name);
    if (const Json items = request.value("RequestItems", Json()); items.is_object())
        for (const auto& [table, keys] : items.items()) named.push_back(table);
    if (named.empty()) named.emplace_back(db::kNoTable);
    return named;
}

// Refuses `operation` unless its row lets a device take it on every table the request names,
// before anything is read or written; a device learns nothing of other tables, not even whether
// they are there.
void checkGrants(const Operation<db::DatabaseHandler>& operation, const Json& request) {
    for (const std::string& table : tablesNamed(request))
        if (!operation.deviceMayOn(table))
            throw db::coralRefusal("AccessDeniedException",
                                   "A device's credentials are not authorized to perform: dynamodb:" +
                                       std::string(operation.name) +
                                       " on resource: arn:aws:dynamodb:us-east-1:000000000000:table/" + table);
}

// The answer that carries `refusal`, in the words of `version`: the service's own refusals carry
// the version they were asked in.
DatabaseService::Answer refusalAnswer(db::Refusal refusal, db::ApiVersion version = db::ApiVersion::v2011) {
    const std::string older = "com.amazonaws.dynamodb.v20111205#";
    if (version == db::ApiVersion::v2012 && refusal.type.starts_with(older))
        refusal.type = "com.amazonaws.dynamodb.v20120810#" + refusal.type.substr(older.size());
    return {refusal.status, Json{{"__type", refusal.type}, {"message", refusal.message}}};
}

// The answer of the operation named `operation` in `version` to the request in `body`: refused
// unless the request is a JSON object, the API has the operation, its rows' grants let the device
// take it on the tables it names, the version answers it and the request has only the parameters
// it takes there.
DatabaseService::Answer answerOf(db::ApiVersion version, std::string_view operation, const std::string& body,
                                 db::Store& store) {
    try {
        JsonBody read = readJsonBody(body, "database request");
        auto& request = read.value;
        if (!request || !request->is_object())
            throw db::coralRefusal("SerializationException", "Start of structure or map found where not expected.");
        const auto* known = db::operationNamed(operation);
        if (!known) throw db::unknownOperation();
        const std::string owner = db::parametersOwner(operation, version);
        if (const auto why = refusedRepeat(read, owner)) throw db::validation(*why + ".");
        checkGrants(*known, *request);
        const auto* answered = db::operationIn(operation, version);
        if (!answered) throw db::unknownOperation();
        db::takesOnly(*request, answered->parameters, owner);
        return {200, answered->handler(store, *request)};
    } catch (const db::Refusal& refusal) {
        return refusalAnswer(refusal, version);
    } catch (const Json::exception& e) {
        return {400, Json{{"__type", "com.amazon.coral.service#SerializationException"}, {"message", e.what()}}};
    }
}

void send(Response& response, const DatabaseService::Answer& answer) {
    response.status = answer.status;
    // A refusal may quote what the request sent (its date header, its credential's region),
    // bytes that need not be UTF-8: those are written as U+FFFD.
    response.setContent(answer.body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/x-amz-json-1.0");
}

}  // namespace

bool DatabaseService::prepare(std::string* error) {
    {
        std::lock_guard lock(store_.lock());
        if (!store_.database().exec("CREATE TABLE IF NOT EXISTS database_items (table_name TEXT NOT NULL, hash TEXT NOT NULL, "
                                    "range TEXT NOT NULL, item TEXT NOT NULL, PRIMARY KEY (table_name, hash, range))")) {
            *error = "cannot prepare the database table: " + store_.database().lastErrorMessage();
            return false;
        }
        if (!kept_.load(store_.database(), error)) return false;
    }
    return tables_.prepare(error);
}

DatabaseService::Answer DatabaseService::perform(const std::string& operation, const std::string& body,
                                                const std::string& device, double registered, const std::string& address) {
    // A device's writes are held to its rate, and a new device's to the new devices' common one,
    // which they share fairly: a write is let through while the allowances last (the common one
    // judged by what the request's size says the write takes at least: a unit a kilobyte) and
    // then counted by the units it took (one, when it was refused).
    const auto* row = db::operationNamed(operation);
    const bool writes = row && row->writes;
    const bool newDevice = !device.empty() && bounds_.isNew(registered, cloudNow());
    if (writes) {
        const auto spent = rates_.spent(device, newDevice, std::max(1.0, std::floor(body.size() / 1024.0)));
        if (spent == DeviceWriteRates::Spent::device)
            return refusalAnswer(db::serviceRefusal(
                "ProvisionedThroughputExceededException",
                "This device writes more than " + decimalText(rates_.kilobytesPerSecond()) +
                    " KB a second to the database on average (vantoro-cloud --device-write-rate); try again in a moment."));
        if (spent == DeviceWriteRates::Spent::newDevices)
            return refusalAnswer(db::serviceRefusal(
                "ProvisionedThroughputExceededException",
                "The devices new here write more than " + decimalText(rates_.newDevicesKilobytesPerSecond()) +
                    " KB a second to the database together (vantoro-cloud " +
                    std::string(sharedBound(Shared::newDeviceWrites).setting) +
                    "), and this one has written its share of it, the rate divided among the new devices that write "
                    "now; try again in a moment."));
    }
    const std::int64_t reserve = newDevice ? bounds_.reserve() : 0;
    const WriteRoom room{.most = bounds_.bytes - reserve,
                         .reserve = reserve,
                         .newDevice = newDevice,
                         .deviceMost = bounds_.deviceBytes,
                         .device = device,
                         .addressMost = bounds_.addressBytes,
                         .address = address};
    db::Store store{store_.database(), store_.lock(), tables_, watch_, device, store_, room, &kept_};
    Answer answer = answerOf(db::ApiVersion::v2011, operation, body, store);
    if (writes) {
        const Json units = answer.body.is_object() ? answer.body.value("ConsumedCapacityUnits", Json()) : Json();
        rates_.spend(device, newDevice, answer.status == 200 && units.is_number() ? units.get<double>() : 1.0);
    }
    return answer;
}

DatabaseService::Answer DatabaseService::performCurrent(const std::string& operation, const std::string& body) {
    db::Store store{store_.database(), store_.lock(), tables_, nullptr, "", store_, {}, &kept_};
    return answerOf(db::ApiVersion::v2012, operation, body, store);
}

Json DatabaseService::dump() {
    Json all = Json::object();
    for (const std::string& name : tables_.names("", SIZE_MAX)) {
        std::lock_guard lock(store_.lock());
        Json items = Json::array();
        auto s = store_.database().prepare("SELECT item FROM database_items WHERE table_name = ?1 ORDER BY hash, range");
        if (s.isValid() && s.bindText(1, name))
            while (s.step() == platform::Statement::Step::Row)
                if (auto item = platform::parseJson(s.columnText(0), "stored item")) items.push_back(std::move(*item));
        all[name] = std::move(items);
    }
    return all;
}

void DatabaseService::refuse(const Request&, Response& response, int status, const std::string& why) {
    const char* name = status == 411   ? "com.amazon.coral.service#MissingContentLengthException"
                       : status == 413 ? "com.amazon.coral.service#RequestEntityTooLargeException"
                       : status == 415 ? "com.amazon.coral.service#UnsupportedMediaTypeException"
                       : status == 501 ? "com.amazon.coral.service#NotImplementedException"
                       : status >= 500 ? "com.amazonaws.dynamodb.v20111205#InternalServerError"
                                       : "com.amazon.coral.service#SerializationException";
    stampAnswer(response);
    send(response, refusalAnswer({name, why, status}));
}

void DatabaseService::handle(const Request& request, Response& response,
                             const std::function<bool(const std::string& device)>& roomForAnswers) {
    stampAnswer(response);
    if (const auto why = refusedHeaderOrBody(request, db::kAddress))
        return send(response, refusalAnswer(db::validation(*why + ".")));
    const SignatureVerdict verdict = checkSignature(request, "dynamodb", lookup_, cloudNow());
    if (!verdict.accepted()) {
        static const char* names[] = {"", "MissingAuthenticationTokenException", "IncompleteSignatureException",
                                      "UnrecognizedClientException", "ExpiredTokenException",
                                      "InvalidSignatureException", "InvalidSignatureException"};
        return send(response, refusalAnswer(db::coralRefusal(names[static_cast<int>(verdict.problem)], verdict.message)));
    }
    // A device whose answers its clients have not taken yet hold their bound asks for no more
    // until they are read: refused before any work, throttled as the service throttles (clients,
    // the game's among them, ask again after a pause).
    if (roomForAnswers && !roomForAnswers(verdict.device))
        return send(response, refusalAnswer(db::serviceRefusal(
                                  "ProvisionedThroughputExceededException",
                                  "The answers this device asked for and has not yet taken hold as many bytes as they "
                                  "may (vantoro-cloud --device-answer-bytes), or its share of its address's "
                                  "(--address-answer-bytes); ask again once they are read.")));
    // An operation's parameters are its body's members: its address takes none.
    if (!request.params.empty())
        return send(response, refusalAnswer(db::validation("The database's address takes no parameter " +
                                                           request.params.begin()->first +
                                                           " (an operation's parameters are its JSON body's members)")));
    const std::string target = request.header("X-Amz-Target");
    if (const std::string_view prefix = db::nameOf(db::ApiVersion::v2011).targetPrefix; target.starts_with(prefix))
        return send(response,
                    perform(target.substr(prefix.size()), request.body, verdict.device, verdict.deviceRegistered,
                            request.remoteAddress));
    if (const std::string_view prefix = db::nameOf(db::ApiVersion::v2012).targetPrefix; target.starts_with(prefix))
        return send(response, performCurrent(target.substr(prefix.size()), request.body));
    send(response, refusalAnswer(db::unknownOperation()));
}

}  // namespace cloud
