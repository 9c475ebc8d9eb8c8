// Sound clips synthesised from decaying partials, filtered fixed-seed noise and short note sequences;
// the three music pieces are rendered onto a circular buffer so their tails wrap into the start and the
// loop has no seam. Everything is deterministic: the noise generator has a fixed seed per clip.
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

#include "art/generators.h"

namespace art::detail {
namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Sine by table lookup with linear interpolation: cheap and the same on every run.
class SineTable {
 public:
  SineTable() {
    for (std::size_t i = 0; i <= kSize; ++i) T[i] = std::sin(kTwoPi * static_cast<double>(i) / static_cast<double>(kSize));
  }
  double operator()(double cycles) const {
    double f = cycles - static_cast<double>(static_cast<long long>(cycles));  // truncation: cheaper than floor
    if (f < 0) f += 1.0;
    const double x = f * static_cast<double>(kSize);
    const auto i = static_cast<std::size_t>(x);
    const double t = x - static_cast<double>(i);
    return T[i] + (T[i + 1] - T[i]) * t;
  }

 private:
  static constexpr std::size_t kSize = 4096;
  std::array<double, kSize + 1> T{};
};
const SineTable& Sin() {
  static const SineTable table;
  return table;
}

// A sine oscillator as a rotating phasor: two multiply-adds per sample instead of a table lookup.
// Renormalised now and then so rounding cannot grow or shrink it over a long note.
class Osc {
 public:
  Osc(double freq, double phaseCycles)
      : S(std::sin(kTwoPi * phaseCycles)), C(std::cos(kTwoPi * phaseCycles)), Ws(std::sin(kTwoPi * freq / kRate)),
        Wc(std::cos(kTwoPi * freq / kRate)) {}
  std::pair<double, double> Next() {  // (sin, cos) of the current phase, then advance
    const std::pair<double, double> out{S, C};
    const double s = S * Wc + C * Ws, c = C * Wc - S * Ws;
    S = s;
    C = c;
    if (++Count == 1024) {
      Count = 0;
      const double k = 1.0 / std::sqrt(S * S + C * C);
      S *= k;
      C *= k;
    }
    return out;
  }

 private:
  double S, C, Ws, Wc;
  int Count = 0;
};

class Noise {  // xorshift32, fixed seed
 public:
  explicit Noise(std::uint32_t seed) : S(seed ? seed : 1u) {}
  double Next() {  // -1..1
    S ^= S << 13;
    S ^= S >> 17;
    S ^= S << 5;
    return static_cast<double>(S) / 2147483648.0 - 1.0;
  }
  double Uniform(double a, double b) { return a + (b - a) * (Next() * 0.5 + 0.5); }

 private:
  std::uint32_t S;
};

struct Track {
  std::vector<double> S;
  bool Wrap = false;
  Track(double seconds, bool wrap) : S(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.0), Wrap(wrap) {}
  void Add(long i, double v) {
    const long n = static_cast<long>(S.size());
    if (Wrap) {
      i %= n;
      if (i < 0) i += n;
    } else if (i < 0 || i >= n) {
      return;
    }
    S[static_cast<std::size_t>(i)] += v;
  }
  // Renders voice(t) for t in [0, length) seconds starting at `start`.
  template <class Voice>
  void Render(double start, double length, Voice&& voice) {
    const long i0 = std::lround(start * kRate);
    const long n = std::lround(length * kRate);
    for (long k = 0; k < n; ++k) Add(i0 + k, voice(static_cast<double>(k) / kRate));
  }
};

// exp(-t / tau) sampled at successive samples by repeated multiplication (voices render in order).
class Decay {
 public:
  explicit Decay(double tau) : R(std::exp(-1.0 / (tau * kRate))) {}
  double operator()() {
    const double v = V;
    V *= R;
    return v;
  }

 private:
  double V = 1.0, R;
};

// Linear attack, then exponential decay; call once per sample, in order.
class Env {
 public:
  Env(double attack, double decay) : Attack(attack), D(decay) {}
  double operator()(double t) { return (Attack > 0 ? std::min(1.0, t / Attack) : 1.0) * D(); }

