// Synthesises "After Sunset", the page's looping radio track, into a 16-bit stereo 44.1 kHz WAV.
//
// The piece is 16 bars at 96 BPM in A minor, exactly 40 s: a section of a song that turns back
// into itself. Bars 1-8 carry the hook over Fmaj7, G6, Em7 and Am7 with a gated arpeggio, close
// and a little dark; bars 9-16 lift into the long melody, doubled an octave up over running
// sixteenths, claps and open hats, wider and brighter; bar 16 turns with a riser and a fill and
// then stops on its last sixteenth: every voice is cut, and for the 156 ms before the crash on the
// downbeat of bar 1 only the room (the echo and the reverb of the last hits) rings out, dying away
// to nothing at the file's end. The file ends on that rest, so the short silence a browser puts
// in when <audio loop> starts over falls inside a rest the music already has. The crash lands on
// a top that keeps the end's energy: the lift's beat, its doubled bass and its bright, wide arp
// and pads play on through bars 1-2 and settle into the verse over bar 3, so the wrap carries the
// build on instead of dropping it. The lead sings a bar and a half of every two and rests, and
// the keys answer it.
//
// Every voice is rendered onto circular buffers one loop long and is choked at the stop, and the
// room has died away by the end, so no tail comes round into bar 1; the bus compressor and the
// limiter run twice round the loop, so their gain at the top continues itself. Only +, -, *, /
// and sqrt are used on doubles (our own sine and exp below), noise comes from seeded PRNGs, and
// the buffers are floats summed in a fixed order, so the output is byte-identical on any IEEE-754
// machine (build with -ffp-contract=off).
//
// Usage: track OUT.wav [STEM_DIR]. With STEM_DIR, each mixer channel is also written there as a
// 32-bit float WAV at its level in the mix, through the same bus gain, so the stems sum to the
// mix; a line on how hard the compressor and limiter worked goes to stdout (the only place a
// logarithm is taken).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kLoop = 40 * kRate;          // 1,764,000 samples
constexpr double kStep = kLoop / 256.0;    // a sixteenth note: 6890.625 samples
constexpr double kPi = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;

// sin(2*pi*x), x in cycles.
double sine(double x) {
  double k = x - static_cast<double>(static_cast<int64_t>(x));
  if (k < 0) k += 1.0;                     // k in [0, 1)
  double sign = 1.0;
  if (k >= 0.5) { k -= 0.5; sign = -1.0; } // [0, 0.5)
  if (k > 0.25) k = 0.5 - k;               // [0, 0.25]
  double t = 2 * kPi * k, t2 = t * t;
  double s = t * (1 - t2 / 6 * (1 - t2 / 20 * (1 - t2 / 42 * (1 - t2 / 72 * (1 - t2 / 110 * (1 - t2 / 156))))));
  return sign * s;
}
double cosine(double x) { return sine(x + 0.25); }

// e^x by halving the argument into a short series and squaring back.
double expo(double x) {
  int halvings = 0;
  while (x > 0.5 || x < -0.5) { x *= 0.5; ++halvings; }
  double term = 1, sum = 1;
  for (int n = 1; n <= 12; ++n) { term *= x / n; sum += term; }
  while (halvings-- > 0) sum *= sum;
  return sum;
}

// Equal temperament, A4 = 440 Hz.
double hz(double midi) { return 440.0 * expo((midi - 69) / 12 * kLn2); }
// Per-sample multiplier that decays by 1/e in `seconds`.
double decay(double seconds) { return expo(-1.0 / (seconds * kRate)); }
double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

// Odd soft saturation, about tanh: unity slope at 0, flat at +-1 from |x| = 3.
double soft(double x) {
  if (x > 3) x = 3;
  if (x < -3) x = -3;
  return x * (27 + x * x) / (27 + 9 * x * x);
}

// splitmix64: the only source of randomness, seeded per voice.
struct Noise {
  uint64_t s;
  explicit Noise(uint64_t seed) : s(seed) {}
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0,1)
  double bipolar() { return unit() * 2 - 1; }
  // Two noise samples of the same spread whose correlation is `c`: a stereo pair that is wide
  // without being two unrelated signals (which would cost the encoder twice the bits).
  void pair(double c, double& a, double& b) {
    a = bipolar();
    b = c * a + std::sqrt(1 - c * c) * bipolar();
  }
};

// Band-limited sawtooth (polyBLEP), phase in [0,1), dt = cycles per sample.
double blep(double t, double dt) {
  if (t < dt) { t /= dt; return t + t - t * t - 1; }
  if (t > 1 - dt) { t = (t - 1) / dt; return t * t + t + t + 1; }
  return 0;
}
double saw(double t, double dt) { return 2 * t - 1 - blep(t, dt); }
// Band-limited square: two saws half a cycle apart.
double square(double t, double dt) {
  double u = t + 0.5;
  if (u >= 1) u -= 1;
  return saw(t, dt) - saw(u, dt);
}
void advance(double& phase, double dt) {
  phase += dt;
  if (phase >= 1) phase -= 1;
}

