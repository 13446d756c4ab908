// A game process for the crash test: opens the analytics client on a profile, records events,
// says "uploading" and starts an upload, then waits to be killed.
//   analytics_child PROFILE DOMAIN COUNT
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/device/settings.h"
#include "platform/storage/profile.h"
#include "services/analytics/ZulAnalytics.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    platform::Profile::setShared(argv[1]);
    platform::Profile::shared().ensureFolders();
    platform::Settings::shared().setString("analyticsServerDomain", argv[2]);
    ZulAnalytics& client = ZulAnalytics::shared();
    client.setIsInstallUser(true);
    client.startSession("com-kivora-vantoro");
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) client.tagEvent("kill " + std::to_string(i));
    client.workQueue().drain();
    client.closeSession();
    client.workQueue().drain();
    std::printf("uploading\n");
    std::fflush(stdout);
    client.upload();
    for (;;) pause();
}
