// ImageView drawing.
#include "platform/ui/image_view.h"

#include "platform/ui/canvas.h"

namespace platform {

ImageView::ImageView(Rect frame, std::string imageName) : View(frame), imageName_(std::move(imageName)) {
    userInteractionEnabled = false;
}

void ImageView::draw(Canvas& canvas) const {
    View::draw(canvas);
    if (picture_) {
        canvas.drawPicture(picture_, bounds());
    } else if (!imageName_.empty()) {
        canvas.drawImage(imageName_, bounds());
    }
}

}  // namespace platform
