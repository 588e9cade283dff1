// The music track as committed: its MP3 stream, Chromium's and ffmpeg's decode of it, how it
// loops, and how loud and bright it plays.
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { test, expect } = require('@playwright/test');

const trackFile = path.resolve(__dirname, '../../page/assets/track.mp3');
const LOOP_SAMPLES = 40 * 44100;
const BITRATES = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];

// Splits the file into its ID3 tag, its info frame and its audio frame headers.
function parse(bytes) {
  const tagSize = 10 + ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]);
  const frames = [];
  let at = tagSize;
  while (at + 4 <= bytes.length && bytes[at] === 0xff && (bytes[at + 1] & 0xe0) === 0xe0) {
    const h = bytes.subarray(at, at + 4);
    const frame = {
      at, version: (h[1] >> 3) & 3, layer: (h[1] >> 1) & 3, kbps: BITRATES[h[2] >> 4],
      rate: [44100, 48000, 32000][(h[2] >> 2) & 3], mode: h[3] >> 6,
    };
    frame.length = Math.floor((144000 * frame.kbps) / frame.rate) + ((h[2] >> 1) & 1);
    frames.push(frame);
    at += frame.length;
  }
  return { tag: bytes.subarray(0, tagSize), frames, rest: bytes.length - at };
}

test.describe('the MP3 stream', () => {
  const bytes = fs.readFileSync(trackFile);
  const { tag, frames, rest } = parse(bytes);

  test('opens with a small ID3v2.4 tag that names neither title nor artist', () => {
    expect(tag.subarray(0, 5).toString('latin1')).toBe('ID3\x04\x00');
    expect(tag.length).toBeLessThan(256);
    const ids = [];
    for (let at = 10; at + 10 <= tag.length && tag[at] !== 0; ) {
      ids.push(tag.subarray(at, at + 4).toString('latin1'));
      at += 10 + ((tag[at + 4] << 21) | (tag[at + 5] << 14) | (tag[at + 6] << 7) | tag[at + 7]);
    }
    expect(ids.length).toBeGreaterThan(0);
    expect(ids).not.toContain('TIT2');
    expect(ids).not.toContain('TPE1');
  });

  test('is one run of MPEG-1 Layer III frames at 160 kbit/s, 44,100 Hz, stereo, to the last byte', () => {
    expect(rest).toBe(0);
    const kinds = new Set(frames.map(f => `${f.version}/${f.layer}/${f.kbps}/${f.rate}/${f.mode}`));
    expect([...kinds]).toEqual(['3/1/160/44100/0']);
    expect(bytes.length).toBeGreaterThan(700_000);
    expect(bytes.length).toBeLessThan(900_000);
  });

  test('its info frame gives the encoder delay and padding that leave exactly 40 s of audio', () => {
    const first = bytes.subarray(frames[0].at, frames[0].at + frames[0].length);
    const info = first.indexOf('Info');
    const lame = first.indexOf('LAME');
    expect(info).toBeGreaterThan(0);
    expect(lame).toBeGreaterThan(info);
    const audioFrames = frames.length - 1;
    expect(first.readUInt32BE(info + 8)).toBe(audioFrames);
    const d = first.subarray(lame + 21, lame + 24);
    const delay = (d[0] << 4) | (d[1] >> 4);
    const padding = ((d[1] & 15) << 8) | d[2];
    expect(audioFrames * 1152 - delay - padding).toBe(LOOP_SAMPLES);
  });
});

// Chromium's decoder, on the file as the page inlines it.
async function decode(page) {
  await page.goto('about:blank');
  return page.evaluate(async (b64) => {
    const data = await (await fetch('data:audio/mpeg;base64,' + b64)).arrayBuffer();
    const buffer = await new OfflineAudioContext(2, 44100, 44100).decodeAudioData(data);
    const n = buffer.length;
    const out = { length: n, channels: buffer.numberOfChannels, rate: buffer.sampleRate, seam: [], steps: [] };
    const level = (x, from, to) => {
      let sum = 0;
      for (let i = from; i < to; i++) sum += x[(i + n) % n] ** 2;
      return 10 * Math.log10(sum / (to - from));
    };
    for (let c = 0; c < buffer.numberOfChannels; c++) {
      const x = buffer.getChannelData(c);
      const steps = [];
      for (let i = 1; i < n; i++) steps.push(Math.abs(x[i] - x[i - 1]));
      steps.sort((a, b) => a - b);
      out.seam.push({
        step: Math.abs(x[0] - x[n - 1]),
        median: steps[n >> 1],
        // The loudest sample of the first and last 1,105 samples: an untrimmed encoder delay
        // or padding would leave them silent.
        headPeak: Math.max(...Array.from(x.subarray(0, 1105), Math.abs)),
        tailPeak: Math.max(...Array.from(x.subarray(n - 1105), Math.abs)),
        lastFiveMs: level(x, n - 220, n),
        firstHalfMs: level(x, 0, 22),
        whole: level(x, 0, n),
      });
    }
    return out;
  }, fs.readFileSync(trackFile).toString('base64'));
}

