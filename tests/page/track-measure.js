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

// One channel through a band-pass from `low` to `high` Hz: two second-order high-passes and two
// low-passes (Butterworth sections, the cookbook's biquads), 24 dB an octave either side.
function bandPass(x, low, high) {
  const section = (input, type, f0) => {
    const w = 2 * Math.PI * f0 / RATE, c = Math.cos(w), alpha = Math.sin(w) / Math.SQRT2;
    const b0 = type === 'low' ? (1 - c) / 2 : (1 + c) / 2, b1 = type === 'low' ? 1 - c : -(1 + c);
    const a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
    const y = new Float64Array(input.length);
    let x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (let i = 0; i < input.length; i++) {
      const v = (b0 * input[i] + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2) / a0;
      x2 = x1; x1 = input[i]; y2 = y1; y1 = v; y[i] = v;
    }
    return y;
  };
  return section(section(section(section(x, 'high', low), 'high', low), 'low', high), 'low', high);
}

// A 16-bit PCM or 32-bit float WAV file as an array of channels.
function readWav(bytes) {
  let at = 12, format, data;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('latin1', at, at + 4), size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') format = { code: bytes.readUInt16LE(at + 8), channels: bytes.readUInt16LE(at + 10), bits: bytes.readUInt16LE(at + 22) };
    if (id === 'data') data = bytes.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  const width = format.bits / 8, n = data.length / (format.channels * width);
  const channels = Array.from({ length: format.channels }, () => new Float32Array(n));
  for (let i = 0; i < n; i++)
    for (let c = 0; c < format.channels; c++) {
      const o = (i * format.channels + c) * width;
      channels[c][i] = format.code === 3 ? data.readFloatLE(o) : data.readInt16LE(o) / 32767;
    }
  return channels;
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

// Dips in [from, to) of `levels` (millisecondLevels) longer than 5 ms, as [start, end) sample
// spans: runs more than 6 dB under the median of the second around them (what a listener hears as
// a hole in the music) or more than 20 dB under `typical`, the median of the whole.
function dips(levels, from, to, typical) {
  const grid = 441, radius = RATE / 2;
  const local = [];
  for (let c = from; c < to; c += grid) {
    const around = [];
    for (let i = Math.max(from, c - radius); i < Math.min(to, c + radius); i += 44) around.push(levels[i]);
    local.push(median(around));
  }
  const floor = new Float64Array(to - from);
  for (let i = from; i < to; i++) floor[i - from] = Math.max(local[Math.floor((i - from) / grid)] - 6, typical - 20);
  const shifted = new Float64Array(to - from);
  for (let i = from; i < to; i++) shifted[i - from] = levels[i] - floor[i - from];
  // A run of low windows [a, b) covers the samples [a, b + 43).
  return runsUnder(shifted, 0).map(([a, b]) => [from + a, from + b + 43]).filter(([a, b]) => b - a > 5 * RATE / 1000);
}

// The rest the loop ends on: the last run of 1 ms levels more than 20 dB under the median that
// reaches the final sample (the music stopped, the room still ringing under it), with how far its
// start lies from the nearest sixteenth.
function finalRest(channels) {
  const levels = millisecondLevels(channels), n = levels.length;
  const sampled = levels.filter((_, i) => i % 44 === 0);
  const typical = median(sampled);
  let start = n;
  while (start > 0 && levels[start - 1] < typical - 20) start--;
  const sixteenth = Math.round(start / SIXTEENTH);
  return { start, length: n - start, median: typical, sixteenth, offGrid: start - sixteenth * SIXTEENTH };
}

// Runs of digital zero in one channel over [from, to): every run of zero samples 1 ms (44
// samples) or longer that starts there, as [start, end). A sound that is quiet but not silent
// rounds to zero only sample by sample, where it crosses.
function zeroRuns(x, from, to) {
  const runs = [];
  for (let i = from; i < to; i++) {
    if (x[i] !== 0) continue;
    let end = i;
    while (end < x.length && x[end] === 0) end++;
    if (end - i >= 44) runs.push([i, end]);
    i = end;
  }
  return runs;
}

// Clicks in one channel from `from` to its end and on through `silence` samples of the digital
// silence a browser puts after it: the samples where the waveform breaks, its second difference
// standing more than 8 times over its RMS in the 10 ms around it. A smooth sound of any level
// stays under 5 (noise under 5 for a 10 ms stretch); a step, a cut or an end short of zero stands
// 9 and more. Breaks under 8e-5 (-82 dBFS, a few steps of 16-bit rounding) are not counted.
function clicks(x, from, silence = 882) {
  const half = 220, n = x.length - from + silence;
  const y = new Float64Array(n + 2 * half);
  for (let i = -half; i < x.length - from; i++) y[i + half] = x[from + i];
  const d = new Float64Array(y.length);
  for (let i = 2; i < y.length; i++) d[i] = y[i] - 2 * y[i - 1] + y[i - 2];
  let sum = 0;
  for (let i = 0; i < 2 * half; i++) sum += d[i] * d[i];
  const found = [];
  for (let i = half; i < half + n; i++) {
    const rms = Math.sqrt(Math.max(sum, 0) / (2 * half));
    if (Math.abs(d[i]) > 8 * Math.max(rms, 1e-5)) found.push(from + i - half);
    sum += d[i + half] * d[i + half] - d[i - half] * d[i - half];
  }
  return found;
}

module.exports = { RATE, LOOP_SAMPLES, SIXTEENTH, fft, bandPowers, bandPass, readWav, level, millisecondLevels, median, runsUnder, dips, finalRest, zeroRuns, clicks };
