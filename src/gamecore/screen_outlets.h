// What the game core writes on the game screen, kept whether or not the screen's views exist
// yet: a text that a label outlet shows, whether an outlet is visible, and the picture an
// image outlet shows. Each keeps its
// value and, once its outlet is bound, shows it there at once; writing it later changes the
// view straight away. The value is the truth: screen code writes these too, never the views'
// own text or hidden flag, so reading one always tells what the screen shows.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

class ShownText {
public:
    explicit ShownText(std::string inicial = {}) : texto_(std::move(inicial)) {}
    ShownText(const ShownText&) = delete;
    // Assigning one to another copies the text only (a = b = "..." sets both).
    ShownText& operator=(const ShownText& outro) { return *this = outro.texto_; }

    ShownText& operator=(std::string texto) {
        texto_ = std::move(texto);
        if (label_) label_->setText(texto_);
        return *this;
    }
    operator const std::string&() const { return texto_; }
    const std::string& str() const { return texto_; }
    bool operator==(std::string_view outro) const { return texto_ == outro; }

    // Shows the kept text on `label` from now on (nullptr unbinds).
    void liga(platform::Label* label) {
        label_ = label;
        if (label_) label_->setText(texto_);
    }

private:
    std::string texto_;
    platform::Label* label_ = nullptr;
};

class ShownVisibility {
public:
    explicit ShownVisibility(bool inicial) : visivel_(inicial) {}
    ShownVisibility(const ShownVisibility&) = delete;
    ShownVisibility& operator=(const ShownVisibility& outro) { return *this = outro.visivel_; }

    ShownVisibility& operator=(bool visivel) {
        visivel_ = visivel;
        if (view_) view_->setHidden(!visivel_);
        return *this;
    }
    operator bool() const { return visivel_; }

    // Shows or hides `view` by the kept value from now on (nullptr unbinds).
    void liga(platform::View* view) {
        view_ = view;
        if (view_) view_->setHidden(!visivel_);
    }

private:
    bool visivel_;
    platform::View* view_ = nullptr;
};

class ShownPicture {
public:
    explicit ShownPicture(std::string imagem = {}) : imagem_(std::move(imagem)) {}
    ShownPicture(const ShownPicture&) = delete;
    ShownPicture& operator=(const ShownPicture&) = delete;

    // A bundle image by name; drops the picture.
    void mostraImagem(std::string imagem) {
        imagem_ = std::move(imagem);
        foto_.reset();
        aplica();
    }
    // A picture made at run time over the bundle image; nullptr keeps what is shown.
    void mostraFoto(std::shared_ptr<const platform::Image> foto) {
        if (!foto) return;
        foto_ = std::move(foto);
        aplica();
    }
    const std::string& imagem() const { return imagem_; }
    const std::shared_ptr<const platform::Image>& foto() const { return foto_; }

    void liga(platform::ImageView* view) {
        view_ = view;
        aplica();
    }

private:
    void aplica() {
        if (!view_) return;
        view_->setImageName(imagem_);
        view_->setPicture(foto_);
    }
    std::string imagem_;
    std::shared_ptr<const platform::Image> foto_;
    platform::ImageView* view_ = nullptr;
};
