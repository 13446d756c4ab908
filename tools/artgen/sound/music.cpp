// The music: a relaxed loop for the menus and a livelier piece for the levels. Each is a chord
// a bar (soft pad), a bass line, a plucked melody with an echo, and light drums, all in a major
// key. The menu loop wraps its tails around so it repeats seamlessly; the level music is
// played once, so it ends on the home chord and rings out.
#include <cmath>

#include "recipes.h"
#include "synth.h"

namespace artgen::sound {
namespace {

constexpr int kRest = -100;
constexpr int kMajorScale[7] = {0, 2, 4, 5, 7, 9, 11};

struct Note {
    int degree;   // step of the major scale above the key note (7 = an octave up), or kRest
    int eighths;  // length in eighth notes
};

struct Song {
    int keyNote;                 // MIDI note of the key in the melody's octave
    double beatsPerMinute;
    std::vector<int> chords;     // one a bar: the scale step the triad is built on
    std::vector<Note> melody;
    bool loops;
    bool backbeat;               // snare on beats 2 and 4
};

int semitones(int degree) {
    const int octave = (degree >= 0 ? degree : degree - 6) / 7;
    return 12 * octave + kMajorScale[degree - 7 * octave];
}

std::vector<float> renderSong(const Song& song) {
    const double beat = 60.0 / song.beatsPerMinute;
    const double bar = 4.0 * beat;
    const double length = bar * static_cast<double>(song.chords.size());
    Track mix(song.loops ? length : length + 1.5, song.loops);

    // 1. Pad: the bar's triad, an octave below the melody, swelling in and out.
    // 2. Bass: root on beat 1, root on the "and" of 2, fifth on 3, octave on 4.
    for (size_t b = 0; b < song.chords.size(); ++b) {
        const double start = bar * static_cast<double>(b);
        const int root = song.chords[b];
        const bool last = !song.loops && b + 1 == song.chords.size();
        for (int step : {0, 2, 4}) {
            Tone pad;
            pad.hz = noteHz(song.keyNote - 12 + semitones(root + step));
            pad.attack = 0.25;
            pad.seconds = last ? bar + 0.6 : bar - 0.05;
            pad.decay = 6.0;
            pad.release = 0.3;
            pad.gain = 0.055f;
            pad.harmonics[1] = 0.3f;
            addTone(mix, start, pad);
        }
        const int bassRoot = song.keyNote - 24 + semitones(root);
        const struct { double at; int offset; } bassLine[] = {
            {0.0, 0}, {1.5, 0}, {2.0, 7}, {3.0, 12}};
        for (const auto& hit : bassLine) {
            if (last && hit.at > 0.0) break;  // the last bar of the level music holds its root
            Tone bass;
            bass.hz = noteHz(bassRoot + hit.offset);
            bass.attack = 0.01;
            bass.seconds = last ? bar : beat * 0.9;
            bass.decay = last ? 1.2 : 0.5;
            bass.release = 0.06;
            bass.gain = 0.3f;
            bass.harmonics[1] = 0.4f;
            bass.harmonics[2] = 0.1f;
            addTone(mix, start + hit.at * beat, bass);
        }
    }

    // 3. Melody, plucked, with two fading echoes three eighths apart.
    double at = 0.0;
    for (const Note& note : song.melody) {
        const double held = note.eighths * beat / 2.0;
        if (note.degree != kRest) {
            for (int echo = 0; echo < 3; ++echo) {
                Tone pluck;
                pluck.hz = noteHz(song.keyNote + semitones(note.degree));
                pluck.attack = 0.006;
                pluck.seconds = held * 0.92;
                pluck.decay = 0.35 + 0.05 * note.eighths;
                pluck.release = 0.07;
                pluck.gain = 0.2f * static_cast<float>(std::pow(0.3, echo));
                pluck.harmonics[1] = 0.18f;
                pluck.harmonics[2] = 0.1f;
                pluck.harmonics[3] = 0.04f;
                addTone(mix, at + echo * 1.5 * beat, pluck);
            }
        }
        at += held;
    }

    // 4. Drums: kick on 1 and 3, hats on the eighths, snare on 2 and 4 when the song has a backbeat.
    const size_t drumBars = song.loops ? song.chords.size() : song.chords.size() - 1;
    uint32_t seed = 0x2468acu;
    for (size_t b = 0; b < drumBars; ++b) {
        const double start = bar * static_cast<double>(b);
        addKick(mix, start, 0.35f);
        addKick(mix, start + 2.0 * beat, 0.3f);
        if (song.backbeat) {
            addSnare(mix, start + beat, 0.22f, seed++);
            addSnare(mix, start + 3.0 * beat, 0.22f, seed++);
        }
        for (int e = 0; e < 8; ++e) addHat(mix, start + e * beat / 2.0, e % 2 == 0 ? 0.06f : 0.035f, seed++);
    }
    if (!song.loops) addKick(mix, bar * static_cast<double>(drumBars), 0.35f);
    return mix.samples;
}

// The menus: F major, unhurried, I-vi-IV-V twice (8 bars at 100 beats a minute, 19.2 s).
std::vector<float> renderMenuMusic() {
    Song song;
    song.keyNote = 65;  // F4
    song.beatsPerMinute = 100.0;
    song.chords = {0, 5, 3, 4, 0, 5, 3, 4};
    song.melody = {
        {4, 3}, {2, 1}, {4, 2}, {7, 2},   {5, 3}, {4, 1}, {2, 4},
        {3, 2}, {5, 2}, {3, 2}, {2, 2},   {1, 2}, {4, 2}, {6, 4},
        {7, 3}, {6, 1}, {7, 2}, {9, 2},   {8, 3}, {7, 1}, {5, 4},
        {3, 2}, {5, 2}, {8, 2}, {7, 2},   {6, 2}, {4, 2}, {1, 2}, {kRest, 2},
    };
    song.loops = true;
    song.backbeat = false;
    return renderSong(song);
}

// A level: G major, brisk, I-V-vi-IV twice then IV-V-I (12 bars at 132 beats a minute, 21.8 s).
std::vector<float> renderWorldMusic() {
    Song song;
    song.keyNote = 67;  // G4
    song.beatsPerMinute = 132.0;
    song.chords = {0, 4, 5, 3, 0, 4, 5, 3, 3, 4, 0, 0};
    song.melody = {
        {4, 1}, {4, 1}, {2, 1}, {4, 1}, {7, 2}, {4, 2},
        {5, 1}, {4, 1}, {3, 1}, {4, 1}, {1, 4},
        {2, 1}, {4, 1}, {6, 2}, {5, 1}, {4, 1}, {2, 2},
        {3, 2}, {5, 2}, {7, 2}, {5, 1}, {4, 1},
        {7, 1}, {7, 1}, {6, 1}, {7, 1}, {9, 2}, {7, 2},
        {8, 1}, {7, 1}, {6, 1}, {5, 1}, {4, 4},
        {5, 2}, {6, 1}, {7, 1}, {9, 2}, {7, 2},
        {7, 2}, {5, 2}, {3, 2}, {4, 2},
        {3, 1}, {5, 1}, {7, 1}, {5, 1}, {3, 2}, {5, 2},
        {4, 1}, {6, 1}, {8, 1}, {6, 1}, {4, 2}, {1, 2},
        {7, 2}, {4, 2}, {2, 2}, {4, 2},
        {7, 6}, {kRest, 2},
    };
    song.loops = false;
    song.backbeat = true;
    return renderSong(song);
}

}  // namespace

std::vector<Recipe> musicRecipes() {
    return {
        {"musicaMenu", &renderMenuMusic},
        {"mundo1", &renderWorldMusic},
    };
}

}  // namespace artgen::sound