// Trapezoidal state-variable filter with low, band and high outputs; k = 1/Q.
struct Svf {
  double ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1;
  double low = 0, band = 0, high = 0;
  void tune(double cutoff, double damping) {
    if (cutoff > 18000) cutoff = 18000;
    double g = sine(cutoff / (2 * kRate)) / cosine(cutoff / (2 * kRate));  // tan(pi*fc/fs)
    k = damping;
    a1 = 1 / (1 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  Svf() = default;
  Svf(double cutoff, double damping) { tune(cutoff, damping); }
  double run(double in) {
    double v3 = in - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    low = v2;
    band = v1;
    high = in - k * v1 - v2;
    return v2;
  }
};

// High shelf (a state-variable filter's outputs remixed): unity far below `corner`, `gain`
// far above it, halfway in decibels at `corner`, with no bump at the knee.
struct Shelf {
  Svf f;
  double gain, root;
  Shelf(double corner, double gain) : gain(gain), root(std::sqrt(gain)) { f.tune(corner * std::sqrt(root), 1.41421356237); }
  double run(double in) {
    f.run(in);
    return gain * in + f.k * (1 - root) * root * f.band + (1 - gain) * f.low;
  }
};

// Bell: `gain` at `centre`, unity far from it, as wide as the damping (1/Q) makes it. The band
// output of a state-variable filter is the input over the damping at the centre, so the damping
// times the band is the input there.
struct Bell {
  Svf f;
  double gain;
  Bell(double centre, double gain, double damping) : f(centre, damping), gain(gain) {}
  double run(double in) {
    f.run(in);
    return in + (gain - 1) * f.k * f.band;
  }
};

// Stereo buffer one loop long; writes wrap around the end.
struct Bus {
  std::vector<float> l, r;
  Bus() : l(kLoop, 0.0f), r(kLoop, 0.0f) {}
  void add(int64_t at, double a, double b) {
    int64_t i = at % kLoop;
    if (i < 0) i += kLoop;
    l[i] = static_cast<float>(l[i] + a);
    r[i] = static_cast<float>(r[i] + b);
  }
};

// Sample position of a (fractional) sixteenth step, rounded to the nearest sample; step 0 is the
// downbeat of bar 1 and the file's first sample.
int64_t stepAt(double step) {
  double x = step * kStep + 0.5;
  int64_t i = static_cast<int64_t>(x);
  return (static_cast<double>(i) > x) ? i - 1 : i;
}

// The stop: from the last sixteenth of bar 16 to the end of the loop no voice sounds. Everything
// struck before it is cut over the last 6 ms before it: tight, and smooth enough not to click.
const int64_t kStop = stepAt(255);
constexpr int kCut = kRate * 6 / 1000;
// The room in the rest: the echo and reverb returns drop by 20 dB over the voices' cut, to some
// 45 dB under full scale, so that the rest lies more than 20 dB under the music, then die away by
// a further 30 dB (1/e every 43 ms, on top of the hall's own slow decay) and are faded out over
// the file's last 5 ms, so that they end on zero and come round into nothing.
constexpr double kRoomDrop = 0.1, kRoomFall = 0.043;
constexpr int kRoomEnd = kRate * 5 / 1000;

// The stop that ends a sound struck at `start` (unwrapped): the first one after it. A sound
// struck inside the rest ends at once.
int64_t stopAfter(int64_t start) {
  int64_t pass = start / kLoop - (start < 0 && start % kLoop != 0 ? 1 : 0);
  int64_t within = start - pass * kLoop;
  return within < kStop ? pass * kLoop + kStop : start;
}
// Gain at `at` of a sound that fades out by `end` over `length` samples: 1, falling smoothly to 0.
double fadeOut(int64_t end, int64_t at, int length) {
  double x = clamp01(static_cast<double>(end - at) / length);
  return x * x * (3 - 2 * x);
}
// Gain at `at` of a sound that the stop `stop` cuts: 1, falling smoothly to 0 over kCut.
double cutGain(int64_t stop, int64_t at) { return fadeOut(stop, at, kCut); }

// A mixer channel: a voice's own stem at its fader, and its sends to the echo and the reverb.
// Each voice calls strike() with its start before it writes, so the channel can cut it at the stop.
struct Channel {
  Bus dry;
  Bus* echo = nullptr;
  Bus* verb = nullptr;
  double fader = 1, echoSend = 0, verbSend = 0;
  int64_t stop = kStop;
  void strike(int64_t start) { stop = stopAfter(start); }
  // The echo and reverb returns are never cut here: they ring on into the rest (ringOut).
  void letRing() { stop = INT64_MAX; }
  void add(int64_t at, double l, double r) {
    if (at >= stop) return;
    double g = fader * (at > stop - kCut ? cutGain(stop, at) : 1.0);
    l *= g;
    r *= g;
    dry.add(at, l, r);
    if (echoSend > 0) echo->add(at, l * echoSend, r * echoSend);
    if (verbSend > 0) verb->add(at, l * verbSend, r * verbSend);
  }
};

// Off-beat sixteenths of the hats and the arpeggio sit a little late: a light swing.
int64_t swungAt(int step) { return stepAt(step % 2 ? step + 0.07 : step); }

// Left/right gains for a pan position in [-1, 1] (equal power, sqrt only).
void panGains(double pan, double& gl, double& gr) {
  double x = (pan + 1) / 2;
  gl = cosine(x / 4);
  gr = sine(x / 4);
}

// ---- The score ----------------------------------------------------------------------------

// Eight chords of two bars; the last is split into Esus4 and E for the turn back to the top.
struct Chord { int bass; int notes[4]; };
const Chord kChords[9] = {
  {41, {53, 57, 60, 64}},  // Fmaj7
  {43, {55, 59, 62, 64}},  // G6
  {40, {52, 55, 59, 62}},  // Em7
  {45, {57, 60, 64, 67}},  // Am7
  {41, {53, 57, 60, 64}},  // Fmaj7
  {43, {55, 59, 62, 64}},  // G6
  {38, {53, 57, 60, 64}},  // Dm9 (F A C E over D)
  {40, {52, 57, 59, 64}},  // Esus4 (bar 15)
  {40, {52, 56, 59, 64}},  // E (bar 16)
};
const Chord& chordOfBar(int bar) { return kChords[bar < 14 ? bar / 2 : bar - 7]; }

// The lead sings two phrases: the hook of bars 1-8, short-short-long and climbing with the
// chords, and after a breath the long melody over bars 9-16, doubled an octave up, with a pickup
// over the fill that the stop cuts short. Each two bars it sings for a bar and a half at most and
// then rests, and the keys answer in the rest; the last two bars it sings alone, undoubled, and
// the fill answers. Steps count from the top of the loop.
struct Note { int start, length, midi; bool doubled; };
const Note kHook[] = {
  {0, 2, 76, false}, {2, 2, 79, false}, {4, 5, 81, false}, {10, 2, 79, false}, {12, 4, 76, false},
  {16, 2, 77, false}, {18, 2, 76, false}, {20, 4, 74, false},
  {32, 2, 74, false}, {34, 2, 79, false}, {36, 5, 81, false}, {42, 2, 79, false}, {44, 4, 74, false},
  {48, 2, 76, false}, {50, 2, 74, false}, {52, 4, 71, false},
  {64, 2, 71, false}, {66, 2, 74, false}, {68, 5, 79, false}, {74, 2, 76, false}, {76, 4, 74, false},
  {80, 2, 74, false}, {82, 2, 76, false}, {84, 4, 79, false},
  {96, 2, 76, false}, {98, 2, 79, false}, {100, 5, 84, false}, {106, 2, 83, false}, {108, 4, 81, false},
  {112, 3, 79, false}, {115, 1, 76, false}, {116, 4, 81, false},
};
const Note kMelody[] = {
  {128, 6, 76, true}, {134, 2, 74, true}, {136, 4, 72, true}, {140, 3, 69, true},
  {144, 3, 72, true}, {147, 1, 74, true}, {148, 4, 76, true},
  {160, 6, 79, true}, {166, 2, 76, true}, {168, 7, 74, true},
  {176, 2, 71, true}, {178, 2, 74, true}, {180, 4, 76, true},
  {192, 6, 77, true}, {198, 2, 76, true}, {200, 7, 74, true},
  {208, 2, 72, true}, {210, 2, 69, true}, {212, 4, 72, true},
  {224, 6, 71, false}, {230, 2, 69, false}, {232, 6, 71, false},
  {240, 5, 68, false},
  {252, 2, 72, false}, {254, 2, 74, false},
};
// The keys' answers in the lead's rests: chord tones, each figure turning the phrase over.
struct Answer { int start, length, midi; };
const Answer kAnswers[] = {
  {24, 2, 84}, {26, 2, 81}, {28, 4, 76},               // Fmaj7: down from C
  {56, 1, 79}, {57, 1, 83}, {58, 2, 86}, {60, 4, 88},  // G6: up to E
  {88, 2, 83}, {90, 1, 81}, {91, 1, 79}, {92, 4, 76},  // Em7: down to E
  {120, 2, 88}, {122, 2, 84}, {124, 4, 81},            // Am7: down to A, into the melody
  {152, 2, 81}, {154, 2, 84}, {156, 4, 88},            // Fmaj7: up
  {184, 2, 86}, {186, 2, 83}, {188, 4, 79},            // G6: down
  {216, 2, 88}, {218, 1, 86}, {219, 1, 84}, {220, 4, 81},  // Dm9: down to A
};

// Bass figures: step, length in steps, interval over the chord's root.
struct Hit { int step, length, interval; };
const Hit kBassPulse[] = {{0, 2, 0}, {2, 2, 0}, {4, 2, 12}, {6, 2, 0}, {8, 2, 0}, {10, 2, 0}, {12, 2, 12}, {14, 2, 0}};
const Hit kBassAnswer[] = {{0, 3, 0}, {3, 3, 0}, {6, 2, 12}, {8, 2, 0}, {10, 2, 7}, {12, 2, 12}, {14, 2, 7}};
const Hit kBassDrive[] = {{0, 3, 0}, {3, 3, 0}, {6, 2, 12}, {8, 3, 0}, {11, 3, 0}, {14, 2, 12}};
const Hit kBassClimb[] = {{0, 2, 0}, {2, 2, 12}, {4, 2, 0}, {6, 2, 12}, {8, 2, 0}, {10, 2, 7}, {12, 2, 12}, {14, 2, 7}};
// Bar 8 walks down from A to E, a half step under bar 9's F; bar 16 climbs D to E, under bar 1's F.
const Hit kBassBar8[] = {{0, 2, 0}, {2, 2, 0}, {4, 2, 12}, {6, 2, 0}, {8, 2, 0}, {10, 2, 0}, {12, 2, -2}, {14, 2, -5}};
const Hit kBassBar16[] = {{0, 4, 0}, {4, 2, 12}, {6, 2, 0}, {8, 2, -2}, {10, 2, -2}, {12, 2, 0}, {14, 2, 0}};

// Arpeggio shapes over 16 steps: index into the chord's tones two octaves wide, -1 a rest; the
// rise of bar 16 rests on the stop.
const int kArpGate[2][16] = {
  {0, -1, 2, 1, -1, 3, 2, -1, 4, -1, 3, 2, -1, 1, 2, -1},
  {0, -1, 2, 3, -1, 4, 3, -1, 2, -1, 4, 3, -1, 2, 1, 3},
};
const int kArpRun[2][16] = {
  {0, 2, 4, 2, 1, 3, 5, 3, 2, 4, 6, 4, 3, 5, 4, 2},
  {6, 4, 5, 3, 4, 2, 3, 1, 2, 0, 1, 2, 3, 4, 5, 6},
};
const int kArpRise[16] = {0, 2, 4, 2, 1, 3, 5, 3, 0, 1, 2, 3, 4, 5, 6, -1};

// ---- Voices -------------------------------------------------------------------------------

// Kick: a sine that drops from 220 Hz onto 52 Hz in about 40 ms, so its weight arrives with
// the beat and its punch passes through 80-125 Hz, driven into the saturator while loud, hardest
// over the first 6 ms, so the body carries harmonics; a knock at 170 Hz. What reads on a phone
// (300 Hz-8 kHz), where the body is gone: the beater, a snap falling from 1.3 kHz to 420 Hz and a
// click of noise band-passed around 2.6 kHz, and the shell, a 380 Hz ring and noise around
// 1.1 kHz dying away by 1/e in 25 ms. The body holds 30 ms and then dies away quickly (1/e in
// 45 ms): a long 50 Hz tail only piles up under the bass where small speakers play nothing.
void kick(Channel& out, int64_t start, double vel, Noise& rng) {
  out.strike(start);
  Svf click(2600, 0.8), thud(1100, 1.0);
  double ph = 0, knockPh = 0, snapPh = 0, sweep = 1, amp = 1, knock = 1, tick = 1, snap = 1;
  const double sweepFall = decay(0.018), ampFall = decay(0.045), knockFall = decay(0.03);
  const double tickFall = decay(0.006), snapFall = decay(0.016), snapDrop = decay(0.006);
  const int64_t hold = kRate * 30 / 1000;
  double snapSweep = 1, shellPh = 0, shell = 1;
  const double shellFall = decay(0.025);
  for (int64_t i = 0; amp > 1e-5; ++i) {
    double f = 52 + 168 * sweep;
    double body = soft((3.0 + 4.0 * tick) * sine(ph) * amp);
    click.run(rng.bipolar());
    thud.run(rng.bipolar());
    double x = body + 0.45 * sine(knockPh) * knock + 4.0 * click.band * tick + 0.6 * sine(snapPh) * snap
               + 0.45 * sine(shellPh) * shell + 3.6 * thud.band * shell;
    ph += f / kRate;
    if (ph >= 1) ph -= 1;
    knockPh += (170 + 90 * sweep) / kRate;
    if (knockPh >= 1) knockPh -= 1;
    snapPh += (420 + 900 * snapSweep) / kRate;
    if (snapPh >= 1) snapPh -= 1;
    shellPh += 380.0 / kRate;
    if (shellPh >= 1) shellPh -= 1;
    shell *= shellFall;
    sweep *= sweepFall;
    knock *= knockFall;
    tick *= tickFall;
    snap *= snapFall;
    snapSweep *= snapDrop;
    if (i >= hold) amp *= ampFall;
    if (i < 16) x *= i / 16.0;
    // Where the beater's click and snap stand on the body's first crest they are rounded off:
    // the peak the limiter would otherwise take out of the whole mix.
    x = 1.8 * soft(x / 1.8) * vel;
    out.add(start + i, x, x);
  }
}

// Snare: a tuned body, a noise crack centred on 2.7 kHz about as strong as the body, and a short gated
// room on either side, with a shelf 4 dB down above 6 kHz so the wires sizzle without fizzing.
void snare(Channel& out, int64_t start, double vel, Noise& rng) {
  out.strike(start);
  Svf crack(2700, 1.0), roomL(2000, 1.3), roomR(2160, 1.3);
  Shelf topL(6000, 0.63), topR(6000, 0.63);
  double ph = 0, ph2 = 0, body = 1, crackEnv = 1, room = 0;
  const double bodyFall = decay(0.06), crackFall = decay(0.11);
  const int64_t gate = kRate * 17 / 100, length = gate + kRate * 15 / 100;
  for (int64_t i = 0; i < length; ++i) {
    double t = static_cast<double>(i) / kRate;
    double f = 185 + 60 * expo(-t / 0.02);
    double tone = 0.7 * sine(ph) * body + 0.35 * sine(ph2) * body * body;
    ph += f / kRate; if (ph >= 1) ph -= 1;
    ph2 += 1.8 * f / kRate; if (ph2 >= 1) ph2 -= 1;
    crack.run(rng.bipolar());
    double c = (1.4 * crack.band + 0.05 * crack.high) * crackEnv;
    // The room swells over 10 ms, holds, then shuts over about 30 ms.
    double target = i < gate ? 1 : 0;
    room += (target - room) * (i < gate ? 0.0023 : 0.0008);
    roomL.run(rng.bipolar());
    roomR.run(rng.bipolar());
    double l = tone + c + 0.5 * roomL.band * room, r = tone + c + 0.5 * roomR.band * room;
    body *= bodyFall;
    crackEnv *= crackFall;
    double fade = i < 12 ? i / 12.0 : (length - i < 400 ? (length - i) / 400.0 : 1);
    out.add(start + i, topL.run(l) * vel * fade, topR.run(r) * vel * fade);
  }
}

// Clap: three quick bursts of band-passed noise and a short tail, layered on the backbeat.
void clap(Channel& out, int64_t start, double vel, Noise& rng) {
  out.strike(start);
  Svf bl(1500, 0.8), br(1650, 0.8);
  const int64_t length = kRate * 3 / 10;
  for (int64_t i = 0; i < length; ++i) {
    double t = static_cast<double>(i) / kRate, env;
    if (t < 0.02) {
      double since = t < 0.009 ? t : (t < 0.018 ? t - 0.009 : t - 0.018);
      env = expo(-since / 0.005);
    } else {
      env = 0.7 * expo(-(t - 0.02) / 0.07);
    }
    double nl, nr;
    rng.pair(0.7, nl, nr);
    bl.run(nl);
    br.run(nr);
    double g = env * vel * (i < 12 ? i / 12.0 : 1) * (length - i < 400 ? (length - i) / 400.0 : 1);
    out.add(start + i, (bl.band + 0.12 * bl.high) * g, (br.band + 0.12 * br.high) * g);
  }
}

// Tom: a sine that drops a fifth onto its pitch, with a breath of noise on the stick.
void tom(Channel& out, int64_t start, double pitch, double vel, double pan, Noise& rng) {
  out.strike(start);
  Svf stick(2500, 1.0);
  double ph = 0, amp = 1, sweep = 1, tick = 1, gl, gr;
  const double ampFall = decay(0.2), sweepFall = decay(0.05), tickFall = decay(0.01);
  panGains(pan, gl, gr);
  for (int64_t i = 0; amp > 1e-5; ++i) {
    double f = pitch * (1 + 0.5 * sweep);
    stick.run(rng.bipolar());
    double x = soft(1.6 * sine(ph) * amp) + 0.25 * stick.high * tick;
    ph += f / kRate; if (ph >= 1) ph -= 1;
    amp *= ampFall;
    sweep *= sweepFall;
    tick *= tickFall;
    if (i < 16) x *= i / 16.0;
    x *= vel;
    out.add(start + i, x * gl, x * gr);
  }
}

// Metal: six squares at inharmonic ratios, the classic cluster under hats and cymbals.
const double kMetal[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};

// Hat: the metal cluster and noise in a band around 10 kHz; `length` sets closed or open.
void hat(Channel& out, int64_t start, double vel, double pan, double length, Noise& rng) {
  out.strike(start);
  double ph[6], dt[6], gl, gr;
  for (int m = 0; m < 6; ++m) { ph[m] = rng.unit(); dt[m] = kMetal[m] * 1.6 / kRate; }
  panGains(pan, gl, gr);
  Svf hp(6500, 0.9), bp(10000, 1.0);
  double env = 1;
  const double fall = decay(length);
  for (int64_t i = 0; env > 1e-4; ++i) {
    double metal = 0;
    for (int m = 0; m < 6; ++m) { metal += square(ph[m], dt[m]); advance(ph[m], dt[m]); }
    double n = rng.bipolar();
    hp.run(0.12 * metal + n);
    bp.run(hp.high);
    double x = bp.band * env;
    env *= fall;
    if (i < 22) x *= i / 22.0;
    x *= vel;
    out.add(start + i, x * gl, x * gr);
  }
}

// Crash: the metal cluster an octave up and a wide pair of noises between 3.5 and 11 kHz, about
// 3 s long.
void crash(Channel& out, int64_t start, double vel, Noise& rng) {
  out.strike(start);
  double ph[6], dt[6];
  for (int m = 0; m < 6; ++m) { ph[m] = rng.unit(); dt[m] = kMetal[m] * 3.1 / kRate; }
  Svf hl(3500, 0.9), hr(3500, 0.9), ll(11000, 1.0), lr(11000, 1.0);
  const int64_t length = kRate * 3;
  double env = 1;
  const double fall = decay(0.8);
  for (int64_t i = 0; i < length; ++i) {
    double metal = 0;
    for (int m = 0; m < 6; ++m) { metal += square(ph[m], dt[m]); advance(ph[m], dt[m]); }
    double nl, nr;
    rng.pair(0.6, nl, nr);
    hl.run(0.1 * metal + nl);
    hr.run(0.1 * metal + nr);
    double tailEnd = 1 - static_cast<double>(i) / length;
    double g = env * tailEnd * tailEnd * vel * (1 + 1.5 * expo(-static_cast<double>(i) / (0.05 * kRate)));
    if (i < 44) g *= i / 44.0;
    double l = ll.run(hl.high) * g, r = lr.run(hr.high) * g;
    env *= fall;
    out.add(start + i, l, r);
  }
}

// Riser: a wide pair of noises through a band-pass sweeping from 350 Hz to 7 kHz, swelling up to
// the end.
void riser(Channel& out, int64_t from, int64_t to, Noise& rng) {
  out.strike(from);
  Svf bl, br;
  const double span = static_cast<double>(to - from), octaves = 4.322;  // log2(7000 / 350)
  for (int64_t i = 0; i < to - from; ++i) {
    double u = i / span;
    double cutoff = 350 * expo(u * octaves * kLn2);
    if (i % 32 == 0) { bl.tune(cutoff, 0.7); br.tune(cutoff * 1.04, 0.7); }
    double nl, nr;
    rng.pair(0.6, nl, nr);
    bl.run(nl);
    br.run(nr);
    double g = u * u;
    double end = (to - from - i) / (0.012 * kRate);
    if (end < 1) g *= end;
    out.add(from + i, bl.band * g, br.band * g);
  }
}

// Bass: the fundamental and a saw through a plucked low-pass that tracks the note, lightly
// saturated so the line reads on small speakers, then high-passed at 80 Hz (12 dB an octave):
// below that is the kick's, whose body sits at 50-67 Hz, so the two lie apart and the lowest
// notes (D and E, 73 and 82 Hz) are carried by their harmonics where they meet it. Above the
// high-pass its weight is lifted 7.6 dB around 110 Hz, where headphones play it, and its
// harmonics taken 6 dB down around 175, 300 and 630 Hz, where they sat on the pads and the lead.
void bass(Channel& out, int midi, int64_t start, int64_t gate, double vel) {
  out.strike(start);
  double f = hz(midi), dt = f / kRate;
  double ph = 0, level = 0, fenv = 1;
  const double attack = decay(0.003), rel = decay(0.02), ffall = decay(0.09);
  Svf lp, hp(80, 1.41421356237);
  Bell body(110, 2.4, 0.8), mud(175, 0.5, 0.8), box(300, 0.5, 1.0), honk(630, 0.5, 0.5);
  for (int64_t i = 0;; ++i) {
    if (i < gate) level = 1 - (1 - level) * attack;
    else { level *= rel; if (level < 1e-5) break; }
    if (i % 16 == 0) lp.tune(2.5 * f + 2200 * fenv * vel, 0.75);
    double s = 0.55 * sine(ph) + 0.6 * lp.run(saw(ph, dt));
    advance(ph, dt);
    fenv *= ffall;
    hp.run(soft(1.5 * s));
    double x = honk.run(box.run(mud.run(body.run(hp.high)))) * level * vel;
    out.add(start + i, x, x);
  }
}

// Pad: four detuned saws spread across the field as wide as `width` asks, a low-pass that
// breathes with the loop, a high-pass at 300 Hz that keeps the pad out of the bass, dips of 6 dB
// at 330 Hz and 4.4 dB at 650 Hz where its voicing crowds the lead and the bass, and a shelf 4 dB
// down above 3 kHz to soften the saws' top.
void pad(Channel& out, int midi, int64_t start, int64_t gate, double gain, double width, Noise& rng) {
  out.strike(start);
  const double detune[4] = {-0.12, -0.04, 0.05, 0.13};
  const double pan[4] = {-0.85, -0.3, 0.3, 0.85};
  double ph[4], dt[4], gl[4], gr[4];
  for (int v = 0; v < 4; ++v) {
    ph[v] = rng.unit();
    dt[v] = hz(midi + detune[v]) / kRate;
    panGains(pan[v] * width, gl[v], gr[v]);
  }
  Svf fl, fr, hl(300, 1.0), hr(300, 1.0);
  Bell bl(330, 0.5, 1.0), br(330, 0.5, 1.0), nl(650, 0.6, 0.5), nr(650, 0.6, 0.5);
  Shelf tl(3000, 0.63), tr(3000, 0.63);
  double level = 0;
  const double attack = decay(0.3), rel = decay(0.5);
  for (int64_t i = 0;; ++i) {
    if (i < gate) level = 1 - (1 - level) * attack;
    else { level *= rel; if (level < 1e-5) break; }
    if (i % 32 == 0) {
      double pos = static_cast<double>((start + i) % kLoop) / kLoop;
      // Darkest at bar 5, brightest at bar 13.
      double cutoff = 1400 + 4800 * (0.5 - 0.5 * sine(pos));
      fl.tune(cutoff, 1.0);
      fr.tune(cutoff * 1.05, 1.0);
    }
    double l = 0, r = 0;
    for (int v = 0; v < 4; ++v) {
      double s = saw(ph[v], dt[v]);
      advance(ph[v], dt[v]);
      l += s * gl[v];
      r += s * gr[v];
    }
    fl.run(l);
    fr.run(r);
    hl.run(fl.low);
    hr.run(fr.low);
    out.add(start + i, tl.run(nl.run(bl.run(hl.high))) * level * gain, tr.run(nr.run(br.run(hr.high))) * level * gain);
  }
}

// Arpeggio pluck: saw and square through a low-pass that snaps shut from high up, 6 dB down at
// 630 Hz, where the lead sings.
void pluck(Channel& out, int midi, int64_t start, double vel, double pan, double bright) {
  out.strike(start);
  double dt = hz(midi) / kRate, ph = 0, level = 1, env = 1, gl, gr;
  const double fall = decay(0.18), sweep = decay(0.09);
  panGains(pan, gl, gr);
  Svf lp;
  Bell box(630, 0.5, 0.5);
  for (int64_t i = 0; level > 1e-4; ++i) {
    if (i % 16 == 0) lp.tune(800 + bright * 7000 * env, 0.9);
    double s = 0.7 * saw(ph, dt) + 0.3 * square(ph, dt);
    advance(ph, dt);
    double x = box.run(lp.run(s)) * level * vel;
    level *= fall;
    env *= sweep;
    if (i < 66) x *= i / 66.0;
    out.add(start + i, x * gl, x * gr);
  }
}

// Keys: a soft electric piano for the answers. A sine carrier phase-modulated by a sine at its
// own pitch, the index falling from about 1.6 to 0.3 over a fifth of a second (the tine's bark
// settling into a round tone), and a faint partial at 14 times the pitch on the attack; it decays
// by 1/e in 0.7 s while held and in 60 ms once let go.
void keys(Channel& out, int midi, int64_t start, int64_t gate, double vel, double pan) {
  out.strike(start);
  const double f = hz(midi), dt = f / kRate;
  double ph = 0, tinePh = 0, level = 1, bark = 1, tine = 1, gl, gr;
  const double hold = decay(0.7), rel = decay(0.06), barkFall = decay(0.2), tineFall = decay(0.015);
  panGains(pan, gl, gr);
  for (int64_t i = 0; level > 1e-4; ++i) {
    double index = (0.3 + 1.3 * bark) / (2 * kPi);
    double x = sine(ph + index * sine(ph)) + 0.08 * tine * sine(tinePh);
    advance(ph, dt);
    tinePh += 14 * dt;
    tinePh -= static_cast<double>(static_cast<int64_t>(tinePh));
    level *= i < gate ? hold : rel;
    bark *= barkFall;
    tine *= tineFall;
    x *= level * vel;
    if (i < 44) x *= i / 44.0;
    out.add(start + i, x * gl, x * gr);
  }
}

// Lead: one monophonic voice over a phrase, so it glides from note to note: two detuned saws
// and a quieter square at the same pitch (an octave down it only thickened the low mids), where
// the note asks for it a pair of saws an octave up, one on either side, delayed vibrato, a
// low-pass that opens on each note, a shelf 6 dB down above 2.5 kHz so the saws sing rather than
// buzz, and a narrow dip of 7 dB at 640 Hz, where its fundamentals stood over everything else.
void lead(Channel& out, const Note* notes, int count) {
  const int64_t from = stepAt(notes[0].start);
  const int64_t lastOff = stepAt(notes[count - 1].start + notes[count - 1].length) - 300;
  out.strike(from);
  double ph[5] = {0, 0.37, 0.11, 0.71, 0.53};
  double pitch = notes[0].midi, level = 0, fenv = 1, octave = 0, noteAt = 0;
  const double attack = decay(0.008), rel = decay(0.07), glide = 1 - decay(0.025);
  const double ffall = decay(0.25), octEase = 1 - decay(0.02);
  Svf lpl, lpr;
  Shelf topl(2500, 0.5), topr(2500, 0.5);
  Bell boxl(640, 0.45, 0.5), boxr(640, 0.45, 0.5);
  int n = 0;
  for (int64_t i = 0;; ++i) {
    int64_t at = from + i;
    if (n + 1 < count && at >= stepAt(notes[n + 1].start)) { ++n; fenv = 1; noteAt = static_cast<double>(i); }
    bool on = at < stepAt(notes[n].start + notes[n].length) - 300;
    if (on) level = 1 - (1 - level) * attack;
    else { level *= rel; if (at > lastOff && level < 1e-5) break; }
    pitch += (notes[n].midi - pitch) * glide;
    octave += ((notes[n].doubled ? 1.0 : 0.0) - octave) * octEase;
    double t = (i - noteAt) / kRate;
    double bend = 0.15 * clamp01((t - 0.22) / 0.3) * sine(5.3 * t);
    const double shift[5] = {-0.07, 0.07, 0, 11.92, 12.08};
    const double mix[3] = {0.5, 0.5, 0.25};
    double mid = 0, up[2] = {0, 0};
    for (int v = 0; v < 5; ++v) {
      double dt = hz(pitch + bend + shift[v]) / kRate;
      if (v < 3) mid += mix[v] * (v == 2 ? square(ph[v], dt) : saw(ph[v], dt));
      else up[v - 3] = 0.4 * octave * saw(ph[v], dt);
      advance(ph[v], dt);
    }
    if (i % 16 == 0) {
      // Darker under the hook, opening with the doubled melody.
      double cutoff = (1300 + 3000 * (0.35 + 0.65 * fenv) + 1.2 * hz(pitch)) * (0.75 + 0.25 * octave);
      lpl.tune(cutoff, 0.8);
      lpr.tune(cutoff, 0.8);
    }
    // The hook sits a little back; the doubled melody of bars 9-16 comes forward.
    double g = level * (0.82 + 0.18 * octave);
    double l = boxl.run(topl.run(lpl.run(mid + up[0]))) * g, r = boxr.run(topr.run(lpr.run(mid + up[1]))) * g;
    fenv *= ffall;
    out.add(at, l, r);
  }
}

// ---- Effects ------------------------------------------------------------------------------
// The stop chokes the sends with every voice, and the returns die away within the rest (ringOut),
// so each runs once round the loop from silence at the top.

struct Delay {
  std::vector<double> buf;
  size_t at = 0;
  explicit Delay(size_t n) : buf(n, 0.0) {}
  double read() const { return buf[at]; }
  void write(double x) { buf[at] = x; if (++at == buf.size()) at = 0; }
};

// Ping-pong echo on a dotted eighth, dark from the first repeat (the send is low-passed at
// about 3 kHz, so the repeats sit behind the plucks they repeat) and thinner and darker on every
// one after it.
Bus pingPong(const Bus& in) {
  Bus out;
  Delay dl(stepAt(3)), dr(stepAt(3));
  Svf hl(300, 1.0), hr(300, 1.0), tone(3000, 1.2);
  double fl = 0, fr = 0;
  for (int i = 0; i < kLoop; ++i) {
    double yl = dl.read(), yr = dr.read();
    fl += 0.35 * (yr - fl);
    fr += 0.35 * (yl - fr);
    hl.run(fl);
    hr.run(fr);
    tone.run(0.5 * (in.l[i] + in.r[i]));
    dl.write(tone.low + 0.4 * hl.high);
    dr.write(0.4 * hr.high);
    out.l[i] = static_cast<float>(yl);
    out.r[i] = static_cast<float>(yr);
  }
  return out;
}

// Schroeder-Moorer hall: eight damped combs and four allpasses per side, fed through a 3.8 kHz
// low-pass and a 250 Hz high-pass, so it is warm and stays out of the bass.
struct Comb {
  Delay d;
  double store = 0;
  explicit Comb(size_t n) : d(n) {}
  double run(double x, double feedback, double damp) {
    double y = d.read();
    store = y * (1 - damp) + store * damp;
    d.write(x + store * feedback);
    return y;
  }
};
struct Allpass {
  Delay d;
  explicit Allpass(size_t n) : d(n) {}
  double run(double x) {
    double b = d.read();
    d.write(x + b * 0.5);
    return b - x;
  }
};

Bus reverb(const Bus& in) {
  const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  const int passes[4] = {556, 441, 341, 225};
  const int spread = 23;
  std::vector<Comb> cl, cr;
  std::vector<Allpass> al, ar;
  for (int n : combs) { cl.emplace_back(n); cr.emplace_back(n + spread); }
  for (int n : passes) { al.emplace_back(n); ar.emplace_back(n + spread); }
  Delay pre(kRate * 3 / 100);
  Svf tone(3800, 1.0), cut(250, 1.0);
  Bus out;
  for (int i = 0; i < kLoop; ++i) {
    double x = pre.read();
    pre.write(0.5 * (in.l[i] + in.r[i]));
    tone.run(x);
    cut.run(tone.low);
    x = cut.high * 0.03;
    double l = 0, r = 0;
    for (int c = 0; c < 8; ++c) { l += cl[c].run(x, 0.87, 0.25); r += cr[c].run(x, 0.87, 0.25); }
    for (int a = 0; a < 4; ++a) { l = al[a].run(l); r = ar[a].run(r); }
    // A little of each side in the other: wide, but not two unrelated halls.
    out.l[i] = static_cast<float>(0.85 * l + 0.15 * r);
    out.r[i] = static_cast<float>(0.85 * r + 0.15 * l);
  }
  return out;
}

// High-pass at 20 Hz, in place: keeps DC and subsonic drift off the bus.
void dcBlock(Bus& b) {
  Svf hl(20, 1.4), hr(20, 1.4);
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kLoop; ++i) {
      hl.run(b.l[i]);
      hr.run(b.r[i]);
      if (pass) { b.l[i] = static_cast<float>(hl.high); b.r[i] = static_cast<float>(hr.high); }
    }
}

// ---- Arrangement --------------------------------------------------------------------------

enum Stem { kKick, kSnare, kClap, kToms, kHats, kCymbals, kRiser, kBass, kPads, kArp, kKeys, kLead, kEcho, kVerb, kStems };
const char* const kStemNames[kStems] = {"kick", "snare", "clap", "toms", "hats", "cymbals", "riser",
                                        "bass", "pads", "arp", "keys", "lead", "echo", "reverb"};
// The mix: each channel's fader, how far it is ridden down in the verse (the lift brings it up
// to the fader: ride() below), and its sends to the echo and the reverb. The echo and reverb
// returns are channels of their own.
struct Strip { double fader, verse, echo, verb; };
const Strip kStrips[kStems] = {
  {0.27, 0.58, 0, 0},      // kick
  {0.26, 0.68, 0, 0.3},    // snare
  {0.40, 1.0, 0, 0.3},     // clap
  {0.22, 1.0, 0, 0.3},     // toms
  {0.19, 0.6, 0, 0},       // hats
  {0.06, 1.0, 0, 0.25},    // cymbals
  {0.09, 1.0, 0, 0},       // riser
  {0.29, 0.58, 0, 0},      // bass
  {0.05, 0.7, 0, 0.4},     // pads
  {0.16, 1.0, 0.5, 0.2},   // arp
  {0.16, 0.85, 0.5, 0.3},  // keys
  {0.15, 0.8, 0.4, 0.35},  // lead
  {0.9, 0.8, 0, 0.25},     // echo return
  {1.25, 0.8, 0, 0},       // reverb return
};

// How much of the lift the band carries at sample i: all of it from the downbeat of bar 9
// (reached over 5 ms) to the stop, and most of it from the top of the loop through bars 1-2, so
// that the top keeps the energy the end has; over bar 3 it eases down to none, where the verse
// settles. The step at the top falls in the rest, where no voice sounds.
constexpr double kTopCarry = 0.75;
double carry(int i) {
  const int64_t lift = stepAt(128), settle = stepAt(32), settled = stepAt(48);
  if (i >= lift) return clamp01(static_cast<double>(i - lift) / (kRate / 200));
  return kTopCarry * fadeOut(settled, i, static_cast<int>(settled - settle));
}

// The ride of a channel at sample i: `verse` where the band carries none of the lift, the fader
// where it carries all of it.
double ride(double verse, int i) { return verse + (1 - verse) * carry(i); }

struct Desk {
  std::vector<Channel> ch;
  Bus echoSend, verbSend;
  std::vector<int64_t> kicks;
  Desk() : ch(kStems) {
    for (int s = 0; s < kStems; ++s) {
      ch[s].fader = kStrips[s].fader;
      ch[s].echoSend = kStrips[s].echo;
      ch[s].verbSend = kStrips[s].verb;
      ch[s].echo = &echoSend;
      ch[s].verb = &verbSend;
    }
  }
};

void drums(Desk& d) {
  Noise rng(0x44524D53ull);  // "DRMS"
  auto human = [&](double v) { return v * (0.94 + 0.06 * rng.unit()); };
  for (int bar = 0; bar < 16; ++bar) {
    int b = bar * 16;
    // The lift's beat runs on over the top of the loop through bars 1-2 (its claps do not).
    bool lift = bar >= 8, carried = lift || bar < 2, fill = bar == 15;
    // Kick on one and three, pushed on the "and" of three in every other bar, and where the lift's
    // beat plays on the "and" of four as well.
    std::vector<int> kicks = {0, 8};
    if (bar % 2 == 1 && !fill) kicks.push_back(10);
    if (carried && bar % 2 == 1 && !fill) kicks.push_back(14);
    for (int k : kicks) {
      kick(d.ch[kKick], stepAt(b + k), k == 0 ? 1.0 : 0.9, rng);
      d.kicks.push_back(stepAt(b + k));
    }
    // Backbeat on two and four, with ghost notes and the small roll into bar 9.
    snare(d.ch[kSnare], stepAt(b + 4), human(1.0), rng);
    if (!fill) snare(d.ch[kSnare], stepAt(b + 12), human(1.0), rng);
    // Bars 9-16 lay a clap over the backbeat.
    if (lift) clap(d.ch[kClap], stepAt(b + 4), human(0.8), rng);
    if (lift && !fill) clap(d.ch[kClap], stepAt(b + 12), human(0.8), rng);
    if (bar % 4 == 3 && bar != 7 && !fill) snare(d.ch[kSnare], stepAt(b + 15), 0.25, rng);
    if (bar % 8 == 5) snare(d.ch[kSnare], stepAt(b + 7), 0.22, rng);
    if (bar == 7) {
      snare(d.ch[kSnare], stepAt(b + 14), 0.45, rng);
      snare(d.ch[kSnare], stepAt(b + 15), 0.65, rng);
    }
    // Hats: in the verse eighths leaning on the off-beats, close to the middle; in the lift's beat
    // sixteenths between them, open on the "and" of four, spread wider.
    int hatsTo = fill ? 8 : 16;
    for (int s = 0; s < hatsTo; ++s) {
      if (!carried && s % 2) continue;
      bool open = s == 14 && (carried || bar % 2 == 1);
      double v = s % 4 == 2 ? 1.0 : (s % 2 == 0 ? 0.6 : 0.42);
      double pan = (s % 2 ? -0.45 : 0.4) * (carried ? 1.0 : 0.4);
      hat(d.ch[kHats], swungAt(b + s), human(open ? 0.8 : v) * (carried ? 1.0 : 0.8), pan, open ? 0.16 : 0.035, rng);
    }
    // Crash on the downbeat of each half.
    if (bar == 0 || bar == 8) crash(d.ch[kCymbals], stepAt(b), bar == 0 ? 1.0 : 0.85, rng);
  }
  // Bar 16, beats three and four: toms down the kit and snares, then the stop on the last
  // sixteenth, and the crash on the downbeat after it.
  const struct { int step; int drum; double vel; } fill[] = {
    {248, 0, 0.8}, {249, 0, 0.65}, {250, 1, 0.85}, {251, 1, 0.7},
    {252, 3, 0.85}, {253, 2, 0.9}, {254, 3, 1.0},
  };
  const double pitch[3] = {196, 147, 110}, pan[3] = {0.35, 0, -0.35};
  for (auto& f : fill) {
    if (f.drum == 3) snare(d.ch[kSnare], stepAt(f.step), f.vel, rng);
    else tom(d.ch[kToms], stepAt(f.step), pitch[f.drum], f.vel, pan[f.drum], rng);
  }
  riser(d.ch[kRiser], stepAt(224), kStop, rng);
}

void bassLine(Desk& d) {
  for (int bar = 0; bar < 16; ++bar) {
    const Hit* figure;
    int count;
    auto pick = [&](const Hit* f, int n) { figure = f; count = n; };
    if (bar == 7) pick(kBassBar8, 8);
    else if (bar == 15) pick(kBassBar16, 7);
    else if (bar < 8) bar % 2 ? pick(kBassAnswer, 7) : pick(kBassPulse, 8);
    else bar % 2 ? pick(kBassClimb, 8) : pick(kBassDrive, 6);
    int root = chordOfBar(bar).bass;
    for (int k = 0; k < count; ++k) {
      const Hit& h = figure[k];
      int64_t at = stepAt(bar * 16 + h.step);
      int64_t gate = stepAt(bar * 16 + h.step + h.length) - at - (h.length > 2 ? 300 : 500);
      bool carried = bar >= 8 || bar < 2;
      double vel = (h.step % 4 == 0 ? 1.0 : 0.85) * (carried ? 1.0 : 0.85);
      bass(d.ch[kBass], root + h.interval, at, gate, vel);
      // The lift doubles the line an octave up, where small speakers still play it, on through
      // bars 1-2.
      if (carried) bass(d.ch[kBass], root + h.interval + 12, at, gate, 0.2 * vel);
    }
  }
}

void harmony(Desk& d) {
  Noise rng(0x50414453ull);  // "PADS"
  for (int c = 0; c < 9; ++c) {
    int from = c < 7 ? c * 32 : 224 + (c - 7) * 16;
    int to = c < 7 ? from + 32 : from + 16;
    int64_t at = stepAt(from), gate = stepAt(to) - at - 200;
    // Close to the middle in the verse; the lift spreads the pad across the field (most of the
    // way on through bars 1-2) and in bars 9-14 opens the voicing upwards, the top note again two
    // octaves higher, above the lead.
    bool carried = from >= 128 || c == 0, open = from >= 128 && c < 7;
    double width = from >= 128 ? 1.0 : (carried ? 0.7 : 0.35);
    for (int n : kChords[c].notes) pad(d.ch[kPads], n, at, gate, 1.0, width, rng);
    if (open) pad(d.ch[kPads], kChords[c].notes[3] + 24, at, gate, 0.5, width, rng);
  }
  // Arpeggio: gated figures in bars 1-8, running sixteenths in bars 9-16, rising at the turn.
  Noise vel(0x41525047ull);  // "ARPG"
  for (int s = 0; s < 256; ++s) {
    int bar = s / 16, k = s % 16;
    int idx = bar < 8 ? kArpGate[bar % 2][k] : (bar == 15 ? kArpRise[k] : kArpRun[bar % 2][k]);
    if (idx < 0) continue;
    const Chord& ch = chordOfBar(bar);
    // Under the hook in bars 1-8, an octave up over the melody in bars 9-16.
    int midi = ch.notes[idx % 4] + 12 * (idx / 4 + (bar < 8 ? 0 : 1));
    double v = (k % 4 == 0 ? 1.0 : 0.75) * (0.94 + 0.06 * vel.unit());
    // Bright and wide in the lift and on through bars 1-2.
    bool carried = bar >= 8 || bar < 2;
    double bright = carried ? 1.0 : 0.55;
    if (bar == 15 && k >= 8) v *= 0.8 + 0.05 * (k - 8);
    pluck(d.ch[kArp], midi, swungAt(s), v * (carried ? 1.0 : 0.65),
          (s % 2 ? 0.5 : -0.5) * (carried ? 1.4 : 0.5), bright);
  }
  // The keys answer from a little right of the middle, where the lead sings.
  for (const Answer& a : kAnswers) {
    int64_t at = stepAt(a.start);
    bool lift = a.start >= 128;
    keys(d.ch[kKeys], a.midi, at, stepAt(a.start + a.length) - at - 300, lift ? 0.9 : 1.0, lift ? 0.35 : 0.25);
  }
  lead(d.ch[kLead], kHook, static_cast<int>(sizeof kHook / sizeof kHook[0]));
  lead(d.ch[kLead], kMelody, static_cast<int>(sizeof kMelody / sizeof kMelody[0]));
}

// Gain curve that dips under every kick within a millisecond, holds for `hold` seconds and
// recovers with time constant `recover`: the side-chain.
std::vector<double> duck(const std::vector<int64_t>& kicks, double depth, double hold, double recover) {
  std::vector<double> g(kLoop, 1.0);
  const int64_t length = static_cast<int64_t>((hold + recover * 8) * kRate);
  for (int64_t k : kicks)
    for (int64_t j = 0; j < length; ++j) {
      double t = static_cast<double>(j) / kRate;
      double release = t < hold ? 1.0 : expo(-(t - hold) / recover);
      g[(k + j) % kLoop] *= 1 - depth * release * (1 - expo(-t / 0.001));
    }
  return g;
}

// ---- Bus: sum, compressor, limiter, stop ---------------------------------------------------

// Bus compressor, 2:1 above `threshold` (gain sqrt(threshold / level)) on the bus's RMS level
// over 20 ms, attack 15 ms, release 150 ms: a little glue on the loud beats. Runs twice round the
// loop, so the gain at the top continues itself.
std::vector<double> compressor(const std::vector<double>& l, const std::vector<double>& r, double threshold) {
  std::vector<double> gain(kLoop);
  const double smooth = 1 - decay(0.02), att = decay(0.015), rel = decay(0.15);
  double power = 0, env = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kLoop; ++i) {
      power += ((l[i] * l[i] + r[i] * r[i]) / 2 - power) * smooth;
      double level = std::sqrt(power);
      env = level + (env - level) * (level > env ? att : rel);
      if (pass) gain[i] = env > threshold ? std::sqrt(threshold / env) : 1.0;
    }
  return gain;
}

