// Synthesises "After Sunset", the page's looping radio track, into a 16-bit stereo 44.1 kHz WAV.
//
// The piece is 16 bars at 96 BPM, exactly 40 s. Every note and effect is rendered onto a circular
// buffer one loop long, so release tails, echoes and reverb that run past the end come back in at
// the start: played end to start, the file is one continuous signal. Only +, -, *, / and sqrt are
// used on doubles (our own sine and exp below), and noise comes from a seeded PRNG, so the output
// is byte-identical on any IEEE-754 machine (build with -ffp-contract=off).
#include <cstdint>
#include <cstdio>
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
};

// Band-limited sawtooth (polyBLEP), phase in [0,1), dt = cycles per sample.
double blep(double t, double dt) {
  if (t < dt) { t /= dt; return t + t - t * t - 1; }
  if (t > 1 - dt) { t = (t - 1) / dt; return t * t + t + t + 1; }
  return 0;
}
double saw(double t, double dt) { return 2 * t - 1 - blep(t, dt); }

// Trapezoidal state-variable filter; k = 1/Q.
struct Svf {
  double ic1 = 0, ic2 = 0, band = 0;
  double low(double in, double cutoff, double k) {
    double g = sine(cutoff / (2 * kRate)) / cosine(cutoff / (2 * kRate));  // tan(pi*fc/fs)
    double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    double v3 = in - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    band = v1;
    return v2;
  }
};

// Stereo buffer one loop long; writes wrap around the end.
struct Bus {
  std::vector<double> l, r;
  Bus() : l(kLoop, 0.0), r(kLoop, 0.0) {}
  void add(int64_t at, double a, double b) {
    int64_t i = at % kLoop;
    if (i < 0) i += kLoop;
    l[i] += a;
    r[i] += b;
  }
};

int64_t stepAt(double step) { return static_cast<int64_t>(step * kStep + 0.5); }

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
// Chord sounding at a sixteenth step of the loop.
const Chord& chordAt(int step) {
  int bar = step / 16;
  return kChords[bar < 14 ? bar / 2 : bar - 7];
}

// The loop's last beat is a rest for every voice: the phrase breathes before the downbeat.
constexpr int kBreathStep = 252;

// Lead melody for bars 9-16: start step, length in steps, MIDI note.
struct Note { int start, length, midi; };
const Note kLead[] = {
  {128, 6, 76}, {134, 2, 74}, {136, 4, 72}, {140, 4, 69},
  {144, 6, 72}, {150, 2, 74}, {152, 8, 76},
  {160, 6, 79}, {166, 2, 76}, {168, 8, 74},
  {176, 4, 71}, {180, 4, 74}, {184, 8, 76},
  {192, 6, 77}, {198, 2, 76}, {200, 8, 74},
  {208, 4, 72}, {212, 4, 69}, {216, 8, 72},
  {224, 6, 71}, {230, 2, 69}, {232, 8, 71},
  {240, 10, 68},
};

// ---- Voices -------------------------------------------------------------------------------

// Warm pad: three detuned saws per note through slowly opening low-pass filters.
void pad(Bus& out, Bus& verb, int midi, int64_t start, int64_t gate, double release, Noise& rng) {
  const double detune[3] = {-0.09, 0.0, 0.08};
  const double pan[3] = {-0.7, 0.0, 0.7};
  double ph[3], dt[3], gl[3], gr[3];
  for (int v = 0; v < 3; ++v) {
    ph[v] = rng.unit();
    dt[v] = hz(midi + detune[v]) / kRate;
    panGains(pan[v], gl[v], gr[v]);
  }
  Svf fl, fr;
  double level = 0, attack = decay(0.45), rel = decay(release);
  for (int64_t i = 0;; ++i) {
    if (i < gate) level = 1 - (1 - level) * attack;
    else { level *= rel; if (level < 1e-5) break; }
    double l = 0, r = 0;
    for (int v = 0; v < 3; ++v) {
      double s = saw(ph[v], dt[v]);
      ph[v] += dt[v];
      if (ph[v] >= 1) ph[v] -= 1;
      l += s * gl[v];
      r += s * gr[v];
    }
    double pos = static_cast<double>((start + i) % kLoop) / kLoop;
    double cutoff = 700 + 900 * (0.5 - 0.5 * cosine(pos * 2)) + 500 * level;
    l = fl.low(l, cutoff, 1.1) * level * 0.07;
    r = fr.low(r, cutoff * 1.03, 1.1) * level * 0.07;
    out.add(start + i, l, r);
    verb.add(start + i, l * 0.5, r * 0.5);
  }
}

