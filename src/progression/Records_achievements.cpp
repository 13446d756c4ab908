// Records: the star achievements. Each call completes at most one star achievement with a
// banner; the next call handles the next.
#include "progression/AchievementsManager.h"
#include "progression/Records.h"

bool Records::verifyAchievementsOfStars() {
    AchievementsManager& conquistas = AchievementsManager::sharedAchievementsManager();
    // 1-2. Stars in all, bonus stars included.
    const int total = nEstrelas();
    for (const auto& a : conquistas.getPendingAchievement("kAchivGetStars"))
        if (a->setNumber(total)) return true;
    // 3. Each world's 24.
    static const std::pair<const char*, int> kMundos[] = {{"kAchivGet24StarsInDesert", 1},
                                                          {"kAchivGet24StarsInArctic", 2},
                                                          {"kAchivGet24StarsInDunes", 3},
                                                          {"kAchivGet24StarsInHills", 4},
                                                          {"kAchivGet24StarsInBeach", 5}};
    for (const auto& [id, mundo] : kMundos)
        if (verifyGotAllStarsAchievement(id, mundo)) return true;
    // 4.
    return false;
}

bool Records::verifyGotAllStarsAchievement(const std::string& achievementId, int mundo) {
    const int estrelas = nEstrelasMundo(mundo);
    for (const auto& a : AchievementsManager::sharedAchievementsManager().getPendingAchievement(achievementId))
        if (a->setNumber(estrelas)) return true;
    return false;
}
