// The profile's kept reminders, notifications.json: any text. What is read are whole entries;
// whether the list was whole decides if the file is kept aside.
#include "fuzz_support.h"
#include "platform/services/local_notifications.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool whole = false;
    const auto list = platform::readLocalNotifications(fuzz::text(data, size), &whole);
    for (const platform::LocalNotification& n : list) (void)n.alertBody.size();
    return 0;
}
