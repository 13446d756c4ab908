// GlCanvas: transforms, clipping by scissor, textured and solid quads, the image and text caches.
#include "platform/ui/gl_canvas.h"

#include "platform/gfx/gl_state.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/gfx/art.h"
#include "platform/gfx/image.h"
#include "platform/gfx/texture.h"
#include "platform/ui/text_rasterizer.h"
#include "platform/ui/window.h"

namespace platform {

namespace {

// x' = a x + c y + tx,  y' = b x + d y + ty
struct Affine {
    // The defaults form the identity, so a new State draws in plain window points with nothing
    // moved or turned.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
};

// One entry of the save/restore stack. save() copies the whole entry, so changes made afterwards
// build on the outer values and restore() drops them together.
struct State {
    Affine transform;
    // Product of the multiplyAlpha() factors so far, which are each clamped, so it stays within 0
    // to 1.
    float alpha = 1;
    // Empty means unclipped. The box is stored already transformed, so a later translate() or
    // rotate() does not move a clip that has been set.
    std::optional<Rect> clip;  // window points
};

struct Texture {
    // 0 stands for a texture that could not be made: drawTexture() skips it, and the caches still
    // hold the entry so the work is not repeated.
    GLuint name = 0;
    Size points;  // size to draw at, in points
    Size pixels;
    // Frame of the last drawText() that used it; only the text cache sets and reads this.
    uint64_t lastFrame = 0;
};

// Text textures not drawn for this many frames are freed once there are many of them.
constexpr uint64_t kTextUnusedFrames = 120;
// A soft limit: the cache may grow past it while its texts are still in use, since only stale ones
// are freed.
constexpr size_t kTextCacheSoftLimit = 256;

}  // namespace

struct GlCanvas::Impl {
    // Must hold at least one entry, because top() reads the back unchecked. beginFrame() resets it
    // to one and restore() refuses to pop the last.
    std::vector<State> stack{State{}};
    // Bundle images stay until the canvas is destroyed; evictTexts() leaves them alone.
    std::unordered_map<std::string, Texture> images;  // by the name asked for
    std::unordered_map<std::string, Texture> texts;    // by text and style
    // Pictures by address; the weak reference tells a live picture from a new one that took
    // the address of a freed one.
    std::map<const Image*, std::pair<std::weak_ptr<const Image>, Texture>> pictures;
    // Pixels per point, set by beginFrame(). Image loading, text rendering and text measuring all
    // use it.
    float scale = 1;
    int heightPx = 0;  // of the surface
    PixelRect picture;
    // Raised by beginFrame() before anything is drawn, so it is never behind a stored lastFrame
    // and the unsigned subtraction in evictTexts() cannot wrap.
    uint64_t frame = 0;

    State& top() { return stack.back(); }

