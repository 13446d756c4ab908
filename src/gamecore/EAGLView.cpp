#include "gamecore/EAGLView.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cmath>
#include <iterator>

#include "platform/core/log.h"
#include "platform/gfx/gl_context.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_loader.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/window.h"

namespace {

// The framebuffer-object functions of GL ES 1.1 (an extension: the library does not export them).
struct FuncoesDeFramebuffer {
    PFNGLGENFRAMEBUFFERSOESPROC gen = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC del = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC texture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC status = nullptr;
    bool ok() const { return gen && del && bind && texture2D && status; }
};

FuncoesDeFramebuffer funcoes(platform::GlContext& context) {
    FuncoesDeFramebuffer f;
    f.gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSOESPROC>(context.procAddress("glGenFramebuffersOES"));
    f.del = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSOESPROC>(context.procAddress("glDeleteFramebuffersOES"));
    f.bind = reinterpret_cast<PFNGLBINDFRAMEBUFFEROESPROC>(context.procAddress("glBindFramebufferOES"));
    f.texture2D = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DOESPROC>(context.procAddress("glFramebufferTexture2DOES"));
    f.status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSOESPROC>(context.procAddress("glCheckFramebufferStatusOES"));
    return f;
}

}  // namespace

// The fixed-function state the scene relies on between frames.
struct EAGLView::EstadoGL {
    struct Array {
        GLenum nome;  // GL_VERTEX_ARRAY ...
        GLenum consultaPonteiro, consultaTamanho, consultaTipo, consultaPasso, consultaBuffer;
        GLboolean ligado = GL_FALSE;
        GLint tamanho = 4, tipo = GL_FLOAT, passo = 0, buffer = 0;
        void* ponteiro = nullptr;
    };
    static constexpr GLenum kCapacidades[] = {GL_BLEND,      GL_TEXTURE_2D, GL_ALPHA_TEST, GL_DEPTH_TEST,
                                              GL_CULL_FACE,  GL_DITHER,     GL_FOG,        GL_LIGHTING,
                                              GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_POINT_SMOOTH, GL_LINE_SMOOTH};
    GLboolean capacidades[std::size(kCapacidades)] = {};
    GLfloat projecao[16], modelo[16], textura[16];
    GLint modoDaMatriz = GL_MODELVIEW;
    GLint origemBlend = GL_ONE, destinoBlend = GL_ZERO;
    GLfloat corDeLimpeza[4] = {0, 0, 0, 0};
    GLfloat cor[4] = {1, 1, 1, 1};
    GLint texturaLigada = 0, bufferDeVertices = 0, bufferDeIndices = 0, modoDoTexEnv = GL_MODULATE, faceDeFrente = GL_CCW;
    GLint modoDeSombra = GL_SMOOTH;
    GLfloat tamanhoDoPonto = 1, larguraDaLinha = 1;
    Array arrays[4] = {
        {GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
         GL_VERTEX_ARRAY_BUFFER_BINDING},
        {GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_SIZE,
         GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING},
        {GL_COLOR_ARRAY, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE,
         GL_COLOR_ARRAY_BUFFER_BINDING},
        {GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_POINTER, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE,
         GL_NORMAL_ARRAY_BUFFER_BINDING},
    };

    void guarda() {
        for (size_t i = 0; i < std::size(kCapacidades); ++i) capacidades[i] = glIsEnabled(kCapacidades[i]);
        glGetIntegerv(GL_MATRIX_MODE, &modoDaMatriz);
        glGetFloatv(GL_PROJECTION_MATRIX, projecao);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelo);
        glGetFloatv(GL_TEXTURE_MATRIX, textura);
        glGetIntegerv(GL_BLEND_SRC, &origemBlend);
        glGetIntegerv(GL_BLEND_DST, &destinoBlend);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, corDeLimpeza);
        glGetFloatv(GL_CURRENT_COLOR, cor);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texturaLigada);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bufferDeVertices);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bufferDeIndices);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &modoDoTexEnv);
        glGetIntegerv(GL_FRONT_FACE, &faceDeFrente);
        glGetIntegerv(GL_SHADE_MODEL, &modoDeSombra);
        glGetFloatv(GL_POINT_SIZE, &tamanhoDoPonto);
        glGetFloatv(GL_LINE_WIDTH, &larguraDaLinha);
        for (Array& a : arrays) {
            a.ligado = glIsEnabled(a.nome);
            glGetPointerv(a.consultaPonteiro, &a.ponteiro);
            if (a.consultaTamanho) glGetIntegerv(a.consultaTamanho, &a.tamanho);
            glGetIntegerv(a.consultaTipo, &a.tipo);
            glGetIntegerv(a.consultaPasso, &a.passo);
            glGetIntegerv(a.consultaBuffer, &a.buffer);
        }
    }

    void aplica() const {
        for (size_t i = 0; i < std::size(kCapacidades); ++i)
            capacidades[i] ? glEnable(kCapacidades[i]) : glDisable(kCapacidades[i]);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projecao);
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(textura);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelo);
        glMatrixMode(static_cast<GLenum>(modoDaMatriz));
        glBlendFunc(static_cast<GLenum>(origemBlend), static_cast<GLenum>(destinoBlend));
        glClearColor(corDeLimpeza[0], corDeLimpeza[1], corDeLimpeza[2], corDeLimpeza[3]);
        glColor4f(cor[0], cor[1], cor[2], cor[3]);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texturaLigada));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, modoDoTexEnv);
        glFrontFace(static_cast<GLenum>(faceDeFrente));
        glShadeModel(static_cast<GLenum>(modoDeSombra));
        glPointSize(tamanhoDoPonto);
        glLineWidth(larguraDaLinha);
        for (const Array& a : arrays) {
            // A pointer is an offset into the buffer that was bound when it was given.
            glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.buffer));
            switch (a.nome) {
                case GL_VERTEX_ARRAY: glVertexPointer(a.tamanho, a.tipo, a.passo, a.ponteiro); break;
                case GL_TEXTURE_COORD_ARRAY: glTexCoordPointer(a.tamanho, a.tipo, a.passo, a.ponteiro); break;
                case GL_COLOR_ARRAY: glColorPointer(a.tamanho, a.tipo, a.passo, a.ponteiro); break;
                default: glNormalPointer(a.tipo, a.passo, a.ponteiro); break;
            }
            a.ligado ? glEnableClientState(a.nome) : glDisableClientState(a.nome);
        }
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bufferDeVertices));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(bufferDeIndices));
    }
};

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
    const FuncoesDeFramebuffer f = funcoes(*context_);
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
        const FuncoesDeFramebuffer f = funcoes(*context_);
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
    const FuncoesDeFramebuffer f = funcoes(*context_);
    f.bind(GL_FRAMEBUFFER_OES, defaultFramebuffer_);
    glViewport(0, 0, framebufferWidth_, framebufferHeight_);
    if (estadoDoJogo_) estadoDoJogo_->aplica();
    return true;
}

void EAGLView::guardaEstadoDoJogo() {
    if (!contextUsable() || !context_->isCurrent()) return;
    if (!estadoDoJogo_) estadoDoJogo_ = std::make_unique<EstadoGL>();
    estadoDoJogo_->guarda();
}

bool EAGLView::presentFramebuffer() {
    if (!contextUsable() || !context_->makeCurrent()) return false;
    guardaEstadoDoJogo();
    // Leave nothing of the scene's GL state behind that the window's own drawing does not set
    // itself: vertex buffers would turn its vertex pointers into offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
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
    glColor4f(alfa, alfa, alfa, alfa);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, uv);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    if (opaco) glEnable(GL_BLEND);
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
