#include "progression/AchievementGroup.h"

#include <algorithm>

void AchievementGroup::addAchievement(std::shared_ptr<Achievement> achievement) {
    if (achievement) achievementsList_.push_back(std::move(achievement));
}

void AchievementGroup::addDependency(std::shared_ptr<AchievementGroup> group) {
    if (!group || group.get() == this) return;
    std::lock_guard trava(dependenciasMutex_);
    fullDependency_.push_back(std::move(group));
}

std::shared_ptr<Achievement> AchievementGroup::getAchievement(const std::string& achievementId) const {
    for (const auto& a : achievementsList_)
        if (a->achievementId() == achievementId) return a;
    return nullptr;
}

std::vector<std::shared_ptr<AchievementGroup>> AchievementGroup::getWhichAchievementsPendingToCompleteToUnlockThis() {
    std::lock_guard trava(dependenciasMutex_);
    std::vector<std::shared_ptr<AchievementGroup>> pendentes;
    for (const auto& g : fullDependency_)
        if (!g->isCompleted()) pendentes.push_back(g);
    return pendentes;
}

bool AchievementGroup::isActive() {
    if (isGroupActive_) return true;
    if (getWhichAchievementsPendingToCompleteToUnlockThis().size() <= 2) {
        isGroupActive_ = true;
        return true;
    }
    return false;
}

bool AchievementGroup::isCompleted() {
    if (isGroupCompleted_) return true;
    if (std::all_of(achievementsList_.begin(), achievementsList_.end(), [](const auto& a) { return a->isCompleted(); })) {
        isGroupCompleted_ = true;
    }
    return isGroupCompleted_;
}

bool AchievementGroup::hasJustCompleted() { return !isGroupCompleted_ && isCompleted(); }

void AchievementGroup::encode(platform::ArchiveEncoder& e) const {
    e.encodeValue("groupId", groupId_ ? platform::Value(*groupId_) : platform::Value());
    e.encodeBool("isGroupActive", isGroupActive_);
    e.encodeBool("isGroupCompleted", isGroupCompleted_);
    e.encodeBool("isGroupPartiallyCompleted", isGroupPartiallyCompleted_);
    platform::Value::Array conquistas, dependencias;
    for (const auto& a : achievementsList_) conquistas.emplace_back(a);
    for (const auto& g : fullDependency_) dependencias.emplace_back(g);
    e.encodeValue("achievementsList", platform::Value(std::move(conquistas)));
    e.encodeValue("fullDependency", platform::Value(std::move(dependencias)));
}

std::shared_ptr<AchievementGroup> AchievementGroup::decode(platform::ArchiveDecoder& d) {
    auto g = std::make_shared<AchievementGroup>();
    const platform::Value id = d.decodeValue("groupId");
    if (id.isString()) {
        g->groupId_ = id.asString();
    } else if (!id.isNull()) {
        d.fail("\"groupId\" is neither a text nor null");
    }
    g->isGroupActive_ = d.decodeBool("isGroupActive");
    g->isGroupCompleted_ = d.decodeBool("isGroupCompleted");
    g->isGroupPartiallyCompleted_ = d.decodeBool("isGroupPartiallyCompleted");
    // Lists of objects of the right class; anything else makes the file unreadable.
    auto lista = [&d](std::string_view chave, auto* destino, const char* classe) {
        using T = typename std::decay_t<decltype(*destino)>::value_type::element_type;
        const platform::Value valor = d.decodeValue(chave);
        if (valor.isNull()) return;
        if (!valor.isArray()) {
            d.fail("\"" + std::string(chave) + "\" is not a list");
            return;
        }
        for (const platform::Value& item : valor.asArray()) {
            auto objeto = item.objectAs<T>();
            if (!objeto) {
                d.fail("\"" + std::string(chave) + "\" holds something else than " + classe);
                return;
            }
            destino->push_back(std::move(objeto));
        }
    };
    lista("achievementsList", &g->achievementsList_, "achievements");
    lista("fullDependency", &g->fullDependency_, "groups");
    return g;
}
