// A link opener for tests: a script in a temporary folder, installed as the settings'
// "urlOpener", that writes each link it is given to a file, one a line, in place of a browser,
// and ends with `exitStatus` (0: it handed the link on; else it could not).
//
//   testsupport::LinkOpener opener;
//   ... the game opens a link ...
//   ASSERT_TRUE(opener.waitForLinks(1));
//   EXPECT_EQ(opener.links()[0], "https://...");
#pragma once
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/device/settings.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace testsupport {

class LinkOpener {
public:
    explicit LinkOpener(int exitStatus = 0) : previous_(platform::Settings::shared().string("urlOpener")) {
        writeFile(dir_ / "opener", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (dir_ / "opened.txt").string() + "\"\nexit " +
                                       std::to_string(exitStatus) + "\n");
        chmod((dir_ / "opener").c_str(), 0755);
        platform::Settings::shared().setString("urlOpener", (dir_ / "opener").string());
    }
    ~LinkOpener() { platform::Settings::shared().setString("urlOpener", previous_); }
    LinkOpener(const LinkOpener&) = delete;
    LinkOpener& operator=(const LinkOpener&) = delete;

    // The links opened so far, in order.
    std::vector<std::string> links() const {
        std::vector<std::string> lines;
        std::istringstream text(std::filesystem::exists(dir_ / "opened.txt") ? readFile(dir_ / "opened.txt") : "");
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    // Waits for `n` links, running the main run loop meanwhile: the opener runs as a process of
    // its own, which the game may start only once an answer has come on that loop (a pasted web
    // link is followed over HTTP before it goes to the browser).
    bool waitForLinks(size_t n) const {
        return pumpMainLoopUntil([&] { return links().size() >= n; });
    }

private:
    TempDir dir_;
    std::string previous_;
};

}  // namespace testsupport