// Soft bass: a sine with a little filtered saw on top, short release.
void bass(Bus& out, int midi, int64_t start, int64_t gate, double vel) {
  double ph = 0, dt = hz(midi) / kRate, level = 0, rise = 1, body = 1;
  double attack = decay(0.004), fall = decay(0.35), rel = decay(0.03);
  Svf lp;
  for (int64_t i = 0;; ++i) {
    if (i < gate) {
      rise *= attack;
      body *= fall;
      level = (1 - rise) * (0.72 + 0.28 * body);
    } else {
      level *= rel;
      if (level < 1e-5) break;
    }
    double s = sine(ph) + 0.35 * lp.low(saw(ph, dt), 320 + 260 * level, 1.4) + 0.12 * sine(2 * ph);
    ph += dt;
    if (ph >= 1) ph -= 1;
    double x = s * level * vel * 0.16;
    out.add(start + i, x, x);
  }
}

// Arpeggio pluck: saw plus pulse through a closing low-pass.
void pluck(Bus& out, Bus& echo, Bus& verb, int midi, int64_t start, double vel, double pan) {
  double dt = hz(midi) / kRate, ph = 0, ph2 = 0.5, level = 1;
  double fall = decay(0.16), sweep = decay(0.07), env = 1;
  double gl, gr;
  panGains(pan, gl, gr);
  Svf lp;
  for (int64_t i = 0; level > 1e-5; ++i) {
    double s = 0.6 * saw(ph, dt) + 0.4 * (saw(ph, dt) - saw(ph2, dt));
    ph += dt; if (ph >= 1) ph -= 1;
    ph2 += dt; if (ph2 >= 1) ph2 -= 1;
    double x = lp.low(s, 450 + 3200 * env * vel, 0.9) * level * vel * 0.16;
    level *= fall;
    env *= sweep;
    if (i < 80) x *= i / 80.0;
    out.add(start + i, x * gl, x * gr);
    echo.add(start + i, x * 0.55, x * 0.55);
    verb.add(start + i, x * 0.25 * gl, x * 0.25 * gr);
  }
}

// Lead: filtered detuned saws with delayed vibrato, singing over the second half.
void lead(Bus& out, Bus& echo, Bus& verb, int midi, int64_t start, int64_t gate) {
  double ph[2] = {0, 0.37}, level = 0, attack = decay(0.03), rel = decay(0.2), vib = 0;
  Svf lp, lp2;
  for (int64_t i = 0;; ++i) {
    if (i < gate) level = 1 - (1 - level) * attack;
    else { level *= rel; if (level < 1e-5) break; }
    double t = static_cast<double>(i) / kRate;
    if (t > 0.2 && vib < 1) vib += 1.0 / (0.4 * kRate);
    double bend = vib * 0.12 * sine(5.1 * t);
    double s = 0;
    for (int v = 0; v < 2; ++v) {
      double dt = hz(midi + bend + (v ? 0.06 : -0.06)) / kRate;
      s += saw(ph[v], dt);
      ph[v] += dt; if (ph[v] >= 1) ph[v] -= 1;
    }
    double x = lp2.low(lp.low(s, 1900, 1.3), 2600, 1.6) * level * 0.07;
    out.add(start + i, x * 0.96, x);
    echo.add(start + i, x * 0.45, x * 0.45);
    verb.add(start + i, x * 0.5, x * 0.5);
  }
}

void kick(Bus& out, int64_t start, double vel, Noise& rng) {
  double ph = 0, level = 1, fall = decay(0.22), sweep = 1, sw = decay(0.03);
  for (int64_t i = 0; level > 1e-5; ++i) {
    double f = 44 + 80 * sweep;
    double x = sine(ph) * level;
    if (i < 130) x += rng.bipolar() * 0.12 * (1 - i / 130.0);
    ph += f / kRate;
    level *= fall;
    sweep *= sw;
    if (i < 40) x *= i / 40.0;
    x *= vel * 0.24;
    out.add(start + i, x, x);
  }
}

