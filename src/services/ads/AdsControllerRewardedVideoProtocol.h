// What every rewarded-video adapter offers AdsControllerRewardedVideo, and the listener told
// when a video was watched to the end. Main thread.
#pragma once

namespace platform {
class ViewController;
}

class AdsControllerRewardedVideoProtocol {
public:
    virtual ~AdsControllerRewardedVideoProtocol() = default;
    virtual void startSession() = 0;
    virtual void loadVideo() = 0;
    // Shows a loaded video: YES when one was.
    virtual bool showVideoOnTopOfController(platform::ViewController* screen) = 0;
    virtual bool isVideoAvailable() = 0;
    // The optional call at termination, and whether the adapter has it.
    virtual bool respondsToWillTerminate() const { return false; }
    virtual void willTerminate() {}
};

// A screen that grants a reward registers one of these.
class AdsControllerRewardedVideoDelegate {
public:
    virtual ~AdsControllerRewardedVideoDelegate() = default;
    virtual void watchedFullVideo() {}
};
