// vantoro-cloud: the local stand-in for the maker's servers that the game talks to.
//
//   vantoro-cloud [--port P] [--data-dir D] [--token-lifetime S] [--read-timeout S] [--answer-time S]
//                 [--no-push-relay] [--connections N] [--analytics-bytes B] [--analytics-app-bytes B] [--queue-bytes B]
//                 [--parked-pushes N] [--registrations-per-minute N] [--registrations-per-address N]
//                 [--address-messages N] [--address-receives N]
//                 [--database-bytes B] [--database-reserve B] [--device-bytes B] [--address-bytes B]
//                 [--device-write-rate KB] [--new-devices-write-rate KB] [--new-device-seconds S]
//                 [--least-rate B] [--least-rate-grace S]
//                 [--device-long-polls N] [--address-long-polls N]
//                 [--device-answer-bytes B] [--address-answer-bytes B] [--threads N] [--aside-threads N]
//                                                  serve on 127.0.0.1:P (default 8080)
//   vantoro-cloud put-file PATH FILE [--data-dir D]
//                                                  replace the document at PATH with FILE
//   vantoro-cloud tables [--data-dir D]            print the database's items as JSON
//   vantoro-cloud queue NAME [--data-dir D]        print a queue's messages as JSON
//   vantoro-cloud pushes [--data-dir D]            print the pushes kept for games as JSON
//   vantoro-cloud push --token T --promo FILE [--data-dir D]
//                                                  a promotional push for the game of token T
//   vantoro-cloud analytics [--since T] [--service | --kept] [--data-dir D]
//                                                  print the analytics kept, as JSON lines
//   vantoro-cloud analytics-answer STATUS... [--data-dir D]
//                                                  answer the next analytics uploads so
//   vantoro-cloud social list|add-user|befriend ... [--data-dir D]
//                                                  the social service's users
//   vantoro-cloud ads [--data-dir D]               print the ads served and their reports
//   vantoro-cloud ads-provider NAME [--fill-rate R] [--answer-delay S] [--data-dir D]
//                                                  change an ad provider's settings
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cloud_server.h"
#include "platform/core/standard_streams.h"
#include "store/cloud_store.h"
#include "database/database_bounds.h"
#include "social/social_service.h"

