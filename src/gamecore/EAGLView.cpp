#include "gamecore/EAGLView.h"

#include <cmath>

#include "gamecore/framebuffer_functions.h"

#include "platform/core/log.h"
#include "platform/gfx/gl_context.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/window.h"

namespace {

FramebufferFunctions procuraFuncoes(platform::GlContext& context) {
    FramebufferFunctions f;
    f.gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(context.procAddress("glGenFramebuffersOES"));
    f.del = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSOESPROC>(context.procAddress("glDeleteFramebuffersOES"));
    f.bind = reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(context.procAddress("glBindFramebufferOES"));
    f.texture2D = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DOESPROC>(context.procAddress("glFramebufferTexture2DOES"));
    f.status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>(context.procAddress("glCheckFramebufferStatusOES"));
    f.attachment = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVOESPROC>(
        context.procAddress("glGetFramebufferAttachmentParameterivOES"));
    return f;
}

}  // namespace

FramebufferFunctions funcoesDeFramebuffer(platform::GlContext& context) {
    // The addresses hold for every context (EGL and GLX promise it): looked up once, not in
    // every frame (the game view binds its framebuffer and the sky is copied in each one).
    static FramebufferFunctions guardadas;
    if (!guardadas.ok()) guardadas = procuraFuncoes(context);
    return guardadas;
}

EAGLView::EAGLView(platform::Rect frame) : View(frame) {
    // The layer is opaque: nothing of the screens under it shows through.
    setBackgroundColor(platform::Color::black());
}

EAGLView::~EAGLView() { deleteFramebuffer(); }

bool EAGLView::contextUsable() const {
    // The context dies with the window it draws; after that its names are gone with it.
    return context_ != nullptr && !(hasLifetime_ && contextLifetime_.expired());
}

void EAGLView::setContext(platform::GlContext* context) {
    if (context == context_) return;
    deleteFramebuffer();
    context_ = context;
    hasLifetime_ = false;
    contextLifetime_.reset();
    if (platform::Window* janela = platform::Window::current()) {
        contextLifetime_ = janela->lifetime();
        hasLifetime_ = true;
    }
}

void EAGLView::createFramebuffer() {
    if (!contextUsable() || defaultFramebuffer_ != 0) return;
    if (!context_->makeCurrent()) return;
    const FramebufferFunctions f = funcoesDeFramebuffer(*context_);
    if (!f.ok()) {
        platform::logf("Failed to make complete framebuffer object %x", 0u);
        return;
    }
    const float escala = platform::ScreenMetrics::current().scale;
    framebufferWidth_ = std::max(1, static_cast<int>(std::lround(bounds().size.width * escala)));
    framebufferHeight_ = std::max(1, static_cast<int>(std::lround(bounds().size.height * escala)));

    GLuint textura = 0;
    glGenTextures(1, &textura);
    glBindTexture(GL_TEXTURE_2D, textura);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, framebufferWidth_, framebufferHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    colorRenderbuffer_ = textura;
    filter_ = GL_LINEAR;

    GLuint fb = 0;
    f.gen(1, &fb);
    f.bind(GL_FRAMEBUFFER_OES, fb);
    f.texture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, textura, 0);
    defaultFramebuffer_ = fb;
    const GLenum status = f.status(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) platform::logf("Failed to make complete framebuffer object %x", status);
    // A fresh frame is black until the game draws into it.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    framesPresented_ = 0;
}

void EAGLView::deleteFramebuffer() {
    if (!contextUsable()) {
        defaultFramebuffer_ = colorRenderbuffer_ = 0;
        return;
    }
    if (defaultFramebuffer_ == 0 && colorRenderbuffer_ == 0) return;
    if (!context_->makeCurrent()) return;
    if (defaultFramebuffer_ != 0) {
        const FramebufferFunctions f = funcoesDeFramebuffer(*context_);
        GLuint fb = defaultFramebuffer_;
        if (f.ok()) {
            f.bind(GL_FRAMEBUFFER_OES, 0);
            f.del(1, &fb);
        }
        defaultFramebuffer_ = 0;
    }
    if (colorRenderbuffer_ != 0) {
        GLuint textura = colorRenderbuffer_;
        glDeleteTextures(1, &textura);
        colorRenderbuffer_ = 0;
    }
}