    // Brings the GL scissor in line with the top state. It has to run after each change of the top
    // clip, which is why both clipTo() and restore() end with it.
    void applyClip() {
        const State& s = top();
        if (!s.clip) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        const Rect& r = *s.clip;
        // Rounds outwards so that partly covered pixels stay visible: at scale 2, an edge pair of
        // 10.25 and 20.25 points gives pixels 20 to 41.
        int x0 = static_cast<int>(std::floor(r.minX() * scale)), x1 = static_cast<int>(std::ceil(r.maxX() * scale));
        // These rows count down from the picture's top, so y1, the lower edge, becomes the
        // scissor's origin: on a 480 pixel surface with picture.y 0, y1 = 100 gives row 380. An
        // empty clip is held at size 0, since GL rejects negative sizes.
        int y0 = static_cast<int>(std::floor(r.minY() * scale)), y1 = static_cast<int>(std::ceil(r.maxY() * scale));
        // GL counts scissor rows from the bottom of the surface.
        glScissor(picture.x + x0, heightPx - picture.y - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
    }

    // Applies the transform here on the CPU; the modelview matrix stays the identity that
    // beginFrame() loaded. Colour and texture must be set by the caller beforehand.
    void quad(const Rect& r, const float* uv) {
        const Affine& m = top().transform;
        // Top left, top right, bottom left, bottom right: the order a triangle strip needs, and
        // the order of the uv pairs in drawTexture().
        Point p[4] = {m.apply({r.minX(), r.minY()}), m.apply({r.maxX(), r.minY()}), m.apply({r.minX(), r.maxY()}),
                      m.apply({r.maxX(), r.maxY()})};
        GLfloat vertices[8];
        for (int i = 0; i < 4; ++i) {
            vertices[i * 2] = p[i].x;
            vertices[i * 2 + 1] = p[i].y;
        }
        // The pointer refers to a local array, which works because glDrawArrays reads it before
        // returning and beginFrame() unbound any vertex buffer. With a buffer bound, GL would take
        // the address as an offset.
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        if (uv) glTexCoordPointer(2, GL_FLOAT, 0, uv);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    void drawTexture(const Texture& t, const Rect& r, float tint = 1) {
        static const GLfloat uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        float a = top().alpha * tint;
        if (!t.name || a <= 0) return;
        // Texturing is switched on only around this quad, because fillRect() relies on finding it
        // off.
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, t.name);
        glColor4f(a, a, a, a);  // premultiplied: scale every channel
        quad(r, uv);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
    }

    // The texture of bundle image `name`, loaded at its first use (its "@2x" file on sharp
    // screens, see imageResourcePath).
    Texture* image(const std::string& name) {
        auto it = images.find(name);
        if (it == images.end()) {
            Texture t;
            bool doubled = false;
            const Image pixels = loadArt(name, scale, &doubled);  // a fault of the art is kept there
            t.name = createTexture(pixels);
            // A doubled file has two pixels per point: 128 x 64 pixels then give 64 x 32 points,
            // so layout sizes do not depend on which file was loaded.
            float density = doubled ? 2.f : 1.f;
            t.pixels = {static_cast<float>(pixels.width), static_cast<float>(pixels.height)};
            t.points = {pixels.width / density, pixels.height / density};
            it = images.emplace(name, t).first;  // a missing image is remembered as missing
        }
        // Null tells callers that the image is missing. The pointer stays valid when more images
        // are added, as unordered_map does not move its elements.
        return it->second.name ? &it->second : nullptr;
    }

    // Builds the cache key from the text, its style and the layout width, so a change in one of
    // the listed values makes a new texture. Separators keep neighbouring numbers from running
    // together.
    static std::string textKey(const std::string& text, const TextStyle& s, float width) {
        std::ostringstream key;
        key << s.fontName << '|' << s.fontSize << '|' << s.color.r << ',' << s.color.g << ',' << s.color.b << ',' << s.color.a
            << '|' << static_cast<int>(s.alignment) << '|' << s.numberOfLines << '|' << s.outlineColor.r << ','
            << s.outlineColor.g << ',' << s.outlineColor.b << ',' << s.outlineColor.a << '|' << s.outlineWidth << '|'
            << s.outlineOffset.x << ',' << s.outlineOffset.y << '|' << width << '|';
        // Gradient colours count only when the gradient is on; otherwise styles that look the same
        // would get separate textures.
        if (s.gradient)
            key << s.gradientBottom.r << ',' << s.gradientBottom.g << ',' << s.gradientBottom.b << ',' << s.gradientBottom.a << ','
                << s.gradientTop.r << ',' << s.gradientTop.g << ',' << s.gradientTop.b << ',' << s.gradientTop.a;
        // The text comes last, so a '|' inside it cannot be mistaken for the start of another
        // field.
        key << '|' << text;
        return key.str();
    }

    // Called by endFrame(). Dead pictures are swept every time, while texts are looked at only
    // once the cache is over its limit.
    void evictTexts() {
        // Pictures that no longer exist.
        for (auto it = pictures.begin(); it != pictures.end();) {
            if (it->second.first.expired()) {
                if (it->second.second.name) glDeleteTextures(1, &it->second.second.name);
                // erase() returns the next entry; advancing the erased iterator instead would be
                // undefined.
                it = pictures.erase(it);
            } else {
                ++it;
            }
        }
        if (texts.size() <= kTextCacheSoftLimit) return;
        for (auto it = texts.begin(); it != texts.end();) {
            // A text last drawn in frame 100 is kept through frame 220 (difference 120) and freed
            // at the end of frame 221 if the cache is over its limit then.
            if (frame - it->second.lastFrame > kTextUnusedFrames) {
                if (it->second.name) glDeleteTextures(1, &it->second.name);
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }
};

// Makes no GL calls; textures are created when something is first drawn or measured by
// imageSize().
GlCanvas::GlCanvas() : impl_(std::make_unique<Impl>()) {}

GlCanvas::~GlCanvas() {
    for (auto* cache : {&impl_->images, &impl_->texts})
        for (auto& [key, t] : *cache)
            if (t.name) glDeleteTextures(1, &t.name);
    for (auto& [key, entry] : impl_->pictures)
        if (entry.second.name) glDeleteTextures(1, &entry.second.name);
}

// Includes pictures that have died since the last endFrame(), as their entries go only in that
// sweep.
size_t GlCanvas::pictureTextureCount() const { return impl_->pictures.size(); }

PixelRect letterbox(Size picture, int surfaceWidth, int surfaceHeight) {
    // Without a usable shape there is nothing to fit and the division below could be by zero, so
    // the whole surface is returned, with negative sizes raised to 0.
    if (picture.width <= 0 || picture.height <= 0 || surfaceWidth <= 0 || surfaceHeight <= 0)
        return {0, 0, std::max(0, surfaceWidth), std::max(0, surfaceHeight)};
    // The smaller ratio makes both sides fit. A 320 x 480 picture on 1080 x 1920 gives min(3.375,
    // 4) = 3.375, so 1080 x 1620 at (0, 150).
    const double fit = std::min(surfaceWidth / static_cast<double>(picture.width), surfaceHeight / static_cast<double>(picture.height));
    const int width = std::min(surfaceWidth, static_cast<int>(std::lround(picture.width * fit)));
    const int height = std::min(surfaceHeight, static_cast<int>(std::lround(picture.height * fit)));
    // Integer division puts an odd spare pixel on the right or bottom bar.
    return {(surfaceWidth - width) / 2, (surfaceHeight - height) / 2, width, height};
}

void GlCanvas::beginFrame(Size points, int widthPx, int heightPx) {
    beginFrame(points, PixelRect{0, 0, widthPx, heightPx}, widthPx, heightPx);
}

void GlCanvas::beginFrame(Size points, PixelRect picture, int surfaceWidthPx, int surfaceHeightPx) {
    ++impl_->frame;
    // Taken from the widths alone: 640 pixels for 320 points give 2. A width of 0 points falls
    // back to 1 to avoid dividing by zero.
    impl_->scale = points.width > 0 ? static_cast<float>(picture.width) / points.width : 1.f;
    impl_->heightPx = surfaceHeightPx;
    impl_->picture = picture;
    // Drops transforms, clips and unmatched save() calls left from the frame before.
    impl_->stack.assign(1, State{});
    // GL counts viewport rows from the bottom of the surface.
    glViewport(picture.x, surfaceHeightPx - picture.y - picture.height, picture.width, picture.height);
    // Whatever a scene left bound or switched on that the canvas does not set itself.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisableClientState(GL_NORMAL_ARRAY);
    // A leftover texture matrix would distort the 0 to 1 coordinates drawTexture() sends.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, points.width, points.height, 0, -1, 1);  // points, y down
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Must come before glClear, which obeys the scissor: a leftover box would leave old pixels
    // outside it.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // Colours arrive already multiplied by alpha, so the source is added whole and only the
    // background is scaled down.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Multiplies texels by the current colour, which is how the alpha in drawTexture() fades an
    // image.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClearColor(0, 0, 0, 1);
    // Clearing ignores the viewport, so the bars around a letterboxed picture turn black too.
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlCanvas::endFrame() {
    glDisable(GL_SCISSOR_TEST);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFlush();
    // Runs after the drawing, when the texts used in this frame already carry its number.
    impl_->evictTexts();
}

void GlCanvas::drawWindow(Window& window, int widthPx, int heightPx) {
    drawWindow(window, PixelRect{0, 0, widthPx, heightPx}, widthPx, heightPx);
}

void GlCanvas::drawWindow(Window& window, PixelRect picture, int surfaceWidthPx, int surfaceHeightPx) {
    // The context may also draw a game scene; it finds its state again after the window.
    GlStateSnapshot saved;
    saved.capture();
    // Has to follow capture(), because it overwrites much of the GL state that restore() brings
    // back.
    beginFrame(window.bounds().size, picture, surfaceWidthPx, surfaceHeightPx);
    window.draw(*this);
    endFrame();
    saved.restore();
}

void GlCanvas::fillRect(const Rect& rect, Color color) {
    // The colour comes in unmultiplied and is premultiplied here: white at alpha 0.5 under a state
    // alpha of 0.5 becomes 0.25 in all four channels.
    float a = color.a * impl_->top().alpha;
    if (a <= 0 || rect.isEmpty()) return;
    glColor4f(color.r * a, color.g * a, color.b * a, a);
    impl_->quad(rect, nullptr);
}

void GlCanvas::drawImage(const std::string& name, const Rect& rect) {
    if (Texture* t = impl_->image(name)) impl_->drawTexture(*t, rect);
}

void GlCanvas::drawPicture(const std::shared_ptr<const Image>& picture, const Rect& rect) {
    if (!picture || picture->empty()) return;
    auto it = impl_->pictures.find(picture.get());
    // The address matches but the remembered picture is gone, so this is a new picture in reused
    // memory and the old texture must not be shown for it.
    if (it != impl_->pictures.end() && it->second.first.lock() != picture) {
        if (it->second.second.name) glDeleteTextures(1, &it->second.second.name);
        impl_->pictures.erase(it);
        it = impl_->pictures.end();
    }
    if (it == impl_->pictures.end()) {
        Texture t;
        t.name = createTexture(*picture);
        t.pixels = t.points = {static_cast<float>(picture->width), static_cast<float>(picture->height)};
        // Only a weak reference is kept, so the cache does not prolong the picture's life. The
        // upload happens once, so later changes to the pixels would not show.
        it = impl_->pictures.emplace(picture.get(), std::make_pair(std::weak_ptr<const Image>(picture), t)).first;
    }
    impl_->drawTexture(it->second.second, rect);
}

std::optional<Size> GlCanvas::imageSize(const std::string& name) {
    // May load the image and create its texture, so even asking for a size needs the current GL
    // context.
    if (Texture* t = impl_->image(name)) return t->points;
    return std::nullopt;
}

void GlCanvas::drawText(const std::string& text, const TextStyle& style, const Rect& rect) {
    // Invisible text returns before the lookup, so it is neither rasterised nor marked as used.
    if (text.empty() || style.color.a * impl_->top().alpha <= 0) return;
    // One line is laid out unbounded and ended with "..." only when it is wider than the rect.
    float width = rect.size.width;
    std::string key = Impl::textKey(text, style, width);
    auto it = impl_->texts.find(key);
    if (it == impl_->texts.end()) {
        Texture t;
        Image pixels = TextRasterizer::shared().render(text, style, impl_->scale, width);
        t.name = createTexture(pixels);
        t.pixels = {static_cast<float>(pixels.width), static_cast<float>(pixels.height)};
        // The rasteriser works in pixels; dividing by the scale gives the size to draw at in
        // points.
        t.points = {pixels.width / impl_->scale, pixels.height / impl_->scale};
        it = impl_->texts.emplace(key, t).first;
    }
    Texture& t = it->second;
    // Stamped even when the texture failed, so such an entry ages like the others.
    t.lastFrame = impl_->frame;
    if (!t.name) return;
    // The image holds the outline around the letters: centre the letters, not the outline.
    float pad = style.hasOutline() ? std::max(1.f, std::round(style.outlineWidth * impl_->scale)) / impl_->scale : 0;
    // Removes the outline on both sides and the room its offset takes: 50 points with pad 2 and
    // offset -3 leave 43 for the letters.
    float lettersWidth = t.points.width - 2 * pad - std::abs(style.outlineOffset.x);
    float lettersHeight = t.points.height - 2 * pad - std::abs(style.outlineOffset.y);
    float x = rect.minX();
    if (style.alignment == TextAlignment::Center) x = rect.midX() - lettersWidth / 2;
    else if (style.alignment == TextAlignment::Right) x = rect.maxX() - lettersWidth;
    float y = rect.midY() - lettersHeight / 2;
    // Moves from the letters' corner to the image's corner. With pad 2 and offset -3 the image
    // starts 5 points further left; a positive offset adds its room on the far side, so only the
    // pad counts.
    x -= pad + std::max(0.f, -style.outlineOffset.x);
    y -= pad + std::max(0.f, -style.outlineOffset.y);
    // Whole pixels keep the letters sharp.
    float s = impl_->scale;
    // At scale 2, x = 10.3 becomes 20.6, then 21 pixels, then 10.5 points.
    x = std::round(x * s) / s;
    y = std::round(y * s) / s;
    impl_->drawTexture(t, {x, y, t.points.width, t.points.height});
}

Size GlCanvas::measureText(const std::string& text, const TextStyle& style, float maxWidth) {
    return TextRasterizer::shared().measure(text, style, impl_->scale, maxWidth);
}

// The copy has the same clip, so the GL scissor is still right and needs no update.
void GlCanvas::save() { impl_->stack.push_back(impl_->top()); }

void GlCanvas::restore() {
    // A restore() without a matching save() leaves the bottom state in place.
    if (impl_->stack.size() > 1) impl_->stack.pop_back();
    impl_->applyClip();
}

void GlCanvas::translate(float dx, float dy) {
    Affine& m = impl_->top().transform;
    // Moves along the current axes, not the window's: after a quarter turn (a 0, b 1, c -1, d 0),
    // translate(10, 0) adds 10 to ty.
    m.tx += m.a * dx + m.c * dy;
    m.ty += m.b * dx + m.d * dy;
}

void GlCanvas::rotate(float radians) {
    Affine& m = impl_->top().transform;
    float cs = std::cos(radians), sn = std::sin(radians);
    // Works on a copy because each result needs the old values of m. tx and ty carry over, so the
    // turn is about the current origin; with y down, positive angles turn clockwise.
    Affine r = m;
    r.a = m.a * cs + m.c * sn;
    r.b = m.b * cs + m.d * sn;
    r.c = -m.a * sn + m.c * cs;
    r.d = -m.b * sn + m.d * cs;
    m = r;
}

// Clamping means a nested view can only fade further, never undo its parent's fading.
void GlCanvas::multiplyAlpha(float alpha) { impl_->top().alpha *= std::clamp(alpha, 0.f, 1.f); }

void GlCanvas::clipTo(const Rect& rect) {
    State& s = impl_->top();
    // Clipping is by scissor box: a rotated clip takes the box around it.
    Point corners[4] = {s.transform.apply({rect.minX(), rect.minY()}), s.transform.apply({rect.maxX(), rect.minY()}),
                        s.transform.apply({rect.minX(), rect.maxY()}), s.transform.apply({rect.maxX(), rect.maxY()})};
    // Finds the smallest upright box around the four corners; a 10 x 10 square turned by 45
    // degrees gives one about 14.1 on a side.
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    Rect box{x0, y0, x1 - x0, y1 - y0};
    // Intersecting with the clip in force means a nested clip can shrink the visible area but not
    // widen it.
    s.clip = s.clip ? s.clip->intersection(box) : box;
    impl_->applyClip();
}

}  // namespace platform
