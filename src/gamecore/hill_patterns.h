// Hill patterns: long regular profiles that several levels share, and the writer of hill runs
// that both the patterns and the level cases use.
//
// A hill is written (a +r, b -f): from the valley where the previous hill ended, the first
// slope runs a units right and r up to the crest, the second b units right and f down to the
// next valley. Each new point comes from its predecessor: the step is added in double
// precision to the previous single-precision value and the sum is stored as single precision.
//
// Depends on: the game core's state (montanhasX, montanhasY, numeroDeMontanhas).
#pragma once

// Writes hill runs into the level's control points from point 0 onwards.
class MountainProfile {
public:
    // Point 0 at (0, alturaInicial).
    explicit MountainProfile(double alturaInicial);

    void morro(double a, double r, double b, double f);
    void morros(int k, double a, double r, double b, double f);

    // Index of the last point written (the valley where the next hill starts).
    int ultimoPonto() const { return ponto_; }
    // Hill index of the next hill.
    int proximoMorro() const { return ponto_ / 2; }

private:
    void passo(double dx, double dy);
    int ponto_ = 0;
};

// Patterns 7 (N = 37) and 8 (N = 32); the level sets N first. Any other number writes nothing.
void startMontanhas(int padrao);
// Patterns 1 (N = 43), 4 (N = 75), 5 (N = 31) and 8 (N = 51) set N themselves; pattern 6
// (N = 32) leaves it to the level. Any other number writes nothing.
void startMontanhas2(int padrao);
