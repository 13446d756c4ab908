/*
 * Moves a goal's count, marks the goal completed once the count reaches the needed number, and
 * fills the counts into its text. Apart from loading, the count changes through setNumber, which
 * addNumber uses too; it reports to the mediator and then has it save. fromFields fills the object
 * from stored values directly, so loading neither reports nor saves. The key names in encode and
 * fromFields must stay the same.
 */
#include "progression/Achievement.h"

#include <limits>
#include <vector>

// Takes the flag and the count as given without comparing them: 5 of 5 with isCompleted false
// stays incomplete until a setNumber call. The maximum starts at 0 whatever the count.
Achievement::Achievement(bool isCompleted, std::string achievementId, int necessaryToComplete, int numberGotSoFar,
                         AchievementMediator* mediator, std::string description, std::string partialDescription,
                         bool showWhenCompleted)
    : achievementId_(std::move(achievementId)),
      isAchievementCompleted_(isCompleted),
      desc_(std::move(description)),
      partialDescription_(std::move(partialDescription)),
      shouldShowWhenCompleted_(showWhenCompleted),
      mediator_(mediator),
      numberNecessaryToComplete_(necessaryToComplete),
      numberGotSoFar_(numberGotSoFar) {}

Achievement::Achievement(bool isCompleted, std::string achievementId, int necessaryToComplete, int numberGotSoFar,
                         AchievementMediator* mediator, const std::string& description, bool showWhenCompleted)
    : Achievement(isCompleted, std::move(achievementId), necessaryToComplete, numberGotSoFar, mediator, description,
                  description, showWhenCompleted) {}

Achievement::Achievement(bool isCompleted, std::string achievementId, int necessaryToComplete, int numberGotSoFar,
                         AchievementMediator* mediator, const std::string& description)
    : Achievement(isCompleted, std::move(achievementId), necessaryToComplete, numberGotSoFar, mediator, description,
                  true) {}

bool Achievement::setNumber(int n) {
    // 1.
    if (n < 0) return false;
    // 2.
    numberGotSoFar_ = n;
    if (n > maxValueAchieved_) maxValueAchieved_ = n;
    // 3.
    bool mostrou = false;
    // The flag is set here and not cleared by a lower count: on a new goal of 10, setNumber(10)
    // and then setNumber(3) leave it completed, with count 3 and maximum 10.
    if (numberGotSoFar_ >= numberNecessaryToComplete_) {
        isAchievementCompleted_ = true;
        if (shouldShowWhenCompleted_) {
            if (mediator_ != nullptr) mediator_->hasFinishedAchievement(*this);
            mostrou = true;
        }
    }
    // 4.
    if (mediator_ != nullptr) mediator_->save();
    return mostrou;
}

void Achievement::addNumber() {
    // At the largest int, adding one would overflow; the same count goes through setNumber
    // instead.
    setNumber(numberGotSoFar_ < std::numeric_limits<int>::max() ? numberGotSoFar_ + 1 : numberGotSoFar_);
}

std::string Achievement::getDescription() const {
    return preencheContagens(desc_, {numberNecessaryToComplete_, numberGotSoFar_});
}

// For example, "%d of %d%%" with {10, 3} gives "10 of 3%". A "%" that ends the text is kept.
std::string preencheContagens(const std::string& formato, std::initializer_list<int> valores) {
    std::string texto;
    auto proximo = valores.begin();
    for (size_t i = 0; i < formato.size(); ++i) {
        const char c = formato[i];
        if (c != '%' || i + 1 >= formato.size()) {
            texto += c;
            continue;
        }
        const char tipo = formato[i + 1];
        if (tipo == 'd') {
            if (proximo != valores.end()) texto += std::to_string(*proximo++);
            ++i;
        } else if (tipo == '%') {
            texto += '%';
            ++i;
        } else {
            // Only the "%" is written and i stays on it, so the next turn handles the character
            // after it.
            texto += c;
        }
    }
    return texto;
}

void Achievement::encode(platform::ArchiveEncoder& e) const {
    e.encodeString("achievementId", achievementId_);
    e.encodeBool("isAchievementCompleted", isAchievementCompleted_);
    e.encodeString("desc", desc_);
    e.encodeString("partialDescription", partialDescription_);
    e.encodeBool("shouldShowWhenCompleted", shouldShowWhenCompleted_);
    e.encodeInt("maxValueAchieved", maxValueAchieved_);
    e.encodeInt("numberNecessaryToComplete", numberNecessaryToComplete_);
    e.encodeInt("numberGotSoFar", numberGotSoFar_);
}

std::shared_ptr<Achievement> Achievement::fromFields(const platform::Value& f, AchievementMediator* mediator) {
    auto contagem = [&f](const char* chave) { return static_cast<int>(f[chave].asInteger()); };
    auto a = std::make_shared<Achievement>(f["isAchievementCompleted"].asBool(), f["achievementId"].asString(),
                                           contagem("numberNecessaryToComplete"), contagem("numberGotSoFar"), mediator,
                                           f["desc"].asString(), f["partialDescription"].asString(),
                                           f["shouldShowWhenCompleted"].asBool());
    // No constructor takes the maximum, so it is put in afterwards.
    a->maxValueAchieved_ = contagem("maxValueAchieved");
    return a;
}
