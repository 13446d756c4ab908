// A view showing one bundle image, or a picture made at run time, stretched over its bounds.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace platform {

struct Image;

class ImageView : public View {
public:
    explicit ImageView(Rect frame = {}, std::string imageName = {});
    const char* typeName() const override { return "ImageView"; }

    // Bundle resource name ("lock.png" or "lock"); empty shows nothing.
    const std::string& imageName() const { return imageName_; }
    void setImageName(std::string name) { imageName_ = std::move(name); }
    // A picture shown instead of the bundle image while it is set (nullptr: the bundle image).
    // The picture given; what is drawn is cut round when the view rounds its pictures.
    const std::shared_ptr<const Image>& picture() const { return picture_; }
    void setPicture(std::shared_ptr<const Image> picture);
    // Pictures shown cut to the disc in their middle, as round avatars are (layout attribute
    // "roundsPictures": "true"); bundle images are drawn as they are.
    bool roundsPictures() const { return roundsPictures_; }
    void setRoundsPictures(bool round);

    void draw(Canvas& canvas) const override;
    bool setLayoutAttribute(const std::string& name, const std::string& value) override;

private:
    std::string imageName_;
    std::shared_ptr<const Image> picture_;
    std::shared_ptr<const Image> drawn_;  // the picture as drawn
    bool roundsPictures_ = false;
};

}  // namespace platform
