// Records: the star achievements, in least form until the achievements land.
#include "progression/Records.h"

bool Records::verifyAchievementsOfStars() { return false; }
