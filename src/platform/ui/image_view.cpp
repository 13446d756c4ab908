// ImageView drawing.
#include "platform/ui/image_view.h"

#include "platform/gfx/image.h"
#include "platform/ui/canvas.h"

namespace platform {

ImageView::ImageView(Rect frame, std::string imageName) : View(frame), imageName_(std::move(imageName)) {
    userInteractionEnabled = false;
}

void ImageView::setPicture(std::shared_ptr<const Image> picture) {
    if (picture == picture_) return;
    picture_ = std::move(picture);
    drawn_ = picture_ && roundsPictures_ ? std::make_shared<const Image>(cutToDisc(*picture_)) : picture_;
}

void ImageView::setRoundsPictures(bool round) {
    if (round == roundsPictures_) return;
    roundsPictures_ = round;
    auto picture = std::move(picture_);
    picture_.reset();
    setPicture(std::move(picture));
}

bool ImageView::setLayoutAttribute(const std::string& name, const std::string& value) {
    if (name != "roundsPictures") return View::setLayoutAttribute(name, value);
    setRoundsPictures(value == "true");
    return true;
}

void ImageView::draw(Canvas& canvas) const {
    View::draw(canvas);
    if (drawn_) {
        canvas.drawPicture(drawn_, bounds());
    } else if (!imageName_.empty()) {
        canvas.drawImage(imageName_, bounds());
    }
}

}  // namespace platform
