// FrameSignature: FNV-1a over the bytes of every drawing call and its values.
#include "platform/ui/frame_signature.h"

#include "platform/ui/window.h"

namespace platform {

namespace {
// Hashes a window by letting it draw into a canvas that feeds each call to a running FNV-1a sum.
// Drawing calls add a tag letter and then their values, so calls with equal values still differ by
// kind. The sum restarts for every frame, but the table of numbered pictures is kept between
// frames, which gives an unchanged picture the same number again.
constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t kPrime = 1099511628211ull;
}  // namespace

std::uint64_t FrameSignature::of(Window& window, PixelRect picture, int surfaceWidthPx, int surfaceHeightPx) {
    hash_ = kOffsetBasis;
    // Entries of freed pictures are dropped, or the table would grow with every picture ever
    // drawn.
    for (auto it = pictures_.begin(); it != pictures_.end();) it = it->second.first.expired() ? pictures_.erase(it) : ++it;
    const long long surface[] = {picture.x, picture.y, picture.width, picture.height, surfaceWidthPx, surfaceHeightPx};
    add(surface, sizeof surface);
    window.draw(*this);
    return hash_;
}

void FrameSignature::add(const void* bytes, size_t size) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    // The product wraps modulo 2^64, as unsigned arithmetic does.
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ b[i]) * kPrime;
}

void FrameSignature::add(const std::string& text) {
    // The length goes first so that adjacent strings cannot run together: "ab" then "c" differs
    // from "a" then "bc".
    add(static_cast<long long>(text.size()));
    add(text.data(), text.size());
}

void FrameSignature::add(const Rect& rect) {
    const float values[] = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
    add(values, sizeof values);
}

void FrameSignature::add(Color color) {
    const float values[] = {color.r, color.g, color.b, color.a};
    add(values, sizeof values);
}

void FrameSignature::fillRect(const Rect& rect, Color color) {
    add('f');
    add(rect);
    add(color);
}

void FrameSignature::drawImage(const std::string& name, const Rect& rect) {
    add('i');
    add(name);
    add(rect);
}

void FrameSignature::drawPicture(const std::shared_ptr<const Image>& picture, const Rect& rect) {
    // Zero stands for a null picture; real ones are numbered from 1.
    long long number = 0;
    if (picture) {
        auto it = pictures_.find(picture.get());
        // A new picture may reuse a freed one's address, so the stored weak pointer must still
        // lead to this very object; otherwise it gets a fresh number.
        if (it == pictures_.end() || it->second.first.lock() != picture)
            it = pictures_.insert_or_assign(picture.get(), std::make_pair(std::weak_ptr<const Image>(picture), nextPicture_++)).first;
        number = it->second.second;
    }
    add('p');
    add(number);
    add(rect);
}

void FrameSignature::drawText(const std::string& text, const TextStyle& style, const Rect& rect) {
    add('t');
    add(text);
    add(style.fontName);
    add(style.fontSize);
    add(style.color);
    // The casts choose the long long overload; a plain int or bool would be ambiguous between
    // char, float and long long.
    add(static_cast<long long>(style.alignment));
    add(static_cast<long long>(style.numberOfLines));
    add(style.outlineColor);
    add(style.outlineWidth);
    add(style.outlineOffset.x);
    add(style.outlineOffset.y);
    add(static_cast<long long>(style.gradient));
    add(style.gradientBottom);
    add(style.gradientTop);
    add(rect);
}

void FrameSignature::translate(float dx, float dy) {
    add('m');
    add(dx);
    add(dy);
}

void FrameSignature::rotate(float radians) {
    add('o');
    add(radians);
}

void FrameSignature::multiplyAlpha(float alpha) {
    add('a');
    add(alpha);
}

void FrameSignature::clipTo(const Rect& rect) {
    add('c');
    add(rect);
}

bool FrameSignature::noteContent(const void* source, long long version) {
    add('n');
    add(&source, sizeof source);
    add(version);
    // False tells the view to make no GL calls of its own during this pass.
    return false;
}

}  // namespace platform
