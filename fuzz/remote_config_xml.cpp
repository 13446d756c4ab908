// A remote configuration document in XML, read into a section and applied to a few mapped
// settings of each kind.
#include "fuzz_support.h"
#include "services/remote_config/XRXMLRemoteConfig.h"

namespace {

class XmlConfig : public XRXMLRemoteConfig {
public:
    XmlConfig() { init(); }
    int count = 0;
    double interval = 0.0;
    bool enabled = false;
    std::string link;
    void setupMapping() override {
        mapRemoteKeyPath("count", "count", &count, 3);
        mapRemoteKeyPath("timing.interval", "interval", &interval, 1.5);
        mapRemoteKeyPath("enabled", "enabled", &enabled, true);
        mapRemoteKeyPath("link", "link", &link, std::string("http://127.0.0.1/"));
    }
    std::string defaultsKeyStoredValues() const override { return "fuzz.xml.config"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static XmlConfig* config = new XmlConfig;
    auto section = config->parseDownloadedData(std::string(fuzz::text(data, size)));
    if (section) config->applyMapping(*section);
    return 0;
}
