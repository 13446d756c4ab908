// The synthesiser's voices. Oscillators keep their phase as a running sum so pitch can move
// smoothly; envelopes are attack ramps times exponential falls, ended by a linear release.
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace artgen::sound {
namespace {

// Each voice finds its first sample with at() and mixes its samples one at a time through add(),
// which deals with positions outside the buffer. Because voices only add, they can overlap, and
// none needs another to have run first. The kick and snare are presets built on the other voices.
// Sums in the buffer may pass 1.0, so toPcm has to come last, once the whole mix is known.
constexpr double kTwoPi = 6.283185307179586;

// xorshift32: white noise in [-1, 1] from a seed.
float nextNoise(uint32_t& state) {
    // Zero maps to itself and would give a constant -1, so callers pass `seed | 1u`. Seeds 2 and 3
    // therefore make the same noise.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
}

// Level of a held note at time t: attack ramp, exponential fall, linear release after `held`.
double envelope(double t, double attack, double decay, double held, double release) {
    double level = (attack > 0.0 ? std::min(1.0, t / attack) : 1.0) * std::exp(-t / decay);
    // The exponential fall goes on during the release; the ramp multiplies it and reaches exactly
    // zero at held + release.
    if (t > held) level *= std::max(0.0, 1.0 - (t - held) / release);
    return level;
}

}  // namespace

Track::Track(double seconds, bool loopsAround)
    : samples(static_cast<size_t>(seconds * kSampleRate + 0.5), 0.0f), loops(loopsAround) {}

// A looping track wraps the index both ways: with 10 samples, 12 lands on 2 and -3 on 7. Otherwise
// samples outside the buffer are dropped. The empty check must come first, as the modulo would
// divide by zero.
void Track::add(int64_t index, float value) {
    const auto size = static_cast<int64_t>(samples.size());
    if (size == 0) return;
    if (loops) index = ((index % size) + size) % size;
    if (index >= 0 && index < size) samples[static_cast<size_t>(index)] += value;
}

// Twelve semitones double the frequency: note 81 gives 880 Hz, note 57 gives 220 Hz.
double noteHz(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

void addTone(Track& track, double start, const Tone& tone) {
    // The oscillator turns a unit vector by a fixed angle each sample, and the harmonics come
    // from its sine and cosine by the multiple-angle formulas: far cheaper than sin() per partial.
    const int64_t first = track.at(start);
    // The release comes after the held time, so a tone lasts seconds + release; addSweep and
    // addPuff fit theirs inside `seconds`.
    const auto count = static_cast<int64_t>((tone.seconds + tone.release) * kSampleRate);
    const double step = kTwoPi * tone.hz / kSampleRate;
    const double turnCos = std::cos(step), turnSin = std::sin(step);
    // Multiplying by this once per sample tracks exp(-t / decay) without calling exp() in the
    // loop; decay must not be zero.
    const double fall = std::exp(-1.0 / (tone.decay * kSampleRate));
    double s1 = 0.0, c1 = 1.0, level = 1.0;
    for (int64_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double s2 = 2.0 * s1 * c1, c2 = 1.0 - 2.0 * s1 * s1;
        const double wave = tone.harmonics[0] * s1 + tone.harmonics[1] * s2 +
                            tone.harmonics[2] * s1 * (3.0 - 4.0 * s1 * s1) + tone.harmonics[3] * 2.0 * s2 * c2;
        double shape = tone.attack > 0.0 ? std::min(1.0, t / tone.attack) : 1.0;
        if (t > tone.seconds) shape *= std::max(0.0, 1.0 - (t - tone.seconds) / tone.release);
        track.add(first + i, static_cast<float>(tone.gain * shape * level * wave));

        // Both new values need the old sine, so it is kept until the cosine is done; overwriting
        // s1 first would change the vector's length and the tone's level.
        const double nextSin = s1 * turnCos + c1 * turnSin;
        c1 = c1 * turnCos - s1 * turnSin;
        s1 = nextSin;
        level *= fall;
    }
}

void addSweep(Track& track, double start, const Sweep& sweep) {
    const int64_t first = track.at(start);
    const auto count = static_cast<int64_t>(sweep.seconds * kSampleRate);
    double phase = 0.0;
    for (int64_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double glide = std::min(1.0, t / sweep.glide);
        // Equal times give equal pitch ratios: halfway from 200 to 600 Hz is about 346 Hz, not
        // 400. Once glide reaches 1 the pitch stays at toHz.
        double hz = sweep.fromHz * std::pow(sweep.toHz / sweep.fromHz, glide);
        hz *= 1.0 + sweep.wobble * std::exp(-t / sweep.decay) * std::sin(kTwoPi * sweep.wobbleHz * t);
        phase += kTwoPi * hz / kSampleRate;
        const double level = envelope(t, 0.004, sweep.decay, sweep.seconds - 0.03, 0.03);
        track.add(first + i, static_cast<float>(sweep.gain * level * std::sin(phase)));
    }
}

void addKick(Track& track, double start, float gain) {
    Sweep kick;
    kick.fromHz = 130.0;
    kick.toHz = 45.0;
    kick.glide = 0.08;
    kick.seconds = 0.22;
    kick.decay = 0.07;
    kick.gain = gain;
    addSweep(track, start, kick);
}

void addHat(Track& track, double start, float gain, uint32_t seed) {
    const int64_t first = track.at(start);
    const auto count = static_cast<int64_t>(0.05 * kSampleRate);
    uint32_t state = seed | 1u;
    float previous = 0.0f;
    for (int64_t i = 0; i < count; ++i) {
        const float white = nextNoise(state);
        const float bright = white - previous;  // a first difference keeps the hiss, drops the rumble
        previous = white;
        const double t = static_cast<double>(i) / kSampleRate;
        // The difference of two values in [-1, 1] spans [-2, 2], hence the 0.5. By the cut at 0.05
        // s the level has fallen to about 1.5%.
        track.add(first + i, static_cast<float>(gain * 0.5 * bright * std::exp(-t / 0.012)));
    }
}

void addSnare(Track& track, double start, float gain, uint32_t seed) {
    Tone body;
    body.hz = 190.0;
    body.seconds = 0.08;
    body.attack = 0.002;
    body.decay = 0.05;
    body.release = 0.03;
    body.gain = gain * 0.5f;
    addTone(track, start, body);
    // The noise outlasts the body: 0.14 s against 0.08 held plus 0.03 of release.
    addPuff(track, start, 0.14, gain * 0.6f, seed);
}

void addPuff(Track& track, double start, double seconds, float gain, uint32_t seed) {
    const int64_t first = track.at(start);
    const auto count = static_cast<int64_t>(seconds * kSampleRate);
    uint32_t state = seed | 1u;
    float smooth = 0.0f;
    for (int64_t i = 0; i < count; ++i) {
        smooth += 0.25f * (nextNoise(state) - smooth);  // one-pole low-pass
        const double t = static_cast<double>(i) / kSampleRate;
        const double level = envelope(t, 0.003, seconds / 3.0, seconds * 0.8, seconds * 0.2);
        track.add(first + i, static_cast<float>(gain * level * smooth));
    }
}

std::vector<int16_t> toPcm(const std::vector<float>& samples, float peak) {
    float loudest = 0.0f;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    // A silent mix gets scale 0 instead of a division by zero. With peak 0.8 and a loudest sample
    // of 2.0 the scale is 0.4, and that sample becomes 26214.
    const float scale = loudest > 0.0f ? peak / loudest : 0.0f;
    std::vector<int16_t> pcm;
    pcm.reserve(samples.size());
    for (float s : samples)
        pcm.push_back(static_cast<int16_t>(std::lround(std::clamp(s * scale, -1.0f, 1.0f) * 32767.0f)));
    return pcm;
}

}  // namespace artgen::sound