namespace {

// One text serves both --help, on stdout, and each usage error, on stderr. The defaults in it are
// plain words that nothing ties to the fields of ServerOptions, so a default or limit that changes
// has to be changed here as well.
constexpr const char* kUsage =
    "usage: vantoro-cloud [--port P] [--data-dir D] [--token-lifetime SECONDS] [--read-timeout SECONDS]\n"
    "                     [--answer-time SECONDS] [--no-push-relay] [--connections N]\n"
    "                     [--registrations-per-minute N] [--registrations-per-address N]\n"
    "                     [--social-token-lifetime SECONDS]\n"
    "                     [--analytics-bytes BYTES] [--analytics-app-bytes BYTES]\n"
    "                     [--queue-bytes BYTES] [--parked-pushes N] [--address-messages N] [--address-receives N]\n"
    "                     [--database-bytes BYTES] [--database-reserve BYTES] [--device-bytes BYTES]\n"
    "                     [--address-bytes BYTES]\n"
    "                     [--device-write-rate KB] [--new-devices-write-rate KB] [--new-device-seconds S]\n"
    "                     [--least-rate BYTES] [--least-rate-grace SECONDS]\n"
    "                     [--device-long-polls N] [--address-long-polls N]\n"
    "                     [--device-answer-bytes BYTES] [--address-answer-bytes BYTES]\n"
    "                     [--threads N] [--aside-threads N]\n"
    "       vantoro-cloud put-file PATH FILE [--data-dir D]\n"
    "       vantoro-cloud tables [--data-dir D]\n"
    "       vantoro-cloud queue NAME [--data-dir D]\n"
    "       vantoro-cloud pushes [--data-dir D]\n"
    "       vantoro-cloud push --token T --promo FILE [--data-dir D]\n"
    "       vantoro-cloud analytics [--since T] [--service | --kept] [--data-dir D]\n"
    "       vantoro-cloud analytics-answer STATUS... [--data-dir D]\n"
    "       vantoro-cloud social list [--data-dir D]\n"
    "       vantoro-cloud social add-user NAME... [--id ID] [--game] [--data-dir D]\n"
    "       vantoro-cloud social befriend ID ID... [--data-dir D]\n"
    "       vantoro-cloud ads [--data-dir D]\n"
    "       vantoro-cloud ads-provider NAME [--fill-rate R] [--answer-delay S] [--data-dir D]\n"
    "\n"
    "Serves on 127.0.0.1 the game's remote documents (/vantoro/config.json, /vantoro/ab.json,\n"
    "/vantoro/icone114.png), the analytics sink, the token-vending server (/registerdevice,\n"
    "/gettoken), the cloud database (POST /), the message queues (/000000000000/NAME), the\n"
    "short links of game links (POST / of {\"url\": ...}, GET /s/CODE) and the push relay\n"
    "(GET /push/v1/wait, signed with the device's credentials), which takes push requests off\n"
    "their queue and keeps them for the games of the players' device tokens until each game has\n"
    "taken them; --no-push-relay leaves the push queue alone.\n"
    "--port 0 picks a free port; a port another program listens on ends it with status 1. The\n"
    "data folder (default $XDG_DATA_HOME/vantoro-cloud, made 0700) keeps the state in\n"
    "cloud.sqlite. Credentials run for --token-lifetime seconds (12 hours by default); a device\n"
    "holds at most 3, and at most --registrations-per-minute new devices register a minute (100),\n"
    "at most --registrations-per-address of them from one client address (50). A\n"
    "request's head and body must arrive within --read-timeout seconds (10 by default) where its\n"
    "address sets no time of its own, and an answer must be taken within --answer-time seconds (30).\n"
    "It holds at most --connections connections at once (4000,\n"
    "and no more than its descriptors allow); past them, the one that has waited longest for a\n"
    "request (or throws away a refused body) makes room for a new one, reset, or, when none waits,\n"
    "the slowest: the one longest on a request's head it has not finished or furthest behind the\n"
    "least rate on a body or answer; then the oldest long poll or delayed answer, then the one busy\n"
    "longest on an answer its client takes or on a request waiting for the threads aside. A\n"
    "request's body, and an answer as its client takes it, must move --least-rate bytes a second\n"
    "(1024; 0: no least rate): one more than --least-rate-grace seconds behind it, or that moves\n"
    "nothing for that long (5), is closed (an answer counts as moving as its client takes it, and\n"
    "no further request of its connection is read before it has taken it whole). At most\n"
    "--device-long-polls long polls (push waits and queue receives that wait) of one device (1:\n"
    "the game holds one) and --address-long-polls of one client address (64; delayed answers, such\n"
    "as an ad network's --answer-delay, count there too) are held at once; more are refused at\n"
    "once, and at the connection cap the oldest poll, answered as if its time were up, makes room\n"
    "after idle and slow connections. A device's database requests are refused while the answers\n"
    "its clients have not yet taken hold --device-answer-bytes (16 MiB). An address's\n"
    "--address-long-polls and --address-answer-bytes (64 MiB) are shared fairly by its devices\n"
    "(those no device signed sharing one part): past them, a device under its share is served.\n"
    "Request handlers run on --threads threads (16), heavy social queries on --aside-threads more\n"
    "(4); a request waiting for one takes its turn round-robin by client address, then by device.\n"
    "What it keeps is bounded: the analytics sink keeps at most --analytics-bytes in all (64 MiB)\n"
    "and --analytics-app-bytes for one application (32 MiB), dropping the oldest first; a message\n"
    "queue holds at most --queue-bytes (16 MiB) and keeps a message 4 days; on the random-opponent\n"
    "exchange the devices of one client address keep at most --address-messages of their messages\n"
    "waiting (2400) and receive at most --address-receives messages a day (1250); the push relay\n"
    "keeps at most --parked-pushes pushes for players without a device (10000).\n"
    "The database keeps at most --database-bytes of items (256 MiB; its items' texts and 64 bytes\n"
    "an item), and refuses a write past that until items are deleted; a device's items keep at\n"
    "most --device-bytes of it (16 MiB; 0: no bound), and the items written from one client\n"
    "address at most --address-bytes (32 MiB; 0: no bound). A device is new for --new-device-seconds\n"
    "after it registered (86400): new devices fill the database only up to --database-reserve\n"
    "short of its bound (an eighth of it), the rest being kept for the devices that were already\n"
    "playing. A device writes to it at most --device-write-rate KB a second on average (256), and\n"
    "all new devices together --new-devices-write-rate (256; 32 seconds' worth of each at once;\n"
    "0: no bound), their writes throttled past that.\n"
    "put-file replaces a document, also while the server runs. tables and queue print\n"
    "what the database and a queue hold, as JSON; pushes what the relay keeps (these, analytics,\n"
    "social list and ads read an existing store only). push keeps a\n"
    "promotional push for the game of device token T: FILE is a JSON object (\"url\", \"sp\", \"ti\",\n"
    "\"msg\", \"bl\", \"br\"), sent as its user information with \"dt\" = \"promo\".\n"
    "analytics prints the analytics records kept (with --service, the analytics service's\n"
    "events), received at or after T (seconds since 1970), one JSON object a line; with --kept,\n"
    "how many bytes, uploads, records, events and attributions each application keeps and what\n"
    "was dropped to keep within the bounds, as one JSON object.\n"
    "analytics-answer makes the next analytics uploads get these HTTP statuses, one each.\n"
    "It is also a small social network for the game (/graph, /dialog): social list prints its\n"
    "users, friendships, requests and posts as JSON, social add-user adds users (--game: who\n"
    "play the game), social befriend makes the first user a friend of the others. Its access\n"
    "tokens run for --social-token-lifetime seconds (60 days by default).\n"
    "The ad service (/ads/v1/) serves house ads for the ad networks' provider names; ads prints\n"
    "its settings and every ad request with its reports as JSON; ads-provider sets a provider's\n"
    "fill rate (0 to 1, default 1) and the seconds it waits before answering (default 0).\n";

// Callers return its result straight out of run, so a bad command line ends with status 2, apart
// from the status 1 that the usage text gives for a port in use. The message goes in as an
// argument of the format, never as the format itself, because it can hold text typed by the user,
// percent signs included.
int usageError(const std::string& message) {
    std::fprintf(stderr, "vantoro-cloud: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

// `value` whole as a number, or nothing.
std::optional<double> numberIn(const std::string& value) {
    double number = 0;
    // from_chars skips no leading spaces and stops at the first character it cannot use, so the
    // end has to be compared too: "12x" reads as 12 with the end at "x", and is refused. Empty
    // text and numbers out of range set the error. It does read "inf" and "nan", so callers need
    // range checks that those fail.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return number;
}

// Declared ahead because main stands between the two blocks of the unnamed namespace; both blocks
// are one namespace within this file, so the definition below is this same function.
int run(int argc, char** argv);

}  // namespace

// What an inspection command printed and could not write (a full disk, a closed output) fails
// it, as a file of the store that took a closed output's number would have hidden it.
int main(int argc, char** argv) {
    // Has to come before run, which is what opens the store and its files.
    platform::reserveStandardStreams();
    // run finishes before statusAfterOutput is called, so by then the command has printed what it
    // had to print, and its status is handed over as the argument.
    return platform::statusAfterOutput(run(argc, argv), "vantoro-cloud");
}

namespace {

// Reads the whole command line in one pass, then picks the command by the first word that is no
// option. Options may stand before or after the command ("tables --data-dir D" equals "--data-dir
// D tables"), and of an option given twice the last value holds. A bad option returns at once,
// before a command has touched the store. An option the chosen command has no use for is still
// checked, then left unused.
int run(int argc, char** argv) {
    // The command's name first, then its arguments; it stays empty when the server is to run.
    std::vector<std::string> words;
    // Without --since the bound stays at 0, which is 1970 itself.
    std::int64_t since = 0;
    bool serviceEvents = false, keptOnly = false;
    // Empty means the option was not given, which 0 could not express: a fill rate of 0 is a
    // setting of its own.
    std::optional<double> fillRate, answerDelay;
    // Optional so that push can tell a missing option from one given with empty text.
    std::optional<std::string> pushToken, promoFile;
    cloud::ServerOptions options;
    // Set before the loop, so that --data-dir replaces it.
    options.dataDir = cloud::defaultDataDir();
    // Starts at 1 to pass over the program's name. A branch whose option takes a value moves i on
    // itself, so that value is not looked at again as an option, even when it begins with "--".
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Acts as soon as it is reached: "--help --port x" prints the usage and returns 0, while
        // "--port x --help" fails on the port first. It stands before the branch for social, so it
        // works after that command too.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--service" || arg == "--kept") {
            (arg == "--service" ? serviceEvents : keptOnly) = true;
            continue;
        }
        if (arg == "--no-push-relay") {
            options.pushRelay = false;
            continue;
        }
        if (arg == "--since") {
            // argv[argc] is a null pointer, so an option standing last has to be refused before
            // ++i steps onto it and a string is built from it. The same check opens each branch
            // below that takes a value.
            if (i + 1 >= argc) return usageError("--since needs a value");
            const std::string value = argv[++i];
            // Whole seconds only: "1.5" stops at the point and is refused. A minus sign is read,
            // so times before 1970 pass.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), since);
            if (error != std::errc() || end != value.data() + value.size()) return usageError("--since: seconds since 1970");
            continue;
        }
        if (arg == "--token" || arg == "--promo") {
            // The parser does not know yet which command runs, so it only stores these two; push
            // checks further down that both are there.
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            (arg == "--token" ? pushToken : promoFile) = argv[++i];
            continue;
        }
        if (arg == "--fill-rate" || arg == "--answer-delay") {
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            const std::string value = argv[++i];
            double number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            // Only the form of the number is settled here. Its range is not, so
            // configureAdProvider receives the value as typed.
            if (error != std::errc() || end != value.data() + value.size()) return usageError(arg + ": a number");
            (arg == "--fill-rate" ? fillRate : answerDelay) = number;
            continue;
        }
        // The social commands take options of their own.
        if (!words.empty() && words[0] == "social" && arg != "--data-dir") {
            // Once social has been read, its options are kept unchecked as words for
            // socialCommand: "social add-user NAME --id 7" gives five words. The command must come
            // before them, since "--game social" ends as an unknown option. Options tested above
            // this branch, such as --since or --token, do not reach it, so an option of a social
            // command cannot share their names.
            words.push_back(arg);
            continue;
        }
        // Counts and sizes that must be at least 1; unlike --device-bytes, 0 does not stand for
        // "no bound" here. They are read as integers, so "1e6" is refused: reading stops at the
        // "e".
        if (arg == "--connections" || arg == "--analytics-bytes" || arg == "--analytics-app-bytes" ||
            arg == "--queue-bytes" || arg == "--parked-pushes" || arg == "--registrations-per-minute" ||
            arg == "--registrations-per-address") {
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            const std::string value = argv[++i];
            std::int64_t number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            // The upper limit is 2 to the 40th, 1099511627776. Text that is no number, a number
            // with something after it and one out of range all get the same message.
            if (error != std::errc() || end != value.data() + value.size() || number < 1 || number > (1LL << 40))
                return usageError(arg + ": a whole number above 0");
            // arg stays the same through this row of tests, so just one of them stores the number.
            if (arg == "--connections") options.connections = static_cast<std::size_t>(number);
            if (arg == "--analytics-bytes") options.analytics.bytes = number;
            if (arg == "--analytics-app-bytes") options.analytics.bytesPerApplication = number;
            if (arg == "--queue-bytes") options.queueBytes = number;
            // The number may be as large as 2 to the 40th, which an int of 32 bits cannot hold, so
            // it is cut to 1073741824 before the cast: 2000000000 is kept as 1073741824. The type
            // is spelled out for std::min because its two arguments differ in type. The two
            // registration limits below are cut the same way.
            if (arg == "--parked-pushes") options.parkedPushes = static_cast<int>(std::min<std::int64_t>(number, 1 << 30));
            if (arg == "--registrations-per-minute")
                options.registrationsPerMinute = static_cast<int>(std::min<std::int64_t>(number, 1 << 30));
            if (arg == "--registrations-per-address")
                options.registrationsPerAddress = static_cast<int>(std::min<std::int64_t>(number, 1 << 30));
            continue;
        }
        // Kept apart from the counts above because 0 is a valid value for these two.
        if (arg == "--address-messages" || arg == "--address-receives") {
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            const std::string value = argv[++i];
            std::int64_t number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            if (error != std::errc() || end != value.data() + value.size() || number < 0)
                return usageError(arg + ": a whole number, 0 or more");
            // No upper limit is reported to the user here; a larger count is quietly cut,
            // 5000000000 to 1073741824, so that it fits an int.
            const int count = static_cast<int>(std::min<std::int64_t>(number, 1 << 30));
            (arg == "--address-messages" ? options.exchangeByAddress.waitingMessages
                                         : options.exchangeByAddress.receivedPerDay) = count;
            continue;
        }
        if (arg == "--device-long-polls" || arg == "--address-long-polls" || arg == "--device-answer-bytes" ||
            arg == "--address-answer-bytes" || arg == "--threads" || arg == "--aside-threads") {
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            const std::string value = argv[++i];
            // Being unsigned matters: from_chars then takes no minus sign, so "-1" is an error and
            // does not wrap round to a huge count.
            std::size_t number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            if (error != std::errc() || end != value.data() + value.size() || number < 1 || number > (1ULL << 40))
                return usageError(arg + ": a whole number above 0");
            if (arg == "--device-long-polls") options.deviceLongPolls = number;
            if (arg == "--address-long-polls") options.addressLongPolls = number;
            if (arg == "--device-answer-bytes") options.deviceAnswerBytes = number;
            if (arg == "--address-answer-bytes") options.addressAnswerBytes = number;
            // A second, tighter limit for the two thread counts: 300 passes the check above and is
            // refused here, before it is stored.
            if ((arg == "--threads" || arg == "--aside-threads") && number > 256)
                return usageError(arg + ": at most 256");
            if (arg == "--threads") options.threads = number;
            if (arg == "--aside-threads") options.asideThreads = number;
            continue;
        }
        if (arg == "--least-rate" || arg == "--least-rate-grace") {
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            const bool rate = arg == "--least-rate";
            // Text that is no number becomes -1, which fails the test below for either option, so
            // a single message covers bad text and bad range.
            const double number = numberIn(argv[++i]).value_or(-1);
            // The rate may be 0, which turns the least rate off, while the grace must be above 0.
            // The test is written as "not at least" because each comparison with a nan is false:
            // put this way round, a nan is refused, where "number < 0" would let it through.
            // Infinity fails the upper limit.
            if (!(rate ? number >= 0 : number > 0) || number > (rate ? 1e12 : 3600))
                return usageError(arg + (rate ? ": bytes a second, 0 or more" : ": a number of seconds, above 0 and at most 3600"));
            (rate ? options.leastRate : options.graceSeconds) = number;
            continue;
        }
        if (arg == "--database-bytes" || arg == "--device-bytes" || arg == "--database-reserve" ||
            arg == "--address-bytes" || arg == "--device-write-rate" || arg == "--new-devices-write-rate" ||
            arg == "--new-device-seconds") {
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            // Read as a double because the group mixes sizes with rates that may have a fraction.
            // So sizes may be written with an exponent here: "--database-bytes 1e6" gives 1000000.
            const double number = numberIn(argv[++i]).value_or(-1);
            const bool bytes = arg == "--database-bytes" || arg == "--device-bytes" || arg == "--database-reserve" ||
                               arg == "--address-bytes";
            // Only the database's own size must be above 0; the rest of the group accepts 0.
            const double least = arg == "--database-bytes" ? 1 : 0;
            // The top, 2 to the 50th, lies below 2 to the 53rd, up to which a double holds each
            // whole number exactly, so the casts to integers below lose nothing. Sizes must be
            // whole: 1.5 is refused for --device-bytes and accepted for --device-write-rate. As
            // above, the negated comparison also refuses a nan.
            if (!(number >= least) || number > double(1LL << 50) || (bytes && number != std::floor(number)))
                return usageError(arg + (bytes ? least > 0 ? ": a whole number above 0" : ": a whole number, 0 or more"
                                         : arg == "--new-device-seconds" ? ": seconds, 0 or more"
                                                                         : ": kilobytes a second, 0 or more"));
            // A reference, so that the values land in the options handed to runServer.
            cloud::DatabaseBounds& d = options.database;
            if (arg == "--database-bytes") d.bytes = static_cast<std::int64_t>(number);
            if (arg == "--device-bytes") d.deviceBytes = static_cast<std::int64_t>(number);
            if (arg == "--address-bytes") d.addressBytes = static_cast<std::int64_t>(number);
            // Cannot be compared with --database-bytes yet, as that option may still follow; the
            // check comes after the loop.
            if (arg == "--database-reserve") d.reserveBytes = static_cast<std::int64_t>(number);
            if (arg == "--device-write-rate") d.deviceKilobytesPerSecond = number;
            if (arg == "--new-devices-write-rate") d.newDevicesKilobytesPerSecond = number;
            if (arg == "--new-device-seconds") d.newDeviceSeconds = number;
            continue;
        }
        if (arg == "--port" || arg == "--data-dir" || arg == "--token-lifetime" || arg == "--social-token-lifetime" ||
            arg == "--read-timeout" || arg == "--answer-time") {
            if (i + 1 >= argc) return usageError(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--data-dir") {
                // Taken as typed; whether the folder exists or can be used is not looked at here.
                options.dataDir = value;
                continue;
            }
            if (arg == "--token-lifetime" || arg == "--social-token-lifetime") {
                int seconds = -1;
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
                // 0 is accepted for both lifetimes. Reading into an int makes a number too large
                // for one an error of from_chars, so nothing has to be cut.
                if (error != std::errc() || end != value.data() + value.size() || seconds < 0)
                    return usageError(arg + ": a number of seconds");
                (arg == "--token-lifetime" ? options.tokenLifetimeSeconds : options.socialTokenLifetimeSeconds) = seconds;
                continue;
            }
            if (arg == "--read-timeout" || arg == "--answer-time") {
                double seconds = 0;
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
                // Fractions such as 0.5 pass. Written as "not above 0" so that a nan is refused as
                // well; infinity is caught by the limit of an hour.
                if (error != std::errc() || end != value.data() + value.size() || !(seconds > 0) || seconds > 3600)
                    return usageError(arg + ": a number of seconds, above 0 and at most 3600");
                (arg == "--read-timeout" ? options.readSeconds : options.answerSeconds) = seconds;
                continue;
            }
            int port = -1;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
            // 0 has to pass, as it asks for a free port; 65535 is the highest port number there
            // is.
            if (error != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535)
                return usageError("--port: a number from 0 to 65535");
            options.port = port;
            continue;
        }
        // Known options have left the loop's body by now, so what still begins with two dashes is
        // a mistake. A single dash is not caught: "-x" becomes a word, and standing first it ends
        // as an unknown command.
        if (arg.starts_with("--")) return usageError("unknown option " + arg);
        words.push_back(arg);
    }
    // Done after the loop because the two options may come in either order. A reserve given alone
    // is held against the default size. One equal to the size is refused too, since it would leave
    // new devices no room at all: with 1000 bytes, 999 is the largest reserve.
    if (options.database.reserveBytes && *options.database.reserveBytes >= options.database.bytes)
        return usageError("--database-reserve: less than --database-bytes");
    // Options alone, or nothing at all, start the server, and what runServer returns becomes the
    // exit status.
    if (words.empty()) return cloud::runServer(options);
    if (words[0] == "put-file") {
        // The counts include the command's own name, so 3 means the name, PATH and FILE.
        if (words.size() != 3) return usageError("put-file needs PATH and FILE");
        return cloud::putFile(options.dataDir, words[1], words[2]);
    }
    if (words[0] == "tables") {
        // Surplus words are refused rather than ignored, so "tables NAME" does not look as if it
        // had printed one table.
        if (words.size() != 1) return usageError("tables takes no words");
        return cloud::printTables(options.dataDir);
    }
    if (words[0] == "queue") {
        if (words.size() != 2) return usageError("queue needs NAME");
        return cloud::printQueue(options.dataDir, words[1]);
    }
    if (words[0] == "pushes") {
        if (words.size() != 1) return usageError("pushes takes no words");
        return cloud::printPushes(options.dataDir);
    }
    if (words[0] == "push") {
        // The token and the file come as options, so the command's name is the only word; here is
        // where a missing one of them shows.
        if (words.size() != 1 || !pushToken || !promoFile) return usageError("push needs --token T and --promo FILE");
        return cloud::sendPromotion(options.dataDir, *pushToken, *promoFile);
    }
    if (words[0] == "analytics") {
        if (words.size() != 1) return usageError("analytics takes no words");
        return cloud::printAnalytics(options.dataDir, since, serviceEvents, keptOnly);
    }
    // Passes on the words after "social": "social befriend 1 2" becomes "befriend", "1", "2". A
    // bare "social" passes an empty list, and socialCommand has to deal with it.
    if (words[0] == "social") return cloud::socialCommand(options.dataDir, {words.begin() + 1, words.end()});
    if (words[0] == "analytics-answer") {
        std::vector<int> statuses;
        // Starts after the command's name and keeps the order typed, which is the order the
        // uploads are to be answered in.
        for (size_t w = 1; w < words.size(); ++w) {
            int status = 0;
            const std::string& value = words[w];
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), status);
            // Each status is checked before the store is touched: "200 abc" fails as a whole and
            // does not leave the 200 behind.
            if (error != std::errc() || end != value.data() + value.size() || status < 100 || status > 599)
                return usageError("analytics-answer: HTTP statuses from 100 to 599");
            statuses.push_back(status);
        }
        if (statuses.empty()) return usageError("analytics-answer needs at least one STATUS");
        return cloud::scriptAnalyticsAnswers(options.dataDir, statuses);
    }
    if (words[0] == "ads") {
        if (words.size() != 1) return usageError("ads takes no words");
        return cloud::printAds(options.dataDir);
    }
    if (words[0] == "ads-provider") {
        if (words.size() != 2) return usageError("ads-provider needs NAME");
        // Either setting may be empty here, when its option was not given.
        return cloud::configureAdProvider(options.dataDir, words[1], fillRate, answerDelay);
    }
    // Reached when the first word matches no command, so a misspelt name such as "table" gets the
    // usage and status 2 and does not start the server.
    return usageError("unknown command " + words[0]);
}

}  // namespace
