/*
 * Shows one campaign as a pop-up and keeps campaign images on disk. The pop-up's show needs the
 * campaign that setupCampaign stores, and both buttons post their own notification before ending
 * in closePopUp. For an image, requestImageForCampaign puts the campaign in campaignArray, then
 * either reads a fresh file or starts a connection whose connectionDidFinish stores the bytes.
 * Both ways meet in loadAndSetImage and setImage, which hand over the picture and take the
 * campaign off the list. The two halves share campaignArray, since closePopUp also removes its
 * first entry.
 */
#include "services/promo/ZulPromoViewController.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/notification_center.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/image.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/profile.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/window.h"
#include "services/promo/Campaign.h"
#include "services/promo/ZulPromoController.h"
#include "services/promo/promo_links.h"

namespace {

// One day in seconds; a difference of exactly this much still counts as fresh.
constexpr double kCacheSeconds = 86400;

// Sets a file's modification date to `reference` (reference seconds). False on failure.
bool setFileDate(const std::filesystem::path& file, double reference) {
    const double unix = reference + platform::kReferenceDateUnixSeconds;
    timespec times[2];
    // Floor, not truncation, keeps the nanoseconds from going negative for times before 1970:
    // 12.25 gives 12 s and 250000000 ns, -0.25 gives -1 s and 750000000 ns. The access time is set
    // to the same moment.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(std::floor(unix));
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((unix - std::floor(unix)) * 1e9);
    return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

// The campaign id of an image address: the third path component from the end
// (".../mkt/<id>/<device kind>/<image>").
std::string campaignIdOf(const std::string& url) {
    std::string path = url;
    if (const size_t query = path.find_first_of("?#"); query != std::string::npos) path.resize(query);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts.size() >= 3 ? parts[parts.size() - 3] : std::string();
}

platform::Notification promoNotification(const char* name, const std::string& location,
                                         const std::shared_ptr<Campaign>& campaign) {
    platform::Notification n{name, nullptr, {}};
    n.userInfo["location"] = location;
    n.userInfo["campaign"] = campaign;
    return n;
}

}  // namespace

ZulPromoViewController::ZulPromoViewController() { prepareCache(); }

ZulPromoViewController::~ZulPromoViewController() {
    // Connections are shared and may outlive this screen; clearing their delegate keeps a late
    // answer from calling a destroyed object.
    for (const auto& connection : connections_) connection->delegate = nullptr;
    // A pop-up still on the window outlives this screen: its buttons no longer call it.
    if (installButton) installButton->removeActions(platform::ControlEvent::TouchUpInside);
    if (closeButton) closeButton->removeActions(platform::ControlEvent::TouchUpInside);
}

// --- The pop-up ------------------------------------------------------------------------------------

void ZulPromoViewController::setupCampaign(const std::shared_ptr<Campaign>& chosen) { campaign = chosen; }

void ZulPromoViewController::show() {
    platform::Window* window = platform::Window::current();
    if (window == nullptr || !campaign) return;
    const platform::Rect bounds = window->bounds();
    view = std::make_shared<platform::View>(bounds);
    view->setBackgroundColor(platform::Color::black().withAlpha(0.95f));
    const float w = bounds.size.width, h = bounds.size.height;
    // Install button: the campaign's image, 0.8 of the view each way, centred.
    installButton = std::make_shared<platform::Button>(platform::Rect{{w * 0.1f, h * 0.1f}, {w * 0.8f, h * 0.8f}});
    auto picture = std::make_shared<platform::ImageView>(platform::Rect{{0, 0}, {w * 0.8f, h * 0.8f}});
    picture->setPicture(campaign->campImage);
    // The picture covers the whole button, so it must not take touches itself or the tap would not
    // reach the install action.
    picture->userInteractionEnabled = false;
    installButton->addSubview(picture);
    installButton->outletName = "zulPromoInstallButton";
    installButton->addAction(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { openAppStore(); });
    view->addSubview(installButton);
    // Close button at the top right.
    const float side = platform::DeviceProfile::current().isPad() ? 60 : 30;
    // Centred on 0.95 of the width and 0.05 of the height, halfway between the picture's corner
    // and the window's. In a 1000 x 800 window with side 30 the origin is (935, 25).
    closeButton = std::make_shared<platform::Button>(
        platform::Rect{{w * 0.95f - side / 2, h * 0.05f - side / 2}, {side, side}});
    closeButton->setBackgroundImage("Button_x.png");
    closeButton->outletName = "zulPromoCloseButton";
    closeButton->addAction(platform::ControlEvent::TouchUpInside, [this](platform::Control&) { closeButtonAction(); });
    view->addSubview(closeButton);
    // The callback given to the window takes the same path as the close button, so kZulPromoClosed
    // is posted that way too.
    window->addSubview(view, [this] { closeButtonAction(); });
}

// The view member stays set after closing, so only its link to a window tells whether the pop-up
// is up.
bool ZulPromoViewController::isShown() const { return view && view->window() != nullptr; }

void ZulPromoViewController::closeButtonAction() {
    platform::NotificationCenter::shared().post(promoNotification(kZulPromoClosed, location, campaign));
    closePopUp();
}

void ZulPromoViewController::closePopUp() {
    if (!campaignArray.empty()) campaignArray.erase(campaignArray.begin());
    if (view)
        if (platform::Window* window = view->window()) window->removeSubview(view.get());
}

void ZulPromoViewController::openAppStore() {
    platform::NotificationCenter::shared().post(promoNotification(kZulPromoIntClicked, location, campaign));
    if (campaign) promo::openAppStoreOnApp(campaign->appId);
    // The store's page opens in the browser: the pop-up is done, as when its product screen closes.
    platform::logLine("hora de fechar");
    // Calls closePopUp rather than closeButtonAction, so an install tap posts kZulPromoIntClicked
    // but not kZulPromoClosed.
    closePopUp();
}

// --- The image cache --------------------------------------------------------------------------------

void ZulPromoViewController::prepareCache() {
    // The game's HTTP client keeps no response cache: nothing else to switch off.
    campaignArray.clear();
    initCache();
}

void ZulPromoViewController::initCache() {
    dataPath = platform::Profile::shared().documents() / "URLCache";
    std::error_code error;
    // The error-code form does not throw, and a folder that already exists is no error, so this
    // may run again at any time.
    std::filesystem::create_directories(dataPath, error);
}

void ZulPromoViewController::clearCache() {
    std::error_code error;
    std::filesystem::remove_all(dataPath, error);
    // The folder is made again at once because later downloads are written straight into it.
    initCache();
}

std::filesystem::path ZulPromoViewController::cacheFileFor(const std::string& url) const {
    std::string name = platform::hexEncode(platform::sha256(url));
    // An ending is kept only when the last dot has at most four characters after it and no slash:
    // "a.png" keeps ".png", while "a.png?v=1" has eight characters from the dot on and gets the
    // bare digest.
    if (const size_t dot = url.rfind('.'); dot != std::string::npos && url.size() - dot <= 5 && url.find('/', dot) == std::string::npos)
        name += url.substr(dot);  // keeps ".png"
    return dataPath / name;
}

double ZulPromoViewController::getFileModificationDate(const std::filesystem::path& file) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) {
        // A missing file is the normal state of an image not yet fetched, so only other errors are
        // logged.
        if (errno != ENOENT) platform::logLine("erro ao pegar a data de modificação da imagem");
        return 0;
    }
    return static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9 - platform::kReferenceDateUnixSeconds;
}

