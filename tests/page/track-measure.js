// Measures shared by the track tests: spectra, short-term levels, and the rest the loop ends on.
// Signals are arrays of channels (Float32Array or Float64Array), 44,100 samples a second.
const RATE = 44100;
const LOOP_SAMPLES = 40 * RATE;
// 16 bars of 16 sixteenths in the 40 s loop.
const SIXTEENTH = LOOP_SAMPLES / 256;

function fft(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; i++) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) { [re[i], re[j]] = [re[j], re[i]]; [im[i], im[j]] = [im[j], im[i]]; }
  }
  for (let len = 2; len <= n; len <<= 1) {
    const half = len >> 1, step = -2 * Math.PI / len;
    for (let i = 0; i < n; i += len)
      for (let k = 0; k < half; k++) {
        const wr = Math.cos(step * k), wi = Math.sin(step * k);
        const a = i + k, b = a + half;
        const tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
        re[b] = re[a] - tr; im[b] = im[a] - ti;
        re[a] += tr; im[a] += ti;
      }
  }
}

// Power in each of `bands` ([low, high) in Hz) over [from, to), summed over Hann-windowed frames
// of `size` samples at half overlap and over every channel, in dB.
function bandPowers(channels, from, to, size, bands) {
  const sums = bands.map(() => 0);
  const window = new Float64Array(size);
  for (let i = 0; i < size; i++) window[i] = 0.5 - 0.5 * Math.cos(2 * Math.PI * i / size);
  for (let at = from; at + size <= to; at += size / 2)
    for (const x of channels) {
      const re = new Float64Array(size), im = new Float64Array(size);
      for (let i = 0; i < size; i++) re[i] = x[at + i] * window[i];
      fft(re, im);
      for (let k = 1; k < size / 2; k++) {
        const f = k * RATE / size, p = re[k] * re[k] + im[k] * im[k];
        bands.forEach(([low, high], b) => { if (f >= low && f < high) sums[b] += p; });
      }
    }
  return sums.map(p => 10 * Math.log10(p + 1e-30));
}

// Mean power of every channel over [from, to), in dB.
function level(channels, from, to) {
  let sum = 0;
  for (const x of channels) for (let i = from; i < to; i++) sum += x[i] * x[i];
  return 10 * Math.log10(sum / (channels.length * (to - from)) + 1e-30);
}

// The level of every 1 ms (44 samples) from sample i on, both channels, in dB; as one array the
// length of the signal (the last 43 entries are the level of the shorter stretch to the end).
function millisecondLevels(channels) {
  const n = channels[0].length, w = 44, out = new Float64Array(n);
  let sum = 0;
  for (let i = 0; i < Math.min(w, n); i++) for (const x of channels) sum += x[i] * x[i];
  for (let i = 0; i < n; i++) {
    const span = Math.min(w, n - i);
    out[i] = 10 * Math.log10(Math.max(sum, 0) / (channels.length * span) + 1e-30);
    for (const x of channels) {
      sum -= x[i] * x[i];
      if (i + w < n) sum += x[i + w] * x[i + w];
    }
  }
  return out;
}

function median(values) {
  const v = Float64Array.from(values).sort(), m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Maximal runs [start, end) of `levels` within [from, to) where the level is under `threshold`.
function runsUnder(levels, threshold, from = 0, to = levels.length) {
  const runs = [];
  let start = -1;
  for (let i = from; i < to; i++) {
    const low = levels[i] < threshold;
    if (low && start < 0) start = i;
    if (!low && start >= 0) { runs.push([start, i]); start = -1; }
  }
  if (start >= 0) runs.push([start, to]);
  return runs;
}

// The silence the loop ends on: the last run of 1 ms levels more than 40 dB under the median
// that reaches the final sample, with how far its start lies from the nearest sixteenth.
function finalRest(channels) {
  const levels = millisecondLevels(channels), n = levels.length;
  const sampled = levels.filter((_, i) => i % 44 === 0);
  const typical = median(sampled);
  let start = n;
  while (start > 0 && levels[start - 1] < typical - 40) start--;
  const sixteenth = Math.round(start / SIXTEENTH);
  return { start, length: n - start, median: typical, sixteenth, offGrid: start - sixteenth * SIXTEENTH };
}

module.exports = { RATE, LOOP_SAMPLES, SIXTEENTH, fft, bandPowers, level, millisecondLevels, median, runsUnder, finalRest };
