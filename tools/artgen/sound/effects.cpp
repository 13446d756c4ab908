// The short sound effects of a run: boosts, fish, landings and the two level-end jingles.
#include "recipes.h"
#include "synth.h"

namespace artgen::sound {
namespace {

// "toin": the springy boing of a boost (super fish, the magic penguin's push).
std::vector<float> renderToin() {
    Track track(0.42, false);
    Sweep boing;
    boing.fromHz = 220.0;
    boing.toHz = 520.0;
    boing.glide = 0.07;
    boing.wobble = 0.12;
    boing.wobbleHz = 16.0;
    boing.seconds = 0.42;
    boing.decay = 0.14;
    addSweep(track, 0.0, boing);
    return track.samples;
}

// "toinhoin": a fish eaten, two quick rising blips, the second higher.
std::vector<float> renderToinhoin() {
    Track track(0.36, false);
    Sweep first;
    first.fromHz = 520.0;
    first.toHz = 880.0;
    first.glide = 0.05;
    first.seconds = 0.12;
    first.decay = 0.05;
    first.gain = 0.45f;
    addSweep(track, 0.0, first);
    Sweep second = first;
    second.fromHz = 700.0;
    second.toHz = 1320.0;
    second.wobble = 0.04;
    second.wobbleHz = 22.0;
    second.seconds = 0.24;
    second.decay = 0.08;
    addSweep(track, 0.1, second);
    return track.samples;
}

// "plum": a soft thud and splash as the penguin lands past a hill top or comes out of a teleport.
std::vector<float> renderPlum() {
    Track track(0.3, false);
    Sweep thud;
    thud.fromHz = 190.0;
    thud.toHz = 70.0;
    thud.glide = 0.1;
    thud.seconds = 0.28;
    thud.decay = 0.08;
    thud.gain = 0.7f;
    addSweep(track, 0.0, thud);
    addPuff(track, 0.0, 0.16, 0.25f, 0x5eed01u);
    return track.samples;
}

// "win": level cleared, a bright rising major arpeggio that rings into a chord.
std::vector<float> renderWin() {
    Track track(1.5, false);
    const int notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
    for (int i = 0; i < 4; ++i) {
        Tone bell;
        bell.hz = noteHz(notes[i]);
        bell.seconds = 1.2 - 0.1 * i;
        bell.decay = 0.45;
        bell.release = 0.15;
        bell.gain = 0.22f;
        bell.harmonics[1] = 0.25f;
        bell.harmonics[2] = 0.12f;
        addTone(track, 0.1 * i, bell);
    }
    return track.samples;
}

// "gameoverbaixo": game over, three low falling notes ending on a gently wavering minor root.
std::vector<float> renderGameOver() {
    Track track(1.6, false);
    const int notes[] = {55, 51, 48};  // G3 Eb3 C3
    for (int i = 0; i < 3; ++i) {
        Tone low;
        low.hz = noteHz(notes[i]);
        low.attack = 0.02;
        low.seconds = i < 2 ? 0.26 : 0.9;
        low.decay = i < 2 ? 0.5 : 0.6;
        low.release = 0.12;
        low.gain = 0.35f;
        low.harmonics[1] = 0.3f;
        low.harmonics[2] = 0.2f;
        addTone(track, 0.3 * i, low);
    }
    return track.samples;
}

}  // namespace

std::vector<Recipe> effectRecipes() {
    return {
        {"toin", &renderToin},
        {"toinhoin", &renderToinhoin},
        {"plum", &renderPlum},
        {"win", &renderWin},
        {"gameoverbaixo", &renderGameOver},
    };
}

}  // namespace artgen::sound