test.describe('in Chromium', () => {
  test('decodes to exactly the 40 s loop: delay and padding trimmed, no silence at either end', async ({ page }) => {
    const d = await decode(page);
    expect({ length: d.length, channels: d.channels, rate: d.rate }).toEqual({ length: LOOP_SAMPLES, channels: 2, rate: 44100 });
    for (const ch of d.seam) {
      expect(ch.headPeak).toBeGreaterThan(0.01);
      expect(ch.tailPeak).toBeGreaterThan(0.0005);
      expect(ch.whole).toBeGreaterThan(-20);
    }
  });

  test('runs from its last sample into its first without a step, in a whisper', async ({ page }) => {
    const d = await decode(page);
    for (const ch of d.seam) {
      // Played end to start, the step is no bigger than an ordinary one inside the music.
      expect(ch.step).toBeLessThan(ch.median);
      // <audio loop> restarts after 10-40 ms of silence of its own: the music has faded out by
      // the last 5 ms and the edge it restarts on is quiet enough, so neither the dropout nor
      // a click is heard.
      expect(ch.lastFiveMs).toBeLessThan(ch.whole - 30);
      expect(ch.firstHalfMs).toBeLessThan(ch.whole - 30);
    }
  });

  test('an <audio loop> element starts over at the end without ending or pausing', async ({ page }) => {
    await page.goto('about:blank');
    const result = await page.evaluate(async (b64) => {
      const audio = new Audio('data:audio/mpeg;base64,' + b64);
      audio.loop = true;
      audio.muted = true;
      const events = [];
      for (const name of ['ended', 'pause', 'error']) audio.addEventListener(name, () => events.push(name));
      await new Promise((done, fail) => { audio.onloadedmetadata = done; audio.onerror = fail; });
      const duration = audio.duration;
      audio.currentTime = duration - 0.4;
      await new Promise(done => { audio.onseeked = done; });
      await audio.play();
      const wrapped = await new Promise(done => {
        const t0 = performance.now();
        const poll = () => {
          if (audio.currentTime < 1) done(true);
          else if (performance.now() - t0 > 5000) done(false);
          else setTimeout(poll, 20);
        };
        poll();
      });
      const seen = { duration, wrapped, paused: audio.paused, events: events.slice() };
      audio.pause();
      return seen;
    }, fs.readFileSync(trackFile).toString('base64'));
    expect(result.duration).toBeCloseTo(40, 2);
    expect(result).toMatchObject({ wrapped: true, paused: false, events: [] });
  });
});

// ffmpeg's decode: it trims the encoder delay and padding named in the info frame, as browsers do.
// Decoded once per worker and shared by the tests that read it.
let decoded;
function ffmpegDecode() {
  if (!decoded) decoded = decodeWithFfmpeg();
  return decoded;
}
function decodeWithFfmpeg() {
  const run = spawnSync('ffmpeg', ['-v', 'error', '-i', trackFile, '-f', 'f32le', '-ac', '2', '-ar', '44100', '-'],
    { maxBuffer: 64 << 20 });
  if (run.status !== 0) throw new Error(`ffmpeg: ${run.stderr}`);
  const n = run.stdout.length / 8;
  const left = new Float64Array(n), right = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    left[i] = run.stdout.readFloatLE(8 * i);
    right[i] = run.stdout.readFloatLE(8 * i + 4);
  }
  return [left, right];
}