bool EAGLView::setFramebuffer() {
    if (!contextUsable() || !context_->makeCurrent()) return false;
    if (defaultFramebuffer_ == 0) createFramebuffer();
    if (defaultFramebuffer_ == 0) return false;
    const FramebufferFunctions f = funcoesDeFramebuffer(*context_);
    f.bind(GL_FRAMEBUFFER_OES, defaultFramebuffer_);
    glViewport(0, 0, framebufferWidth_, framebufferHeight_);
    return true;
}

bool EAGLView::presentFramebuffer() {
    if (!contextUsable() || !context_->makeCurrent()) return false;
    // The window's drawing keeps the game's GL state as it finds it (the canvas saves and
    // restores it), so the next frame of the scene starts from the state it left.
    glFlush();
    context_->bindDrawable();
    ++framesPresented_;
    return true;
}

void EAGLView::layoutSubviews() {
    // The content scale is the main screen's; a new size needs a new framebuffer.
    const float escala = platform::ScreenMetrics::current().scale;
    const int largura = static_cast<int>(std::lround(bounds().size.width * escala));
    const int altura = static_cast<int>(std::lround(bounds().size.height * escala));
    if (defaultFramebuffer_ != 0 && (largura != framebufferWidth_ || altura != framebufferHeight_)) deleteFramebuffer();
}

void EAGLView::draw(platform::Canvas& canvas) const {
    canvas.fillRect(bounds(), platform::Color::black());
    if (colorRenderbuffer_ == 0 || framesPresented_ == 0 || !contextUsable()) return;
    if (!canvas.noteContent(this, framesPresented_)) return;
    // Where the window draws this view now: the presentation frames of the chain (a screen
    // sliding in moves it), in window points, which is what the canvas draws in.
    platform::Point origem = bounds().origin;
    float alfa = 1;
    for (const View* v = this; v; v = v->superview()) {
        const platform::Rect f = v->presentationFrame();
        origem.x += f.origin.x - v->bounds().origin.x;
        origem.y += f.origin.y - v->bounds().origin.y;
        alfa *= v->presentationAlpha();
    }
    const platform::Size tamanho = bounds().size;
    const GLfloat vertices[8] = {origem.x, origem.y, origem.x + tamanho.width, origem.y,
                                 origem.x, origem.y + tamanho.height, origem.x + tamanho.width,
                                 origem.y + tamanho.height};
    // The framebuffer's first row is the bottom of the picture.
    static const GLfloat uv[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    const bool opaco = alfa >= 1;
    if (opaco) glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, colorRenderbuffer_);
    // Shown pixel for pixel, each pixel is its texel, which the nearest texel gives as filtering
    // does, reading one texel a pixel instead of four (a software renderer's cost). Scaled, or
    // moved by part of a pixel, the picture is filtered.
    const GLint filtro = showsPixelForPixel(origem, tamanho) ? GL_NEAREST : GL_LINEAR;
    if (filtro != filter_) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filtro);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtro);
        filter_ = filtro;
    }
    glColor4f(alfa, alfa, alfa, alfa);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, uv);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    if (opaco) glEnable(GL_BLEND);
}

bool EAGLView::showsPixelForPixel(platform::Point origin, platform::Size size) const {
    const platform::Window* janela = window();
    if (janela == nullptr) return false;
    // The window's points fill the viewport, the picture's pixels.
    GLint vista[4] = {};
    glGetIntegerv(GL_VIEWPORT, vista);
    const platform::Size pontos = janela->bounds().size;
    if (pontos.width <= 0 || pontos.height <= 0) return false;
    const float ex = static_cast<float>(vista[2]) / pontos.width;
    const float ey = static_cast<float>(vista[3]) / pontos.height;
    const auto igual = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
    return igual(size.width * ex, static_cast<float>(framebufferWidth_)) &&
           igual(size.height * ey, static_cast<float>(framebufferHeight_)) &&
           igual(origin.x * ex, std::round(origin.x * ex)) && igual(origin.y * ey, std::round(origin.y * ey));
}

void EAGLView::registerLayoutType() {
    platform::registerLayoutViewType("EAGLView", [] { return std::make_shared<EAGLView>(); });
}

void EAGLView::touchesBegan(const platform::TouchList& touches, const platform::TouchEvent& event) {
    if (onTouchesBegan) onTouchesBegan(touches, event);
}

void EAGLView::touchesEnded(const platform::TouchList& touches, const platform::TouchEvent& event) {
    if (onTouchesEnded) onTouchesEnded(touches, event);
}

void EAGLView::touchesCancelled(const platform::TouchList& touches, const platform::TouchEvent& event) {
    // A finger taken away must not leave the penguin diving.
    if (onTouchesEnded) onTouchesEnded(touches, event);
}