void ZulPromoViewController::requestImageForCampaign(const std::shared_ptr<Campaign>& wanted) {
    // Must come before the image is looked up: a fresh file is loaded within this call, and
    // setImage only serves campaigns already in the list.
    campaignArray.push_back(wanted);
    const std::filesystem::path file = cacheFileFor(wanted->campaignImageURL);
    const double date = getFileModificationDate(file);
    // The absolute difference also refetches a file dated more than a day ahead, as after the
    // clock was set back. A missing file has date 0, far from now, and is fetched; one dated 3600
    // s ago is read from disk.
    if (std::fabs(platform::Clock::shared().now() - date) > kCacheSeconds) {
        connections_.push_back(URLCacheConnection::start(wanted->campaignImageURL, this));
    } else {
        loadAndSetImage(file, wanted->campaignId);
    }
}

void ZulPromoViewController::loadAndSetImage(const std::filesystem::path& file, const std::string& campaignId) {
    platform::Image image = platform::loadPng(file);
    // A file that does not decode becomes a null image, yet still goes through setImage, so its
    // campaign stops waiting.
    setImage(image.empty() ? nullptr : std::make_shared<const platform::Image>(std::move(image)), campaignId);
}

void ZulPromoViewController::setImage(const std::shared_ptr<const platform::Image>& image, const std::string& campaignId) {
    // Walks from the end so that an erase does not shift entries still to be visited. Every entry
    // with this id is served, so a campaign requested twice leaves the list completely.
    for (size_t i = campaignArray.size(); i-- > 0;) {
        if (campaignArray[i]->campaignId != campaignId) continue;
        campaignArray[i]->campImage = image;
        campaignArray.erase(campaignArray.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Fires each time the list runs empty, not once per batch: two requests in a row that both
    // find fresh files post it twice. Listeners must cope with repeats.
    if (campaignArray.empty()) platform::NotificationCenter::shared().post(kAllImagesReceived, this);
}

void ZulPromoViewController::connectionDidFail(URLCacheConnection& connection) { std::erase_if(connections_, [&](const auto& c) { return c.get() == &connection; }); }

void ZulPromoViewController::connectionDidFinish(URLCacheConnection& connection, const std::string& url) {
    // The list may hold the last reference; without this one the erase below could destroy the
    // connection while its data is still needed.
    const std::shared_ptr<URLCacheConnection> keep = connection.shared_from_this();
    std::erase_if(connections_, [&](const auto& c) { return c.get() == &connection; });
    const std::filesystem::path file = cacheFileFor(url);
    std::error_code error;
    // A file older than the server's copy is removed, which makes the next test write the new
    // bytes. With a file dated 1000, a lastModified of 2000 replaces it, while 500 keeps it and
    // the received data goes unused.
    if (std::filesystem::exists(file, error) && connection.lastModified > getFileModificationDate(file)) {
        if (!std::filesystem::remove(file, error)) platform::logf("erro ao procurar imagem %s", file.c_str());
    }
    if (std::filesystem::exists(file, error)) {
        platform::logLine("Cache está atualizado");
    } else {
        if (!platform::writeFileAtomically(file, connection.receivedData)) {
            platform::logf("erro ao procurar imagem %s", file.c_str());
            return;
        }
        platform::logLine("Nova imagem no cache");
    }
    // Dates the file by this check, even when the old one was kept. Otherwise a kept file would
    // stay over a day old and be downloaded again on every request.
    if (!setFileDate(file, platform::Clock::shared().now())) platform::logf("erro ao procurar imagem %s", file.c_str());
    // The connection reports only the address, so the campaign id is taken back out of it to match
    // the waiting entries.
    loadAndSetImage(file, campaignIdOf(url));
}