// EBU R128 figures from ffmpeg's ebur128 filter: integrated loudness, range and true peak.
function ebur128() {
  const run = spawnSync('ffmpeg', ['-hide_banner', '-nostats', '-i', trackFile, '-af', 'ebur128=peak=true', '-f', 'null', '-'],
    { encoding: 'utf8' });
  const summary = run.stderr.slice(run.stderr.lastIndexOf('Summary:'));
  const value = re => Number((summary.match(re) || [])[1]);
  return { integrated: value(/I:\s+(-?[\d.]+) LUFS/), range: value(/LRA:\s+(-?[\d.]+) LU/), truePeak: value(/Peak:\s+(-?[\d.]+) dBFS/) };
}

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

// Mean power in each of `bands` ([low, high) in Hz) over [from, to), from Hann-windowed frames
// of `size` samples at half overlap, both channels.
function bandPowers(channels, from, to, size, bands) {
  const sums = bands.map(() => 0);
  for (let at = from; at + size <= to; at += size / 2)
    for (const x of channels) {
      const re = new Float64Array(size), im = new Float64Array(size);
      for (let i = 0; i < size; i++) re[i] = x[at + i] * (0.5 - 0.5 * Math.cos(2 * Math.PI * i / size));
      fft(re, im);
      for (let k = 1; k < size / 2; k++) {
        const f = k * 44100 / size, p = re[k] * re[k] + im[k] * im[k];
        bands.forEach(([low, high], b) => { if (f >= low && f < high) sums[b] += p; });
      }
    }
  return sums.map(p => 10 * Math.log10(p));
}

const dbLevel = (channels, from, to) => {
  let sum = 0;
  for (const x of channels) for (let i = from; i < to; i++) sum += x[i] * x[i];
  return 10 * Math.log10(sum / (channels.length * (to - from)));
};
const median = values => {
  const v = [...values].sort((a, b) => a - b), m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
};
const third = fc => [fc * 2 ** (-1 / 6), fc * 2 ** (1 / 6)];

test.describe('decoded by ffmpeg', () => {
  test('plays at app loudness, under the true-peak ceiling, with a top that is bright but not harsh', () => {
    const r = ebur128();
    expect(r.integrated).toBeGreaterThanOrEqual(-16);
    expect(r.integrated).toBeLessThanOrEqual(-13);
    expect(r.truePeak).toBeLessThanOrEqual(-1);
    // Third-octave bands against 1 kHz (pink noise is level on this scale).
    const x = ffmpegDecode();
    const [k1, k4, k8] = bandPowers(x, 0, x[0].length, 8192, [third(1000), third(4000), third(8000)]);
    // Not muffled: at most 6 dB an octave down above 1 kHz...
    expect(k4 - k1).toBeGreaterThanOrEqual(-12);
    expect(k8 - k1).toBeGreaterThanOrEqual(-18);
    // ...nor fizzy: at least 3 dB an octave down, where a produced mix falls about 4-5.
    expect(k4 - k1).toBeLessThanOrEqual(-6);
    expect(k8 - k1).toBeLessThanOrEqual(-9);
  });

  test('loops as a section of a song: no hole before the seam, the full band from the top', () => {
    const x = ffmpegDecode(), n = x[0].length, window = 4410;
    expect(n).toBe(LOOP_SAMPLES);
    // 100 ms levels: none in the last second, but for the final 60 ms (where a fade may meet the
    // browser's own silence at the wrap), falls more than 20 dB under the track's median.
    const levels = [];
    for (let at = 0; at + window <= n; at += window) levels.push(dbLevel(x, at, at + window));
    const typical = median(levels);
    for (let at = n - 44100; at + window <= n - 2646; at += 441)
      expect(dbLevel(x, at, at + window), `100 ms from ${((at - n) / 44100).toFixed(2)} s`).toBeGreaterThan(typical - 20);
    // The first bar is like any other: bass and kick, the middle and the high end (drums,
    // cymbals, the top of the melody) each within 4 dB of the median 2.5 s stretch.
    const bands = [[40, 200], [200, 2000], [2000, 10000]];
    const stretches = [];
    for (let k = 0; k < 16; k++) stretches.push(bandPowers(x, k * n / 16, (k + 1) * n / 16, 2048, bands));
    bands.forEach(([low, high], b) => {
      const typicalBand = median(stretches.map(s => s[b]));
      expect(Math.abs(stretches[0][b] - typicalBand), `${low}-${high} Hz in the first 2.5 s`).toBeLessThanOrEqual(4);
    });
  });
});
