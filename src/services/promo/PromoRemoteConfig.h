// PromoRemoteConfig: the promo network's campaign document (JSON, {"campaigns": [...]}) as a
// remote configuration: kept in the user defaults under "is.qvo.CrossPromo.config", fetched
// again at most once a day, from the promo controller's configURL.
// One shared instance. Main thread.
#pragma once
#include "platform/data/json.h"
#include "services/remote_config/XRJSONRemoteConfig.h"

class PromoRemoteConfig : public XRJSONRemoteConfig {
public:
    static PromoRemoteConfig& sharedInstance();
    // Tests: the next use makes a new instance.
    static void resetForTests();

    platform::Json campaignArray;  // the document's "campaigns"; an empty list by default

    void setupMapping() override;
    std::string remoteFileLocation() const override;
    double redownloadRate() const override { return 86400; }
    double timeoutInterval() const override { return 10; }
    std::string defaultsKeyStoredValues() const override { return "is.qvo.CrossPromo.config"; }
    std::string defaultsKeyLastDownload() const override { return "is.qvo.CrossPromo.lastDownload"; }

private:
    PromoRemoteConfig() { init(); }
};