 private:
  double Attack;
  Decay D;
};

// A struck object: partials (frequency, amplitude, decay seconds).
struct Mode {
  double F, A, Tau;
};
void Strike(Track& tr, double start, double gain, std::initializer_list<Mode> modes, double length = 0.12) {
  const std::vector<Mode> m(modes);
  std::vector<Decay> d;
  for (const Mode& p : m) d.emplace_back(p.Tau);
  tr.Render(start, length, [&](double t) {
    double v = 0;
    for (std::size_t i = 0; i < m.size(); ++i) v += m[i].A * d[i]() * Sin()(m[i].F * t);
    return gain * v * std::min(1.0, t / 0.0004);
  });
}

// Noise burst through a one-pole low-pass (cutoff Hz) with an exponential envelope.
void NoiseBurst(Track& tr, double start, double gain, double tau, double cutoff, std::uint32_t seed, double length, bool highPass = false) {
  Noise n(seed);
  const double a = 1.0 - std::exp(-kTwoPi * cutoff / kRate);
  double lp = 0;
  Env env(0.0005, tau);
  tr.Render(start, length, [&](double t) {
    const double x = n.Next();
    lp += a * (x - lp);
    const double y = highPass ? x - lp : lp;
    return gain * y * env(t);
  });
}

// Pitched note with harmonic amplitudes amps[k] for harmonic k+1; attack/decay envelope and a release.
void Note(Track& tr, double start, double freq, double hold, double gain, std::initializer_list<double> amps, double attack,
          double decay, double release, double vibrato = 0.0) {
  const std::vector<double> h(amps);
  Env shape(attack, decay);
  tr.Render(start, hold + release, [&](double t) {
    double env = shape(t);
    if (t > hold) env *= std::max(0.0, 1.0 - (t - hold) / release);
    const double ph = freq * t + (vibrato != 0.0 ? vibrato * Sin()(5.5 * t) / 5.5 : 0.0);
    double v = 0;
    for (std::size_t k = 0; k < h.size(); ++k)
      if (h[k] != 0.0) v += h[k] * Sin()(ph * static_cast<double>(k + 1));
    return gain * env * v;
  });
}

// Electric-piano tone: two-operator FM with a fading index.
void EPiano(Track& tr, double start, double freq, double hold, double gain) {
  const double release = 0.12;
  Env shape(0.003, 0.9);
  Decay fade(0.25);
  tr.Render(start, hold + release, [&](double t) {
    double env = shape(t);
    if (t > hold) env *= std::max(0.0, 1.0 - (t - hold) / release);
    const double index = 1.6 * fade() + 0.2;
    return gain * env * Sin()(freq * t + index / kTwoPi * Sin()(freq * t));
  });
}

void Pad(Track& tr, double start, double freq, double hold, double gain) {
  const double release = 0.45;
  // Three harmonics falling as k^-1.5 (the 2nd and 3rd from the fundamental's sine and cosine), and a
  // slightly detuned fundamental for a slow chorus.
  Osc a(freq * 1.0015, 0.0), b(freq * 0.9985, 0.3);
  tr.Render(start, hold + release, [&](double t) {
    double env = std::min(1.0, t / 0.35);
    if (t > hold) env *= std::max(0.0, 1.0 - (t - hold) / release);
    const auto [s, c] = a.Next();
    const double v = s + 0.35355339059327373 * (2 * s * c) + 0.19245008972987526 * (3 * s - 4 * s * s * s) + 0.8 * b.Next().first;
    return gain * env * v * 0.5;
  });
}

void Bass(Track& tr, double start, double freq, double hold, double gain) {
  Note(tr, start, freq, hold, gain, {1.0, 0.35, 0.1}, 0.006, 0.7, 0.06);
}

void Kick(Track& tr, double start, double gain) {
  double phase = 0;
  Decay sweep(0.035);
  Env env(0.001, 0.12);
  tr.Render(start, 0.3, [&](double t) {
    phase += (48.0 + 95.0 * sweep()) / kRate;
    return gain * env(t) * Sin()(phase);
  });
}

void Hat(Track& tr, double start, double gain, std::uint32_t seed) { NoiseBurst(tr, start, gain, 0.018, 5000, seed, 0.08, true); }

double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

void Finish(Track& tr, double peak, Clip& out, bool fadeEnds) {
  std::vector<double>& s = tr.S;
  if (fadeEnds) {  // one-shots: make sure the very ends are exactly silent
    const std::size_t f = std::min<std::size_t>(s.size() / 4, 132);
    for (std::size_t i = 0; i < f; ++i) s[s.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(f);
  }
  double m = 0;
  for (double v : s) m = std::max(m, std::fabs(v));
  const double k = m > 0 ? peak * 32767.0 / m : 0.0;
  out.SampleRate = kRate;
  out.Samples.resize(s.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    out.Samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(s[i] * k), -32767L, 32767L));
}

// --- Music -------------------------------------------------------------------------------------

struct Chord {
  int Root;                 // bass note (MIDI)
  std::array<int, 4> Tones; // pad / arpeggio notes (MIDI)
};

void MusicHome(Clip& out) {
  // Relaxed lounge loop, 8 bars at 120 bpm: pad, electric-piano arpeggio, bass, soft shaker.
  const double beat = 0.5, bar = 4 * beat;
  const std::array<Chord, 8> prog = {{{41, {57, 60, 64, 65}}, {40, {55, 59, 62, 64}}, {38, {57, 60, 62, 65}}, {36, {55, 59, 60, 64}},
                                      {41, {57, 60, 64, 65}}, {40, {55, 59, 62, 64}}, {38, {57, 60, 62, 65}}, {43, {55, 59, 62, 65}}}};
  Track tr(8 * bar, true);
  static constexpr int kArp[8] = {0, 1, 2, 3, 2, 1, 3, 2};
  for (std::size_t b = 0; b < prog.size(); ++b) {
    const double t0 = static_cast<double>(b) * bar;
    const Chord& c = prog[b];
    for (int n : c.Tones) Pad(tr, t0, Midi(n), bar - 0.45, 0.05);
    Bass(tr, t0, Midi(c.Root), beat * 1.5, 0.32);
    Bass(tr, t0 + 2 * beat, Midi(c.Root + 7), beat * 1.2, 0.24);
    for (int i = 0; i < 8; ++i) {
      const int octave = (b % 2 == 1 && i >= 4) ? 24 : 12;
      EPiano(tr, t0 + i * beat * 0.5, Midi(c.Tones[static_cast<std::size_t>(kArp[i])] + octave), beat * 0.45,
             i % 2 == 0 ? 0.12 : 0.085);
    }
    for (int i = 0; i < 8; ++i) Hat(tr, t0 + (i + 0.5) * beat * 0.5 - beat * 0.25, i % 2 ? 0.05 : 0.03, 0x4A7u + static_cast<std::uint32_t>(b * 8 + i));
  }
  Finish(tr, 0.6, out, false);
}

void MusicMatching(Clip& out) {
  // Expectant pulse in A minor, 8 bars at 132 bpm: sixteenth-note plucks, bass on every beat, kick.
  const double beat = 60.0 / 132.0, bar = 4 * beat;
  const std::array<Chord, 4> prog = {{{45, {57, 60, 64, 69}}, {41, {57, 60, 65, 69}}, {43, {55, 59, 62, 67}}, {40, {55, 59, 64, 67}}}};
  Track tr(8 * bar, true);
  for (int b = 0; b < 8; ++b) {
    const double t0 = b * bar;
    const Chord& c = prog[static_cast<std::size_t>(b % 4)];
    for (int i = 0; i < 16; ++i) {
      const int tone = c.Tones[static_cast<std::size_t>((i * 3 + (b / 4)) % 4)] + ((i % 8 == 7) ? 12 : 0);
      Note(tr, t0 + i * beat * 0.25, Midi(tone), beat * 0.18, i % 4 == 0 ? 0.11 : 0.07, {1.0, 0.0, 0.3, 0.0, 0.12}, 0.002, 0.12, 0.04);
    }
    for (int i = 0; i < 4; ++i) {
      Bass(tr, t0 + i * beat, Midi(c.Root - 12 + (i == 3 ? 12 : 0)), beat * 0.7, 0.3);
      Kick(tr, t0 + i * beat, i % 2 == 0 ? 0.5 : 0.3);
      Hat(tr, t0 + (i + 0.5) * beat, 0.06, 0x9C1u + static_cast<std::uint32_t>(b * 4 + i));
    }
    for (int n : c.Tones) Pad(tr, t0, Midi(n - 12), bar - 0.45, 0.025);
  }
  Finish(tr, 0.6, out, false);
}

void MusicLobby(Clip& out) {
  // Slow, warm four-bar loop at 96 bpm: pad and a sparse electric-piano melody.
  const double beat = 0.625, bar = 4 * beat;
  const std::array<Chord, 4> prog = {{{48, {60, 64, 67, 71}}, {45, {57, 60, 64, 67}}, {41, {57, 60, 65, 69}}, {43, {55, 59, 62, 65}}}};
  static constexpr int kMelody[4][4] = {{76, 74, 72, 71}, {72, 71, 69, 67}, {69, 72, 74, 76}, {74, 71, 67, 65}};
  Track tr(4 * bar, true);
  for (int b = 0; b < 4; ++b) {
    const double t0 = b * bar;
    const Chord& c = prog[static_cast<std::size_t>(b)];
    for (int n : c.Tones) Pad(tr, t0, Midi(n), bar - 0.45, 0.05);
    Bass(tr, t0, Midi(c.Root - 12), bar * 0.7, 0.3);
    for (int i = 0; i < 4; ++i) EPiano(tr, t0 + i * beat, Midi(kMelody[b][i]), beat * 0.8, 0.12);
  }
  Finish(tr, 0.6, out, false);
}

}  // namespace

