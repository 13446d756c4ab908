// A view showing one bundle image, stretched over its bounds.
#pragma once
#include <string>

#include "platform/ui/view.h"

namespace platform {

class ImageView : public View {
public:
    explicit ImageView(Rect frame = {}, std::string imageName = {});
    const char* typeName() const override { return "ImageView"; }

    // Bundle resource name ("lock.png" or "lock"); empty shows nothing.
    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string name) { imageName_ = std::move(name); }

    void draw(Canvas& canvas) const override;

private:
    std::string imageName_;
};

}  // namespace platform