// Gain that holds the bus's peaks, including those between samples (4x oversampled), under
// `ceiling`. It looks 2 ms ahead, so it is down before each peak, releases over 0.1 s, and
// runs twice round the loop so the gain at the top continues itself.
std::vector<double> limiter(const std::vector<double>& l, const std::vector<double>& r, double ceiling) {
  constexpr int kTaps = 8;
  double h[3][2 * kTaps];
  for (int p = 0; p < 3; ++p)
    for (int j = -kTaps + 1; j <= kTaps; ++j) {
      double t = (p + 1) / 4.0 - j;
      double w = 0.5 + 0.5 * cosine(t / (2 * kTaps + 1));
      h[p][j + kTaps - 1] = sine(t / 2) / (kPi * t) * w;
    }
  std::vector<double> need(kLoop);
  for (int i = 0; i < kLoop; ++i) {
    double peak = 0;
    for (const std::vector<double>* x : {&l, &r}) {
      double a = (*x)[i] < 0 ? -(*x)[i] : (*x)[i];
      if (a > peak) peak = a;
      for (int p = 0; p < 3; ++p) {
        double y = 0;
        for (int j = -kTaps + 1; j <= kTaps; ++j) y += (*x)[(i + j + kLoop) % kLoop] * h[p][j + kTaps - 1];
        if (y < 0) y = -y;
        if (y > peak) peak = y;
      }
    }
    need[i] = peak > ceiling ? ceiling / peak : 1.0;
  }
  const int ahead = kRate / 500;
  std::vector<double> held(kLoop);
  for (int i = 0; i < kLoop; ++i) {
    double m = 1;
    for (int j = 0; j < ahead; ++j) { double v = need[(i - j + kLoop) % kLoop]; if (v < m) m = v; }
    held[i] = m;
  }
  const double rel = decay(0.1);
  double g = 1;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kLoop; ++i) {
      g = 1 - (1 - g) * rel;
      if (held[i] < g) g = held[i];
      held[i] = g;
    }
  std::vector<double> gain(kLoop);
  double sum = 0;
  for (int j = 0; j < ahead; ++j) sum += held[j];
  for (int i = 0; i < kLoop; ++i) {
    gain[i] = sum / ahead;
    sum += held[(i + ahead) % kLoop] - held[i];
  }
  return gain;
}

