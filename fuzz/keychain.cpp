// The keychain stand-in's file: any bytes in keychain.json. Whatever it holds, the keychain
// reads it or moves it aside, and then keeps a new item.
#include "fuzz_support.h"
#include "platform/storage/keychain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::freshFolder("keychain");
    platform::Keychain keychain(folder);
    if (!fuzz::writeFile(keychain.file(), fuzz::text(data, size))) return 0;
    for (const std::string& name : keychain.names()) (void)keychain.get(name);
    if (!keychain.set("fuzz", std::string("\0value\xff", 7))) __builtin_trap();
    if (keychain.get("fuzz") != std::string("\0value\xff", 7)) __builtin_trap();
    return 0;
}
