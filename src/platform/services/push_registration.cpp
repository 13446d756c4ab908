#include "platform/services/push_registration.h"

#include "platform/core/run_loop.h"
#include "platform/crypto/digest.h"
#include "platform/device/device_identifier.h"
#include "platform/host/application.h"

namespace platform {

namespace {
int gEnabledTypes = 0;
bool gFails = false;
}  // namespace

void PushRegistration::registerForRemoteNotificationTypes(int types) {
    const bool fails = gFails;
    if (!fails) gEnabledTypes = types;
    std::string token = deviceToken();
    RunLoop::main().post([fails, token] {
        Application& app = Application::shared();
        ApplicationDelegate* delegate = app.delegate();
        if (!app.isRunning() || delegate == nullptr) return;
        if (fails)
            delegate->didFailToRegisterForRemoteNotifications(app, "no push service");
        else
            delegate->didRegisterForRemoteNotifications(app, token);
    });
}

std::string PushRegistration::deviceToken() { return sha256(deviceIdentifier()); }

int PushRegistration::enabledRemoteNotificationTypes() { return gEnabledTypes; }
void PushRegistration::setFailsForTests(bool fails) { gFails = fails; }
void PushRegistration::resetForTests() {
    gEnabledTypes = 0;
    gFails = false;
}

}  // namespace platform