void MakeSfx(Sfx which, Clip& out) {
  switch (which) {
    case Sfx::Ball: {  // hard resin balls: a bright, very short click
      Track tr(0.09, false);
      Strike(tr, 0, 1.0, {{3150, 1.0, 0.006}, {4870, 0.55, 0.004}, {6950, 0.3, 0.0025}, {1800, 0.25, 0.009}}, 0.09);
      NoiseBurst(tr, 0, 0.35, 0.0012, 9000, 0xBA11u, 0.01, true);
      Finish(tr, 0.9, out, true);
      break;
    }
    case Sfx::Cushion: {  // rubber and felt: a dull thump with a falling pitch
      Track tr(0.25, false);
      double ph = 0;
      Decay sweep(0.05);
      Env env(0.002, 0.05);
      tr.Render(0, 0.25, [&](double t) {
        ph += (70.0 + 75.0 * sweep()) / kRate;
        return env(t) * Sin()(ph);
      });
      NoiseBurst(tr, 0, 0.5, 0.02, 900, 0xC05Bu, 0.12);
      Strike(tr, 0, 0.15, {{900, 1.0, 0.005}});
      Finish(tr, 0.85, out, true);
      break;
    }
    case Sfx::CueWeak: {
      Track tr(0.18, false);
      Strike(tr, 0, 0.6, {{1250, 1.0, 0.008}, {2600, 0.5, 0.005}, {420, 0.6, 0.025}}, 0.18);
      NoiseBurst(tr, 0, 0.25, 0.003, 4000, 0xC0E1u, 0.02);
      Finish(tr, 0.6, out, true);
      break;
    }
    case Sfx::CueStrong: {
      Track tr(0.3, false);
      Strike(tr, 0, 1.0, {{1500, 1.0, 0.01}, {3200, 0.6, 0.006}, {5100, 0.35, 0.004}, {380, 0.7, 0.04}, {110, 0.5, 0.03}}, 0.3);
      NoiseBurst(tr, 0, 0.5, 0.006, 6000, 0xC0E2u, 0.04);
      Finish(tr, 0.95, out, true);
      break;
    }
    case Sfx::Pocket: {  // a thock into the pocket, a few rattles, then rolling along the tray
      Track tr(0.7, false);
      Strike(tr, 0, 0.7, {{180, 1.0, 0.04}, {620, 0.4, 0.015}}, 0.2);
      const double times[5] = {0.0, 0.09, 0.16, 0.21, 0.245};
      for (int i = 0; i < 5; ++i)
        Strike(tr, times[i], 0.6 * std::pow(0.7, i), {{2300.0 - 80.0 * i, 1.0, 0.004}, {3700, 0.4, 0.003}}, 0.05);
      Noise n(0x90C7u);
      double lp = 0;
      tr.Render(0.05, 0.6, [&](double t) {
        lp += 0.05 * (n.Next() - lp);
        return 0.9 * lp * std::sin(std::numbers::pi * t / 0.6);
      });
      Finish(tr, 0.8, out, true);
      break;
    }
    case Sfx::Rack: {  // fifteen balls clattering into the triangle, then the wooden rack is set down
      Track tr(0.9, false);
      Noise n(0x5ACCu);
      for (int i = 0; i < 18; ++i) {
        const double u = n.Uniform(0, 1);
        const double t = 0.6 * u * u;
        const double k = n.Uniform(0.85, 1.15);
        Strike(tr, t, n.Uniform(0.3, 1.0), {{3150 * k, 1.0, 0.005}, {4870 * k, 0.5, 0.0035}, {1800 * k, 0.2, 0.008}}, 0.06);
      }
      Strike(tr, 0.66, 0.8, {{600, 1.0, 0.03}, {1450, 0.4, 0.012}, {160, 0.6, 0.04}}, 0.2);
      Finish(tr, 0.85, out, true);
      break;
    }
    case Sfx::Runner: {  // a ball rolling along wood
      Track tr(1.2, false);
      Noise n(0x2077u);
      double lp = 0, lp2 = 0;
      tr.Render(0, 1.2, [&](double t) {
        lp += 0.06 * (n.Next() - lp);
        lp2 += 0.06 * (lp - lp2);
        const double wobble = 0.8 + 0.2 * std::sin(kTwoPi * 7.5 * t);
        return lp2 * wobble * std::sin(std::numbers::pi * t / 1.2);
      });
      Finish(tr, 0.5, out, true);
      break;
    }
    case Sfx::Button: {
      Track tr(0.08, false);
      Note(tr, 0, 1320, 0.06, 1.0, {1.0, 0.3}, 0.002, 0.018, 0.015);
      Finish(tr, 0.5, out, true);
      break;
    }
    case Sfx::ButtonBack: {
      Track tr(0.12, false);
      Note(tr, 0, 990, 0.04, 1.0, {1.0, 0.25}, 0.002, 0.02, 0.01);
      Note(tr, 0.045, 740, 0.05, 1.0, {1.0, 0.25}, 0.002, 0.025, 0.015);
      Finish(tr, 0.5, out, true);
      break;
    }
    case Sfx::Turn: {  // soft two-note chime
      Track tr(0.6, false);
      Note(tr, 0, 784, 0.45, 0.8, {1.0, 0.0, 0.25, 0.0, 0.08}, 0.003, 0.18, 0.1);
      Note(tr, 0.12, 1047, 0.4, 0.8, {1.0, 0.0, 0.25, 0.0, 0.08}, 0.003, 0.2, 0.08);
      Finish(tr, 0.6, out, true);
      break;
    }
    case Sfx::Popup: {  // a short rising whoosh with a soft pop
      Track tr(0.22, false);
      Noise n(0x909Bu);
      double lp = 0, bp = 0;
      tr.Render(0, 0.2, [&](double t) {
        const double fc = 600.0 + 1800.0 * t / 0.2;
        const double a = 1.0 - std::exp(-kTwoPi * fc / kRate);
        const double x = n.Next();
        lp += a * (x - lp);
        bp += a * (lp - bp);
        return (lp - bp) * std::sin(std::numbers::pi * t / 0.2);
      });
      Strike(tr, 0.16, 0.5, {{600, 1.0, 0.015}}, 0.06);
      Finish(tr, 0.5, out, true);
      break;
    }
    case Sfx::MatchFound: {
      Track tr(0.8, false);
      const int notes[4] = {72, 76, 79, 84};
      for (int i = 0; i < 4; ++i) EPiano(tr, 0.08 * i, Midi(notes[i]), i == 3 ? 0.5 : 0.12, 0.7);
      Finish(tr, 0.75, out, true);
      break;
    }
    case Sfx::Coin: {
      Track tr(0.4, false);
      Strike(tr, 0, 0.8, {{1975, 1.0, 0.06}, {2637, 0.6, 0.05}, {8300, 0.2, 0.01}}, 0.3);
      Strike(tr, 0.07, 1.0, {{2637, 1.0, 0.09}, {3520, 0.5, 0.06}, {11000, 0.15, 0.01}}, 0.33);
      Finish(tr, 0.7, out, true);
      break;
    }
    case Sfx::Win: {  // rising triad, then a bright held chord
      Track tr(1.7, false);
      const int run[3] = {72, 76, 79};
      for (int i = 0; i < 3; ++i) Note(tr, 0.12 * i, Midi(run[i]), 0.1, 0.5, {1.0, 0.6, 0.4, 0.25, 0.15, 0.08}, 0.015, 0.5, 0.05, 0.0);
      for (int n : {72, 76, 79, 84}) Note(tr, 0.4, Midi(n), 0.9, 0.3, {1.0, 0.6, 0.4, 0.25, 0.15, 0.08}, 0.02, 1.5, 0.35, 0.004);
      Finish(tr, 0.8, out, true);
      break;
    }
    case Sfx::Lose: {  // slow chromatic fall, soft timbre
      Track tr(1.5, false);
      const int run[4] = {67, 66, 65, 64};
      for (int i = 0; i < 4; ++i)
        Note(tr, 0.25 * i, Midi(run[i]), i == 3 ? 0.5 : 0.2, 0.6, {1.0, 0.0, 0.11, 0.0, 0.04}, 0.02, 0.8, 0.2, i == 3 ? 0.006 : 0.0);
      Finish(tr, 0.7, out, true);
      break;
    }
    case Sfx::ShootNice: {
      Track tr(0.55, false);
      Note(tr, 0, Midi(81), 0.15, 0.7, {1.0, 0.0, 0.3, 0.0, 0.1}, 0.002, 0.12, 0.08);
      Note(tr, 0.09, Midi(88), 0.3, 0.7, {1.0, 0.0, 0.3, 0.0, 0.1}, 0.002, 0.2, 0.15);
      Strike(tr, 0.09, 0.15, {{5274, 1.0, 0.08}, {7040, 0.6, 0.05}}, 0.3);
      Finish(tr, 0.7, out, true);
      break;
    }
    case Sfx::ShootFoul: {  // two low buzzes
      Track tr(0.5, false);
      for (double t : {0.0, 0.25}) Note(tr, t, 180, 0.16, 0.5, {1.0, 0.0, 0.33, 0.0, 0.2, 0.0, 0.14}, 0.005, 10.0, 0.03);
      Finish(tr, 0.45, out, true);
      break;
    }
    case Sfx::Clock: {
      Track tr(0.06, false);
      Strike(tr, 0, 1.0, {{2400, 1.0, 0.003}, {1200, 0.6, 0.006}}, 0.06);
      NoiseBurst(tr, 0, 0.3, 0.001, 8000, 0xC10Cu, 0.01, true);
      Finish(tr, 0.6, out, true);
      break;
    }
    case Sfx::MusicHome: MusicHome(out); break;
    case Sfx::MusicLobby: MusicLobby(out); break;
    case Sfx::Matching: MusicMatching(out); break;
  }
}

}  // namespace art::detail