void snare(Bus& out, Bus& verb, int64_t start, double vel, Noise& rng) {
  double level = 1, fall = decay(0.085), body = 1, bfall = decay(0.05), ph = 0;
  Svf bp;
  for (int64_t i = 0; level > 1e-5; ++i) {
    bp.low(rng.bipolar(), 1900, 0.8);
    double x = bp.band * 1.4 * level + 0.45 * sine(ph) * body;
    ph += 185.0 / kRate;
    level *= fall;
    body *= bfall;
    if (i < 30) x *= i / 30.0;
    x *= vel * 0.08;
    out.add(start + i, x, x);
    verb.add(start + i, x * 0.9, x * 0.9);
  }
}

void hat(Bus& out, int64_t start, double vel, double pan, Noise& rng) {
  double level = 1, fall = decay(0.022), gl, gr;
  panGains(pan, gl, gr);
  Svf lp;
  for (int64_t i = 0; level > 1e-5; ++i) {
    double n = rng.bipolar();
    double x = (n - lp.low(n, 7000, 1.0)) * level * vel * 0.035;
    level *= fall;
    out.add(start + i, x * gl, x * gr);
  }
}

// ---- Effects, run over two loops so the tail of one pass feeds the start of the next --------

struct Delay {
  std::vector<double> buf;
  size_t at = 0;
  explicit Delay(size_t n) : buf(n, 0.0) {}
  double read() const { return buf[at]; }
  void write(double x) { buf[at] = x; if (++at == buf.size()) at = 0; }
};

// Ping-pong echo on a dotted eighth, darker on every repeat.
Bus pingPong(const Bus& in) {
  Bus out;
  Delay dl(stepAt(3)), dr(stepAt(3));
  double fl = 0, fr = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kLoop; ++i) {
      double yl = dl.read(), yr = dr.read();
      fl += 0.35 * (yr - fl);
      fr += 0.35 * (yl - fr);
      dl.write(0.5 * (in.l[i] + in.r[i]) + 0.42 * fl);
      dr.write(0.42 * fr);
      if (pass) { out.l[i] = yl; out.r[i] = yr; }
    }
  return out;
}

// Schroeder-Moorer hall: eight damped combs and four allpasses per side.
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
  Svf tone;
  Bus out;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < kLoop; ++i) {
      double x = pre.read();
      pre.write(0.5 * (in.l[i] + in.r[i]));
      x = tone.low(x, 5000, 1.0) * 0.03;
      double l = 0, r = 0;
      for (int c = 0; c < 8; ++c) { l += cl[c].run(x, 0.885, 0.3); r += cr[c].run(x, 0.885, 0.3); }
      for (int a = 0; a < 4; ++a) { l = al[a].run(l); r = ar[a].run(r); }
      if (pass) { out.l[i] = l; out.r[i] = r; }
    }
  return out;
}

// ---- Arrangement and mix ------------------------------------------------------------------

