// QVOJSONRemoteConfig: a JSON configuration made of a "defaults" section and sections named by
// application versions. "defaults" applies first; then every section whose name matches the
// running version, in ascending version order, so later ones win:
//   "1.2"  (or "1.2.0") exactly version 1.2.0
//   "1.2+" every version from 1.2.0 up
//   "1.2-" every version up to 1.2.0
// Names are padded with ".0" to the longest name or version; the number of a component is
// its leading digits. Top-level members that are not versions read as 0.0...: they never apply
// to versions 1 and later.
#pragma once
#include <string>
#include <vector>

#include "services/remote_config/XRJSONRemoteConfig.h"

class QVOJSONRemoteConfig : public XRJSONRemoteConfig {
public:
    // The whole document: "defaults", then the matching version sections.
    void applyMapping(const platform::Json& document) override;
    // download: calls downloadRemoteFile.
    void download() { downloadRemoteFile(); }

    // completeWithZeros:nTimes: the text with ".0" appended `nTimes` times.
    static std::string completeWithZeros(const std::string& text, int nTimes);
    // The version sections of `document` that apply to `appVersion`, in the order they apply.
    static std::vector<std::string> matchingVersionSections(const platform::Json& document, const std::string& appVersion);

    // The running application's short version ("CFBundleShortVersionString").
    virtual std::string applicationVersion() const;
};