// Low-pass at 16 kHz, 24 dB an octave (two state-variable sections, Butterworth), in place: the
// air above it is the costliest thing to encode and nothing in the mix needs it, so the encoder's
// bits go where the hats and the reverb are. Runs twice round the loop like the compressor.
void topCut(std::vector<double>& x) {
  Svf a(16000, 0.7654), b(16000, 1.8478);
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kLoop; ++i) {
      double y = b.run(a.run(x[i]));
      if (pass) x[i] = y;
    }
}

// The voices' channels' own cut into the stop, after their filters: whatever the 20 Hz high-pass
// leaves ringing past the voices' cut goes with them, so only the room sounds in the rest.
double stopGain(int i) { return i >= kStop ? 0.0 : cutGain(kStop, i); }

// The echo and reverb returns' gain: 1 up to the voices' cut, down by kRoomDrop over it (the same
// smooth curve), then falling away by 1/e every kRoomFall seconds and faded to zero over the last
// kRoomEnd samples of the file.
double ringOut(int i) {
  if (i < kStop - kCut) return 1;
  double g = kRoomDrop + (1 - kRoomDrop) * (i < kStop ? cutGain(kStop, i) : 0.0);
  if (i >= kStop) g *= expo(-static_cast<double>(i - kStop) / (kRoomFall * kRate));
  if (kLoop - i < kRoomEnd) g *= fadeOut(kLoop, i, kRoomEnd);
  return g;
}