void arrange(Bus& pads, Bus& dry, Bus& echo, Bus& verb) {
  Noise rng(0x41465445525355ull);  // "AFTERSU"

  // Pads: one chord every two bars, held to the next; the last lets go at the breath.
  for (int c = 0; c < 9; ++c) {
    int from = c < 7 ? c * 32 : 224 + (c - 7) * 16;
    int to = c < 7 ? from + 32 : from + 16;
    bool last = c == 8;
    if (last) to = kBreathStep;
    for (int n : kChords[c].notes)
      pad(pads, verb, n, stepAt(from), stepAt(to) - stepAt(from), last ? 0.12 : 0.6, rng);
  }

  // Bass: a relaxed dotted figure on the root, the octave on the last eighth of each bar.
  const int figure[5][3] = {{0, 5, 0}, {6, 2, 0}, {8, 4, 0}, {12, 2, 7}, {14, 2, 12}};
  for (int bar = 0; bar < 16; ++bar)
    for (auto& f : figure) {
      int s = bar * 16 + f[0];
      if (s >= kBreathStep) continue;
      double vel = f[0] == 0 ? 1.0 : 0.8;
      bass(dry, chordAt(s).bass + f[2], stepAt(s), stepAt(s + f[1]) - stepAt(s) - 400, vel);
    }

  // Arpeggio: sixteenths up and down the chord an octave above the pad.
  const int shape[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  for (int s = 0; s < kBreathStep; ++s) {
    const Chord& ch = chordAt(s);
    int k = shape[s % 8];
    int midi = (k < 4 ? ch.notes[k] : ch.notes[0] + 12) + 12;
    double vel = (s % 4 == 0 ? 0.95 : 0.7) * (s >= 128 ? 0.8 : 1.0);
    if (s < 32) vel *= 0.6 + 0.4 * s / 32.0;
    pluck(dry, echo, verb, midi, stepAt(s), vel, (s % 2 ? 0.3 : -0.3));
  }

  for (const Note& n : kLead)
    lead(dry, echo, verb, n.midi, stepAt(n.start), stepAt(n.start + n.length) - stepAt(n.start) - 300);

  // Drums: kick on one and three, snare on two and four from bar 5, offbeat hats.
  for (int s = 0; s < kBreathStep; s += 2) {
    if (s % 8 == 0) kick(dry, stepAt(s), s % 16 == 0 ? 1.0 : 0.85, rng);
    if (s % 8 == 4 && s >= 64) snare(dry, verb, stepAt(s), 1.0, rng);
    if (s % 4 == 2) hat(dry, stepAt(s), 0.8 + 0.2 * rng.unit(), 0.25, rng);
    else if (s >= 64) hat(dry, stepAt(s), 0.35, -0.2, rng);
  }
}

// Pads duck under each kick, recovering over about a beat: the familiar slow pump. The duck
// eases in over a few milliseconds so that it never steps.
double pump(int i) {
  double beat = kStep * 8;  // kicks fall every half bar
  double t = (i - static_cast<double>(static_cast<int64_t>(i / beat)) * beat) / kRate;
  return 1 - 0.3 * expo(-t / 0.12) * (1 - expo(-t / 0.004));
}

// The browser's <audio loop> restarts after a short silence of its own, so the last quarter
// second falls away to a whisper and the first few milliseconds rise from it. The curve is the
// same sample on either side of the seam, so the decoded loop itself stays continuous.
double seamGain(int i) {
  const double floor = 0.06, fadeOut = 0.25 * kRate, fadeIn = 0.006 * kRate;
  double s = 1;
  if (i < fadeIn) s = i / fadeIn;
  else if (kLoop - i < fadeOut) s = (kLoop - i) / fadeOut;
  return floor + (1 - floor) * (0.5 - 0.5 * cosine(s / 2));
}

double soft(double x) {
  if (x > 3) x = 3;
  if (x < -3) x = -3;
  return x * (27 + x * x) / (27 + 9 * x * x);
}

void put16(std::FILE* f, int v) { std::fputc(v & 0xFF, f); std::fputc((v >> 8) & 0xFF, f); }
void put32(std::FILE* f, uint32_t v) { put16(f, v & 0xFFFF); put16(f, v >> 16); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: track OUT.wav\n");
    return 2;
  }
  Bus pads, dry, echoSend, verbSend;
  arrange(pads, dry, echoSend, verbSend);
  Bus echo = pingPong(echoSend);
  for (int i = 0; i < kLoop; ++i) { verbSend.l[i] += echo.l[i] * 0.3; verbSend.r[i] += echo.r[i] * 0.3; }
  Bus verb = reverb(verbSend);

  std::vector<double> mix(2 * static_cast<size_t>(kLoop));
  double peak = 0;
  for (int i = 0; i < kLoop; ++i) {
    double p = pump(i), g = seamGain(i);
    double l = soft((pads.l[i] * p + dry.l[i] + echo.l[i] * 0.5 + verb.l[i]) * 1.1) * g;
    double r = soft((pads.r[i] * p + dry.r[i] + echo.r[i] * 0.5 + verb.r[i]) * 1.1) * g;
    mix[2 * i] = l;
    mix[2 * i + 1] = r;
    if (l > peak) peak = l;
    if (-l > peak) peak = -l;
    if (r > peak) peak = r;
    if (-r > peak) peak = -r;
  }
  double scale = 0.89 / peak;  // about -1 dBFS, headroom for the encoder's overshoot

  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) { std::perror(argv[1]); return 1; }
  uint32_t bytes = static_cast<uint32_t>(kLoop) * 4;
  std::fwrite("RIFF", 1, 4, f); put32(f, 36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f); put32(f, 16); put16(f, 1); put16(f, 2);
  put32(f, kRate); put32(f, kRate * 4); put16(f, 4); put16(f, 16);
  std::fwrite("data", 1, 4, f); put32(f, bytes);
  for (double x : mix) {
    double y = x * scale * 32767;
    int v = static_cast<int>(y < 0 ? y - 0.5 : y + 0.5);
    if (v > 32767) v = 32767;
    if (v < -32768) v = -32768;
    put16(f, v);
  }
  if (std::fclose(f) != 0) { std::perror(argv[1]); return 1; }
  return 0;
}
