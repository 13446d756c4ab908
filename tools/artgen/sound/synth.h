// A small additive synthesiser for the generated sounds: tones with a few harmonics and a
// pluck or swell envelope, pitch sweeps, drum hits and noise, mixed into a float buffer.
// Everything is plain arithmetic with fixed seeds, so the same call gives the same samples.
#pragma once
#include <cstdint>
#include <vector>

namespace artgen::sound {

inline constexpr int kSampleRate = 22050;

// A mix buffer. When it loops, sound that runs past the end continues at the start, so the
// music joins up without a click when it repeats.
struct Track {
    Track(double seconds, bool loops);
    std::vector<float> samples;
    bool loops;
    void add(int64_t index, float value);
    int64_t at(double seconds) const { return static_cast<int64_t>(seconds * kSampleRate + 0.5); }
};

// Frequency of a MIDI note number (69 = A 440 Hz).
double noteHz(int midiNote);

struct Tone {
    double hz = 440.0;
    double seconds = 0.5;      // how long the note is held before it fades
    double attack = 0.005;     // seconds to full level
    double decay = 0.4;        // time constant of the fall while held (large = sustained)
    double release = 0.08;     // fade after the held part
    float gain = 0.3f;
    float harmonics[4] = {1.0f, 0.0f, 0.0f, 0.0f};  // weights of partials 1..4
};

void addTone(Track& track, double start, const Tone& tone);

// A tone whose pitch glides exponentially from `fromHz` to `toHz` over `glide` seconds, with a
// vibrato of `wobble` (fraction of pitch) at `wobbleHz` that dies away with the sound.
struct Sweep {
    double fromHz = 200.0, toHz = 600.0, glide = 0.1;
    double wobble = 0.0, wobbleHz = 12.0;
    double seconds = 0.4, decay = 0.15;
    float gain = 0.5f;
};
void addSweep(Track& track, double start, const Sweep& sweep);

// Drum-like hits.
void addKick(Track& track, double start, float gain);
void addHat(Track& track, double start, float gain, uint32_t seed);
void addSnare(Track& track, double start, float gain, uint32_t seed);
// A soft low-passed noise puff (air, a splash).
void addPuff(Track& track, double start, double seconds, float gain, uint32_t seed);

// Scales the mix so its loudest sample sits at `peak` and converts it to 16-bit samples.
std::vector<int16_t> toPcm(const std::vector<float>& samples, float peak = 0.8f);

}  // namespace artgen::sound
