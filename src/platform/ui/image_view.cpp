// ImageView drawing.
#include "platform/ui/image_view.h"

#include "platform/gfx/image.h"
#include "platform/ui/canvas.h"

namespace platform {

ImageView::ImageView(Rect frame, std::string imageName) : View(frame), imageName_(std::move(imageName)) {
    // Off by default; applyView() in the layout loader keeps this unless the layout sets
    // "userInteraction".
    userInteractionEnabled = false;
}

namespace {
// `picture` as the view draws it: cut round when `round`.
std::shared_ptr<const Image> asDrawn(const std::shared_ptr<const Image>& picture, bool round) {
    // Unrounded pictures are passed on as the same object, so views sharing one also share
    // GlCanvas's texture for it. Null stays null.
    return picture && round ? std::make_shared<const Image>(cutToDisc(*picture)) : picture;
}
}  // namespace

void ImageView::setPicture(std::shared_ptr<const Image> picture) {
    // Setting the same picture again keeps drawn_, so no new disc is cut and no new texture is
    // needed.
    if (picture == picture_) return;
    picture_ = std::move(picture);
    drawn_ = asDrawn(picture_, roundsPictures_);
}

void ImageView::setRoundsPictures(bool round) {
    if (round == roundsPictures_) return;
    roundsPictures_ = round;
    // Recut from picture_, which keeps the full picture, so rounding can be turned off again.
    drawn_ = asDrawn(picture_, roundsPictures_);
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
