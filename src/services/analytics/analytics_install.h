// Whether this profile held the game before this run: a progress file, or the return-rate
// manager's archive. Taken once, the first time it is asked (the return-rate manager asks at
// launch, before it writes its archive), so every later answer describes the profile as the
// run found it. A run that finds either is never counted as a new install.
#pragma once

namespace analytics_install {

bool hadEarlierInstall();
// Forgets the answer, so the next question looks at the profile again (tests).
void resetForTests();

}  // namespace analytics_install
