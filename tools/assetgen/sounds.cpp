/*
 * Synthesises the sound effects from recipes keyed by name and writes them as WAV files. A recipe
 * adds layers such as bells, pitch glides and filtered noise into a Buffer at chosen start times,
 * and Finish then fades the end and normalises the result. Recipes that use noise seed their own
 * Rng with a fixed number, so an effect does not depend on which thread makes it. Within a recipe
 * the layers share that Rng, so adding or moving one changes the noise of those after it.
 * WriteSounds goes through SoundNames and looks the names up in the recipe map, so the two must
 * agree.
 */
#include "sounds.h"

#include "atlas.h"
#include "paint.h"
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace assetgen {
namespace {

// Being a double, it keeps the division of a sample index by the rate fractional, which gives
// seconds.
constexpr double kRate = kSampleRate;

// Mono samples, silent at first. Index turns a time into a sample position and lifts negative
// times to 0, but it does not cap at the end; callers take the minimum with s.size() so that a
// late layer is cut off, not written past the buffer.
struct Buffer {
    std::vector<float> s;
    explicit Buffer(double seconds) : s(static_cast<size_t>(seconds * kRate), 0.0f) {}
    size_t Index(double t) const { return static_cast<size_t>(std::max(0.0, t) * kRate); }
};

// Linear attack, exponential decay.
double Envelope(double t, double attack, double tau) {
    if (t < 0) return 0;
    // The rise reaches exactly 1 at t = attack, where the decay takes over without a jump. An
    // attack of 0 skips this line, so nothing is divided by zero.
    if (t < attack) return t / attack;
    // After each further tau seconds the level falls to about 37 percent of what it was.
    return std::exp(-(t - attack) / tau);
}

// RBJ band-pass biquad whose centre may change per sample.
class BandPass {
public:
    // A higher q gives a narrower band, so the noise sounds closer to a pitch.
    explicit BandPass(double q) : q_(q) {}
    double Run(double x, double centre) {
        // The centre is kept between 20 Hz and 45 percent of the sample rate (19845 Hz at 44.1
        // kHz), below the half-rate limit where the filter would stop working. Coefficients are
        // worked out anew for each sample, while the stored history carries on, so the centre can
        // glide.
        double w = 2 * M_PI * std::clamp(centre, 20.0, kRate * 0.45) / kRate;
        double alpha = std::sin(w) / (2 * q_);
        double a0 = 1 + alpha;
        double b0 = alpha / a0, b2 = -alpha / a0;
        double a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
        // The x1_ term is absent because its coefficient is 0 in this band-pass; x1_ is still
        // kept, since it becomes x2_ on the next sample.
        double y = b0 * x + b2 * x2_ - a1 * y1_ - a2 * y2_;
        // The older values must move first, or both history slots would end up holding the newest
        // sample.
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double q_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

class LowPass {
public:
    // One-pole smoothing: y_ moves by the fraction k_ towards the input at each sample. A cutoff
    // of 900 Hz at 44.1 kHz gives k_ = 1 - exp(-0.128), about 0.12.
    explicit LowPass(double cutoff) : k_(1 - std::exp(-2 * M_PI * cutoff / kRate)) {}
    double Run(double x) { return y_ += k_ * (x - y_); }

private:
    double k_;
    double y_ = 0;
};

// A struck tone: partials (ratio, amplitude) with a shared decay; higher partials die faster.
void AddBell(Buffer& b, double start, double freq, double amp, double tau,
             const std::vector<std::pair<double, double>>& partials, double length) {
    // A tone that runs past the end of the buffer is cut there, and one that starts beyond it adds
    // nothing.
    size_t i0 = b.Index(start), i1 = std::min(b.s.size(), b.Index(start + length));
    for (size_t i = i0; i < i1; ++i) {
        double t = (i - i0) / kRate;
        // The decay time is divided by the square root of the ratio: with tau 0.12, the partial at
        // 2.76 gets about 0.072 s.
        double v = 0;
        for (auto [ratio, a] : partials)
            v += a * std::sin(2 * M_PI * freq * ratio * t) *
                 Envelope(t, 0.004, tau / std::sqrt(ratio));
        b.s[i] += static_cast<float>(amp * v);
    }
}

// A sine whose pitch glides exponentially from f0 to f1.
void AddGlide(Buffer& b, double start, double length, double f0, double f1, double amp,
              double attack, double tau) {
    size_t i0 = b.Index(start), i1 = std::min(b.s.size(), b.Index(start + length));
    // The phase is summed step by step because the frequency changes; sin(2 pi f t) with a moving
    // f would not follow the intended pitch.
    double phase = 0;
    for (size_t i = i0; i < i1; ++i) {
        double t = (i - i0) / kRate;
        // Equal times cover equal musical intervals: halfway from 170 to 110 Hz the pitch is
        // sqrt(170 * 110), about 137 Hz. Both frequencies must be above zero.
        double f = f0 * std::pow(f1 / f0, t / length);
        phase += 2 * M_PI * f / kRate;
        b.s[i] += static_cast<float>(amp * std::sin(phase) * Envelope(t, attack, tau));
    }
}

// Band-passed noise; centre(t) and gain(t) shape it over its length.
void AddNoise(Buffer& b, Rng& rng, double start, double length, double q,
              const std::function<double(double)>& centre,
              const std::function<double(double)>& gain) {
    // A new filter for each call starts from silence, so no ringing carries over from an earlier
    // layer.
    BandPass filter(q);
    size_t i0 = b.Index(start), i1 = std::min(b.s.size(), b.Index(start + length));
    for (size_t i = i0; i < i1; ++i) {
        double t = (i - i0) / kRate;
        // Maps [0, 1) to [-1, 1), so the noise is centred on zero.
        double white = rng.Uniform() * 2 - 1;
        b.s[i] += static_cast<float>(filter.Run(white, centre(t)) * gain(t));
    }
}

// A short paper tick: a few milliseconds of bright noise.
void AddTick(Buffer& b, Rng& rng, double start, double centre, double amp, double tau) {
    // Eight decay times are enough for the tick to fall below a thousandth of its peak; a tau of
    // 0.003 gives 24 ms of noise.
    AddNoise(
        b, rng, start, tau * 8, 1.5, [=](double) { return centre; },
        [=](double t) { return amp * Envelope(t, 0.0005, tau); });
}

// A soft low thump under a card landing on cloth.
void AddThump(Buffer& b, Rng& rng, double start, double amp) {
    // The thump has two layers: a falling tone of 90 ms for the body and 60 ms of muffled noise
    // for the contact.
    AddGlide(b, start, 0.09, 170, 110, amp, 0.002, 0.022);
    LowPass lp(1800);
    size_t i0 = b.Index(start), i1 = std::min(b.s.size(), b.Index(start + 0.06));
    for (size_t i = i0; i < i1; ++i) {
        double t = (i - i0) / kRate;
        b.s[i] += static_cast<float>(0.8 * amp * lp.Run(rng.Uniform() * 2 - 1) *
                                     Envelope(t, 0.001, 0.01));
    }
}

// A card drawn across paper: the noise darkens from 3600 to 1800 Hz while its gain swells and dies
// as a squared sine, leaning towards the start. A tick at 85 percent of the length marks the end
// of the movement.
void Slide(Buffer& b, Rng& rng, double start, double length, double amp) {
    AddNoise(
        b, rng, start, length, 1.1, [=](double t) { return 3600 - 1800 * t / length; },
        [=](double t) {
            double x = t / length;
            return amp * std::pow(std::sin(M_PI * std::min(1.0, x)), 2) * (1 - 0.4 * x);
        });
    AddTick(b, rng, start + length * 0.85, 2500, amp * 0.8, 0.004);
}

// The gain climbs from 0 to 0.5 at the fraction peakAt of the length and falls back to 0, squared
// for a soft start and end. With peakAt 0.7, the point x = 0.35 gives shape 0.5 and gain 0.125.
void Whoosh(Buffer& b, Rng& rng, double length, double f0, double f1, double peakAt) {
    AddNoise(
        b, rng, 0, length, 0.9, [=](double t) { return f0 * std::pow(f1 / f0, t / length); },
        [=](double t) {
            double x = t / length;
            double shape = x < peakAt ? x / peakAt : (1 - x) / (1 - peakAt);
            return 0.5 * shape * shape;
        });
}

const std::vector<std::pair<double, double>> kBell{{1, 1}, {2, 0.35}, {3, 0.15}, {4.2, 0.08}};
// Ratios away from whole numbers give a metallic ring, in contrast to the mostly harmonic kBell.
const std::vector<std::pair<double, double>> kChime{{1, 1}, {2.76, 0.3}, {5.4, 0.12}};

std::vector<float> Finish(Buffer b, float peak) {
    // Fade the last 8 ms so no effect ends on a click.
    size_t fade = std::min(b.s.size(), static_cast<size_t>(0.008 * kRate));
    // Counts back from the end, so i = 0 silences the very last sample. The fade comes before
    // Normalize, which therefore works on the samples as they will be heard.
    for (size_t i = 0; i < fade; ++i)
        b.s[b.s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    Normalize(b.s, peak);
    // A member of a local is not moved by a plain return, so std::move avoids copying the samples.
    return std::move(b.s);
}

using Synth = std::function<std::vector<float>()>;

// The map is built on first use, and C++ makes that initialisation run once even when several
// threads arrive together. Afterwards it is only read.
const std::map<std::string, Synth>& Synths() {
    static const std::map<std::string, Synth> synths{
        {"place_card-wav",
         [] {
             Buffer b(0.14);
             Rng rng(11);
             AddThump(b, rng, 0.0, 0.6);
             AddTick(b, rng, 0.0, 3200, 0.35, 0.003);
             return Finish(b, 0.7f);
         }},
        {"cardbacksite-wav",
         [] {
             Buffer b(0.45);
             Rng rng(12);
             AddThump(b, rng, 0.0, 0.5);
             AddTick(b, rng, 0.0, 3800, 0.3, 0.003);
             // Both chimes are given lengths that end within the 0.45 s buffer: 0.015 + 0.43 =
             // 0.445 and 0.05 + 0.4 = 0.45.
             AddBell(b, 0.015, 1568, 0.25, 0.12, kChime, 0.43);
             AddBell(b, 0.05, 2093, 0.15, 0.1, kChime, 0.4);
             return Finish(b, 0.7f);
         }},
        {"card_error-wav",
         [] {
             Buffer b(0.3);
             // Two low, soft-edged tones stepping down: a gentle "no".
             for (auto [start, f] : {std::pair{0.0, 233.0}, std::pair{0.11, 185.0}}) {
                 LowPass lp(900);
                 size_t i0 = b.Index(start), i1 = std::min(b.s.size(), b.Index(start + 0.17));
                 for (size_t i = i0; i < i1; ++i) {
                     double t = (i - i0) / kRate;
                     // asin(sin) folds the phase into a triangle wave, and 2 / pi scales it to
                     // -1..1. The second tone starts at 0.11 s, while the first, 0.17 s long, is
                     // still fading.
                     double tri = 2 / M_PI * std::asin(std::sin(2 * M_PI * f * t));
                     b.s[i] += static_cast<float>(lp.Run(tri) * Envelope(t, 0.006, 0.05));
                 }
             }
             return Finish(b, 0.55f);
         }},
        {"draw_card1-wav",
         [] {
             Buffer b(0.17);
             Rng rng(14);
             Slide(b, rng, 0.0, 0.12, 1.0);
             return Finish(b, 0.65f);
         }},
        {"draw_card3-wav",
         [] {
             Buffer b(0.3);
             Rng rng(15);
             // Three slides start 65 ms apart and last 100 ms, so neighbours overlap by 35 ms;
             // their strength drops from 1 to 0.85 to 0.7.
             for (int i = 0; i < 3; ++i) Slide(b, rng, i * 0.065, 0.1, 1.0 - 0.15 * i);
             return Finish(b, 0.65f);
         }},
        {"main_menu_slide_in-wav",
         [] {
             Buffer b(0.34);
             Rng rng(16);
             Whoosh(b, rng, 0.34, 350, 2600, 0.7);
             return Finish(b, 0.5f);
         }},
        {"main_menu_slide_out-wav",
         [] {
             Buffer b(0.34);
             Rng rng(17);
             // The mirror image of the slide in: the pitch falls over the same range and the peak
             // comes at 30 percent instead of 70.
             Whoosh(b, rng, 0.34, 2600, 350, 0.3);
             return Finish(b, 0.5f);
         }},
        {"new_deal-wav",
         [] {
             // A riffle: a run of paper ticks that speeds up and slows down, over a soft rustle.
             Buffer b(0.62);
             Rng rng(18);
             double t = 0.01;
             for (int i = 0; i < 26 && t < 0.56; ++i) {
                 double x = i / 25.0;
                 AddTick(b, rng, t, rng.Range(2200, 4200), 0.5 + 0.5 * std::sin(M_PI * x), 0.0035);
                 // The gap shrinks from 30 ms at the ends to about 12 ms in the middle. The 26
                 // ticks finish near 0.47 s, so with these numbers the t < 0.56 test does not cut
                 // the run short.
                 t += 0.03 - 0.018 * std::sin(M_PI * x);
             }
             AddNoise(
                 b, rng, 0, 0.6, 0.7, [](double) { return 2500.0; },
                 [](double t) { return 0.12 * std::sin(M_PI * t / 0.6); });
             AddThump(b, rng, 0.54, 0.4);
             return Finish(b, 0.7f);
         }},
        {"undo",
         [] {
             Buffer b(0.26);
             Rng rng(19);
             // The noise falls from 3000 Hz to 3000 - 14000 * 0.12 = 1320 Hz; lengthening it
             // without changing the slope would drive the centre towards zero.
             AddNoise(
                 b, rng, 0, 0.12, 1.0, [](double t) { return 3000 - 14000 * t; },
                 [](double t) { return 0.5 * std::sin(M_PI * t / 0.12); });
             AddGlide(b, 0.05, 0.2, 880, 620, 0.35, 0.005, 0.06);
             return Finish(b, 0.6f);
         }},
        {"victory-wav",
         [] {
             // Rising C major arpeggio, then the chord rings out with a little sparkle above.
             Buffer b(2.0);
             Rng rng(20);
             const double notes[] = {523.25, 659.25, 783.99, 1046.5};
             for (int i = 0; i < 4; ++i)
                 AddBell(b, i * 0.13, notes[i], 0.5, 0.7, kBell, 1.9 - i * 0.13);
             // Uses the upper three notes, so the chord is E, G and C with the ringing first C
             // beneath it.
             for (int i = 0; i < 3; ++i) AddBell(b, 0.55, notes[i + 1], 0.25, 0.9, kBell, 1.45);
             for (int i = 0; i < 6; ++i)
                 AddBell(b, 0.6 + i * 0.11, 2093 * std::pow(2.0, rng.Range(0, 0.6)), 0.06, 0.15,
                         kChime, 0.4);
             return Finish(b, 0.85f);
         }},
        {"achievement",
         [] {
             Buffer b(1.1);
             const double notes[] = {783.99, 1174.66, 1567.98};
             for (int i = 0; i < 3; ++i)
                 AddBell(b, i * 0.09, notes[i], 0.5, 0.45, kChime, 1.0 - i * 0.09);
             return Finish(b, 0.8f);
         }},
        {"new_record",
         [] {
             // A short brass-like fanfare: three quick G4s, then a held C5 with vibrato.
             Buffer b(1.35);
             struct Note {
                 double start, length, freq;
             };
             const Note notes[] = {
                 {0, 0.1, 392}, {0.12, 0.1, 392}, {0.24, 0.1, 392}, {0.36, 0.95, 523.25}};
             for (const Note& n : notes) {
                 LowPass lp(2500);
                 size_t i0 = b.Index(n.start),
                        i1 = std::min(b.s.size(), b.Index(n.start + n.length));
                 double phase = 0;
                 for (size_t i = i0; i < i1; ++i) {
                     double t = (i - i0) / kRate;
                     // Vibrato of 0.6 percent at 5.5 Hz, growing over the first third of a second,
                     // so the quick 0.1 s notes barely waver.
                     double f =
                         n.freq * (1 + 0.006 * std::sin(2 * M_PI * 5.5 * t) * std::min(1.0, t * 3));
                     phase += 2 * M_PI * f / kRate;
                     double v = 0;
                     // The first six harmonics at strength 1/h make a rounded sawtooth, which the
                     // low-pass then softens.
                     for (int h = 1; h <= 6; ++h) v += std::sin(h * phase) / h;
                     // The held note swells in and fades, so the fanfare rings rather than blares.
                     double env = std::min(1.0, t / 0.02) * std::min(1.0, (n.length - t) / 0.05);
                     if (n.length > 0.5) env *= std::min(1.0, t / 0.08) * std::exp(-t / 0.45);
                     b.s[i] += static_cast<float>(0.4 * lp.Run(v) * env);
                 }
             }
             return Finish(b, 0.6f);
         }},
        {"card-fireworks",
         [] {
             // Bursts: a soft pop, then a tail of crackles.
             Buffer b(1.9);
             Rng rng(23);
             const double starts[] = {0.0, 0.28, 0.5, 0.85, 1.05};
             for (double s : starts) {
                 AddGlide(b, s, 0.12, 140, 60, 0.5, 0.002, 0.03);
                 AddNoise(
                     b, rng, s, 0.1, 0.6, [](double) { return 900.0; },
                     [](double t) { return 0.8 * Envelope(t, 0.001, 0.02); });
                 for (int i = 0; i < 14; ++i) {
                     // Crackles fall 0.05 to 0.55 s after the pop, and their strength fades with
                     // that delay from about 0.21 to 0.04. The last burst at 1.05 s therefore ends
                     // well inside the 1.9 s buffer.
                     double t = s + 0.05 + rng.Range(0, 0.5);
                     AddTick(b, rng, t, rng.Range(3000, 7000), 0.25 * std::exp(-(t - s) / 0.3),
                             0.002);
                 }
             }
             return Finish(b, 0.75f);
         }},
    };
    return synths;
}

}  // namespace

// A name listed here needs a recipe of the same spelling, or WriteSounds reports failure; a recipe
// missing from this list is not written.
const std::vector<std::string>& SoundNames() {
    static const std::vector<std::string> names{"achievement",
                                                "card_error-wav",
                                                "cardbacksite-wav",
                                                "draw_card1-wav",
                                                "draw_card3-wav",
                                                "main_menu_slide_in-wav",
                                                "main_menu_slide_out-wav",
                                                "new_deal-wav",
                                                "new_record",
                                                "place_card-wav",
                                                "undo",
                                                "victory-wav",
                                                "card-fireworks"};
    return names;
}

SoundEffect SynthesizeSound(const std::string& name) {
    auto it = Synths().find(name);
    if (it == Synths().end()) return {name, {}};
    return {name, it->second()};
}

bool WriteSounds(const std::filesystem::path& dir, int threads) {
    const auto& names = SoundNames();
    // One char per effect lets threads store results side by side; std::vector<bool> packs bits
    // together, so neighbouring writes would race.
    std::vector<char> ok(names.size(), 0);
    ParallelFor(static_cast<int>(names.size()), threads, [&](int i) {
        SoundEffect effect = SynthesizeSound(names[i]);
        // An effect without samples counts as a failure and writes no file, while the remaining
        // effects are still attempted.
        ok[i] = !effect.samples.empty() &&
                WriteFile(dir / (names[i] + ".wav"), EncodeWav(effect.samples, 1));
    });
    return std::find(ok.begin(), ok.end(), 0) == ok.end();
}

}  // namespace assetgen
