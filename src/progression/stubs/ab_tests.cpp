// Least form of the A/B-test answers (see ab_tests.h).
#include "progression/stubs/ab_tests.h"

ZoraduvAROverEvedeza& ZoraduvAROverEvedeza::sharedABTestManager() {
    // Made on first use and not deleted, so references to it stay good until the program ends.
    static auto* manager = new ZoraduvAROverEvedeza();
    return *manager;
}

int ZoraduvAROverEvedeza::getTestForTestKey(const std::string& testKey) const {
    auto it = groups_.find(testKey);
    // Looked up with find, so asking about an unknown key adds no entry.
    return it == groups_.end() ? 0 : it->second;
}

void ZoraduvAROverEvedeza::setGroupForTests(const std::string& testKey, int group) { groups_[testKey] = group; }
