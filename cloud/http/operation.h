// A service's operations, one row each, in a row of one type for every service: all the service
// knows of an operation, and the one place to add one. A row names the operation as the service
// and its refusals call it (an action, "GET me", a route), says how it is asked (its method, its
// route), what a request to it may carry (the parameters it takes, of its query and form or the
// members of its JSON body, the headers it reads, which of its parameters are whole numbers, what
// its body holds; operation_parameters.h refuses anything else, naming it), what answers it (the
// handler, of the service's own kind), whether it writes, what a device's credentials may take it
// on and the bounds of its route. A service sets what it reads and leaves the rest empty.
#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "http_server.h"

namespace cloud {

// The parameters of one operation (unused places empty).
using ParameterNames = std::array<std::string_view, 12>;
// The headers an operation reads (unused places empty).
using HeaderNames = std::array<std::string_view, 4>;
// The tables or queues a device's credentials may take an operation on (unused places empty).
using DevicePlaces = std::array<std::string_view, 2>;

// What an operation takes in a request's body (a GET's carries none).
enum class Body {
    form,   // its parameters, as a form (application/x-www-form-urlencoded), beside its query's
    json,   // its parameters, as the members of a JSON object (its address then takes none)
    whole,  // what it keeps, as it comes (an upload's records; its address takes no parameter)
};

// The handler of a row that only tells what an operation takes (a service's list of its
// operations, an address every operation is read through) or of an operation that is known but
// not answered.
struct NoHandler {};

template <typename Handler = NoHandler>
struct Operation {
    std::string_view name;
    // The methods it is asked by, "GET", "POST", "DELETE", or several: "GET POST".
    std::string_view method = {};
    // Its route: a pattern the whole path matches ("/ads/v1/creatives/([A-Za-z0-9._-]+)"), or the
    // path after the service's own ("me/apprequests"; ID and RID stand for a user's and a
    // request's id).
    std::string_view path = {};
    // The version of the service's API it is of, where a service answers several (the database's
    // "2011-12-05" and "2012-08-10"; an operation of both has a row in each).
    std::string_view version = {};
    ParameterNames parameters = {};
    Body body = Body::form;
    // The one parameter it takes once for each value of a list (a form's checkboxes of one name).
    std::string_view repeats = {};
    // The headers it reads (besides the Content-Type and Content-Encoding of a body, which every
    // body is read by).
    HeaderNames headers = {};
    // Those of its parameters that are whole numbers (in digits alone).
    ParameterNames numbers = {};
    // The parameter that a body of type text/plain stands for (a query too long for the address).
    std::string_view textBody = {};
    // What answers it; none: the service knows the operation and answers it nowhere.
    Handler handler = {};
    // Whether it writes: a device's writes are held to its write rate.
    bool writes = false;
    // The tables or queues a device's credentials may take it on (none: no device may take it).
    DevicePlaces deviceMay = {};
    // The bounds of its route: of its body, its threads.
    RouteLimits limits = {};
    // Whether its answer may come later (an ad's delay), holding no thread meanwhile.
    bool waits = false;
    // The media type of every answer it gives, refusals too, where it is not the service's own.
    std::string_view answerType = {};

    // Whether it is asked by `asked` ("GET").
    bool askedBy(std::string_view asked) const {
        for (std::string_view rest = method; !rest.empty();) {
            const std::size_t space = rest.find(' ');
            if (rest.substr(0, space) == asked) return true;
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
        return false;
    }
    // Whether a device may take it on the table or queue `place`.
    bool deviceMayOn(std::string_view place) const {
        for (std::string_view granted : deviceMay)
            if (!place.empty() && granted == place) return true;
        return false;
    }
    // The row without its handler: what the operation takes and where.
    Operation<> described() const {
        return {.name = name, .method = method, .path = path, .version = version, .parameters = parameters,
                .body = body, .repeats = repeats, .headers = headers, .numbers = numbers, .textBody = textBody,
                .writes = writes, .deviceMay = deviceMay, .limits = limits, .waits = waits, .answerType = answerType};
    }
};

// The row of `table` named `name`; nothing when none is.
template <typename Row, std::size_t N>
const Row* rowNamed(const Row (&table)[N], std::string_view name) {
    for (const Row& row : table)
        if (row.name == name) return &row;
    return nullptr;
}

// Every row of `table` without its handler, in the table's order.
template <typename Handler, std::size_t N>
std::vector<Operation<>> described(const Operation<Handler> (&table)[N]) {
    std::vector<Operation<>> rows;
    for (const Operation<Handler>& row : table) rows.push_back(row.described());
    return rows;
}

}  // namespace cloud
