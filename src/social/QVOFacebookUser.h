// QVOFacebookUser: one user of the social network as the session layer hands it out, its id
// (decimal digits as text) and display name, both fixed at construction.
#pragma once
#include <memory>
#include <string>
#include <vector>

class QVOFacebookUser {
public:
    // initWithProfileId:Name:
    QVOFacebookUser(std::string profileId, std::string name) : profileId_(std::move(profileId)), name_(std::move(name)) {}
    virtual ~QVOFacebookUser() = default;

    const std::string& profileId() const { return profileId_; }
    const std::string& name() const { return name_; }

private:
    std::string profileId_;
    std::string name_;
};

using QVOFacebookUserList = std::vector<std::shared_ptr<const QVOFacebookUser>>;