void put16(std::FILE* f, int v) { std::fputc(v & 0xFF, f); std::fputc((v >> 8) & 0xFF, f); }
void put32(std::FILE* f, uint32_t v) { put16(f, v & 0xFFFF); put16(f, v >> 16); }

// Writes a stereo WAV: 16-bit PCM of the bus, or 32-bit float for the stems.
bool writeWav(const std::string& path, const std::vector<double>& l, const std::vector<double>& r, bool asFloat) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) { std::perror(path.c_str()); return false; }
  const int width = asFloat ? 4 : 2;
  uint32_t bytes = static_cast<uint32_t>(kLoop) * 2 * width;
  std::fwrite("RIFF", 1, 4, f); put32(f, (asFloat ? 38 : 36) + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f); put32(f, asFloat ? 18 : 16); put16(f, asFloat ? 3 : 1); put16(f, 2);
  put32(f, kRate); put32(f, kRate * 2 * width); put16(f, 2 * width); put16(f, 8 * width);
  if (asFloat) put16(f, 0);
  std::fwrite("data", 1, 4, f); put32(f, bytes);
  for (int i = 0; i < kLoop; ++i)
    for (double x : {l[i], r[i]}) {
      if (asFloat) {
        float v = static_cast<float>(x);
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        std::fwrite(b, 1, 4, f);
      } else {
        double y = x * 32767;
        int v = static_cast<int>(y < 0 ? y - 0.5 : y + 0.5);
        if (v > 32767) v = 32767;
        if (v < -32768) v = -32768;
        put16(f, v);
      }
    }
  if (std::fclose(f) != 0) { std::perror(path.c_str()); return false; }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: track OUT.wav [STEM_DIR]\n");
    return 2;
  }
  Desk d;
  drums(d);
  bassLine(d);
  harmony(d);
  Bus echo = pingPong(d.echoSend);
  d.ch[kEcho].letRing();
  for (int i = 0; i < kLoop; ++i) d.ch[kEcho].add(i, echo.l[i], echo.r[i]);
  Bus verb = reverb(d.verbSend);
  d.ch[kVerb].letRing();
  for (int i = 0; i < kLoop; ++i) d.ch[kVerb].add(i, verb.l[i], verb.r[i]);
  for (Channel& c : d.ch) dcBlock(c.dry);

  // The pads and arpeggio breathe with the kick; the bass steps right out of its way, so each
  // kick's onset stands clear in the low end. Into the stop the voices are cut and the room rings
  // out.
  std::vector<double> slow = duck(d.kicks, 0.4, 0, 0.16), fast = duck(d.kicks, 0.95, 0.07, 0.08);
  auto fader = [&](int s, int i) {
    double g = ride(kStrips[s].verse, i);
    if (s == kPads) g *= slow[i];
    if (s == kArp) g *= 0.5 + 0.5 * slow[i];
    if (s == kBass) g *= fast[i];
    g *= (s == kEcho || s == kVerb) ? ringOut(i) : stopGain(i);
    return g;
  };

  std::vector<double> l(kLoop, 0.0), r(kLoop, 0.0);
  const double drive = 1.32;
  for (int s = 0; s < kStems; ++s)
    for (int i = 0; i < kLoop; ++i) {
      double g = fader(s, i) * drive;
      l[i] += d.ch[s].dry.l[i] * g;
      r[i] += d.ch[s].dry.r[i] * g;
    }
  topCut(l);
  topCut(r);
  std::vector<double> glue = compressor(l, r, 0.19);
  for (int i = 0; i < kLoop; ++i) { l[i] *= glue[i]; r[i] *= glue[i]; }
  std::vector<double> hold = limiter(l, r, 0.8), gain(kLoop);
  for (int i = 0; i < kLoop; ++i) {
    gain[i] = glue[i] * hold[i];
    l[i] *= hold[i];
    r[i] *= hold[i];
  }
  if (!writeWav(argv[1], l, r, false)) return 1;

  if (argc == 3) {
    // How hard the bus works, for the balancing notes.
    double most = 1, limited = 1, sum = 0;
    int held = 0;
    for (int i = 0; i < kLoop; ++i) {
      if (glue[i] < most) most = glue[i];
      if (hold[i] < limited) limited = hold[i];
      if (hold[i] < 0.944) ++held;
      sum += glue[i];
    }
    std::printf("compressor: at most %.1f dB, on average %.2f dB; limiter: at most %.1f dB, over 0.5 dB on %.2f %% of samples\n",
                -20 * std::log10(most), -20 * std::log10(sum / kLoop), -20 * std::log10(limited), 100.0 * held / kLoop);
    for (int s = 0; s < kStems; ++s) {
      std::vector<double> sl(kLoop), sr(kLoop);
      for (int i = 0; i < kLoop; ++i) {
        double g = fader(s, i) * drive;
        sl[i] = d.ch[s].dry.l[i] * g;
        sr[i] = d.ch[s].dry.r[i] * g;
      }
      topCut(sl);
      topCut(sr);
      for (int i = 0; i < kLoop; ++i) { sl[i] *= gain[i]; sr[i] *= gain[i]; }
      if (!writeWav(std::string(argv[2]) + "/" + kStemNames[s] + ".wav", sl, sr, true)) return 1;
    }
  }
  return 0;
}
