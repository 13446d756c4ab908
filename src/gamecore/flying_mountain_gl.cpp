// The floating mountains' GL buffers and drawing (see flying_mountain.h): a floor mesh and a
// ceiling mesh sharing their texture coordinates and triangle indices.
#include <GLES/gl.h>


#include "gamecore/flying_mountain.h"
#include "gamecore/scene_drawing.h"

namespace {

void apagaBuffer(unsigned& nome) {
    if (nome != 0) glDeleteBuffers(1, &nome);
    nome = 0;
}

// A static-draw array buffer with the island's mesh: its rows up to the last one it indexes
// (the level's arrays would be 8 * V bytes; rows past the island's are never drawn).
unsigned bufferDePares(const std::vector<Vec2>& dados) {
    unsigned nome = 0;
    glGenBuffers(1, &nome);
    glBindBuffer(GL_ARRAY_BUFFER, nome);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dados.size() * sizeof(Vec2)), dados.data(),
                 GL_STATIC_DRAW);
    return nome;
}

}  // namespace

void FlyingMountain::montaBuffersGL() {
    if (!temContextoGL()) return;
    montanhasVertexBuffer_ = bufferDePares(montanhasVertices_);
    montanhasTexBuffer_ = bufferDePares(montanhasTexCoords_);
    tetoVertexBuffer_ = bufferDePares(tetoVertices_);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenBuffers(1, &montanhasIndicesBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, montanhasIndicesBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t)) * numeroDeIndices_,
                 verticesIndices_.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void FlyingMountain::drawWithVertexesPerMountain(int, unsigned textureId, int) const {
    // An island without triangles, or whose buffers were never made, draws nothing.
    if (!temContextoGL() || numeroDeIndices_ <= 0 || montanhasVertexBuffer_ == 0) return;
    glBindTexture(GL_TEXTURE_2D, textureId);
    glBindBuffer(GL_ARRAY_BUFFER, montanhasTexBuffer_);
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, montanhasIndicesBuffer_);
    for (const unsigned pedaco : {montanhasVertexBuffer_, tetoVertexBuffer_}) {
        glBindBuffer(GL_ARRAY_BUFFER, pedaco);
        glVertexPointer(2, GL_FLOAT, 0, nullptr);
        glDrawElements(GL_TRIANGLES, numeroDeIndices_, GL_UNSIGNED_SHORT, nullptr);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void FlyingMountain::deleteBuffers() {
    if (temContextoGL()) {
        apagaBuffer(tetoVertexBuffer_);
        apagaBuffer(montanhasVertexBuffer_);
        apagaBuffer(montanhasIndicesBuffer_);
        apagaBuffer(montanhasTexBuffer_);
    }
    tetoVertexBuffer_ = montanhasVertexBuffer_ = montanhasIndicesBuffer_ = montanhasTexBuffer_ = 0;
}
