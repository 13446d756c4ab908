// Fitting a picture to an image view the way the shop's cards and offers show their outfits:
// the view keeps its centre and height, and its width follows the picture's proportions.
#pragma once
#include <optional>
#include <string>

#include "platform/ui/geometry.h"

namespace platform {
class ImageView;
}

// Width and height of a bundle picture ("shop_super.png" or "shop_super"), read from its PNG
// header; nothing for a missing or unreadable picture.
std::optional<platform::Size> tamanhoDaFigura(const std::string& name);
// Shows `name` in `view`, refitted: centre and height kept, width = picture width x view height
// / picture height. A picture of unknown size is shown in the frame as it was.
void mostraFiguraAjustada(platform::ImageView* view, const std::string& name);
