/*
 * Picks between two sets of links held by the remote configuration, with one version test deciding
 * for both kinds of link.
 */
#include "services/remote_config/LinksManager.h"

#include "base/Utils.h"
#include "services/remote_config/RemoteConfig.h"

bool LinksManager::shouldDisplayRatingForPreiOS7() {
    const RemoteConfig& config = RemoteConfig::sharedInstance();
    const std::string version = Utils::getSystemVersion();
    if (Utils::isUsingSystemPreiOS7() && !config.isIniOS7WhiteList(version)) return true;
    // Also reached by an older version on the newer-links list, so a version on both lists still
    // gets the older links.
    return config.isInPreiOS7WhiteList(version);
}

std::string LinksManager::getRatingLink() {
    const RemoteConfig& config = RemoteConfig::sharedInstance();
    return shouldDisplayRatingForPreiOS7() ? config.linkForRatingPreiOS7 : config.linkForRating;
}

std::string LinksManager::getPaidVersionLink() {
    const RemoteConfig& config = RemoteConfig::sharedInstance();
    return shouldDisplayRatingForPreiOS7() ? config.linkForPaidVersionPreiOS7 : config.linkForPaidVersion;
}
