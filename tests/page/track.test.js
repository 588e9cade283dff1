// The music track as committed: its MP3 stream and what the sources make of it, Chromium's and
// ffmpeg's decode of it, the rest it loops on, and how it is mixed, how loud and bright it plays.
// The loop as the page's own element plays it is in track-loop.test.js.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { test, expect } = require('@playwright/test');
const { pagePath } = require('./env');
const {
  RATE, LOOP_SAMPLES, SIXTEENTH, bandPowers, bandPass, readWav, level, millisecondLevels, median, runsUnder, dips,
  finalRest, zeroRuns, clicks,
} = require('./track-measure');

const root = path.resolve(__dirname, '../..');
const trackFile = path.join(root, 'page/assets/track.mp3');
// The synthesiser and the tagger, built with the page in the same build tree.
const toolDir = path.resolve(path.dirname(pagePath), '../page/assets');
// ffmpeg as CMake found it (the bare name where the test runs outside CTest).
const ffmpeg = process.env.FFMPEG || 'ffmpeg';
const BITRATES = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];
const CHANNELS = ['left', 'right'];

// Splits the file into its ID3 tag and its frame headers.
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

  test('is one run of MPEG-1 Layer III frames, 44,100 Hz joint stereo, to the last byte, under 1.1 MB', () => {
    expect(rest).toBe(0);
    const kinds = new Set(frames.map(f => `${f.version}/${f.layer}/${f.rate}/${f.mode}`));
    expect([...kinds]).toEqual(['3/1/44100/1']);
    expect(bytes.length).toBeLessThan(1_100_000);
    // The bits go where the hats are: well above the 160 kbit/s that smeared them.
    const audio = frames.slice(1), bits = audio.reduce((sum, f) => sum + 8 * f.length, 0);
    expect(bits / (audio.length * 1152 / RATE) / 1000).toBeGreaterThan(200);
  });

  test('its info frame gives the encoder delay and padding that leave exactly 40 s of audio', () => {
    const first = bytes.subarray(frames[0].at, frames[0].at + frames[0].length);
    const info = Math.max(first.indexOf('Xing'), first.indexOf('Info'));
    const lame = first.indexOf('LAME');
    expect(info).toBeGreaterThan(0);
    expect(lame).toBeGreaterThan(info);
    const audioFrames = frames.length - 1;
    expect(first.readUInt32BE(info + 4) & 1, 'the frame count is given').toBe(1);
    expect(first.readUInt32BE(info + 8)).toBe(audioFrames);
    const d = first.subarray(lame + 21, lame + 24);
    const delay = (d[0] << 4) | (d[1] >> 4);
    const padding = ((d[1] & 15) << 8) | d[2];
    expect(audioFrames * 1152 - delay - padding).toBe(LOOP_SAMPLES);
  });
});

// The room ringing out under the rest, in each channel of a decode or render: from between -65
// and -35 dBFS over its first 30 ms (counted from the sixteenth the rest starts on) down towards
// silence, at least 20 dB lower over the 10 ms before the last 5 ms; no millisecond of digital
// zero before those last 5 ms; and no click in it, from the stop on through the silence that a
// browser adds after the file.
const ms = samples => `${(samples / RATE * 1000).toFixed(1)} ms`;
function expectRingOut(channels, source) {
  for (const [c, name] of CHANNELS.entries()) {
    const x = channels[c], n = x.length, rest = finalRest([x]);
    const stop = Math.round(rest.sixteenth * SIXTEENTH);
    const first = level([x], stop, stop + 1323), last = level([x], n - 661, n - 220);
    const what = `${source}, ${name}`;
    expect(first, `${what}: the ring-out's first 30 ms, dBFS`).toBeGreaterThanOrEqual(-65);
    expect(first, `${what}: the ring-out's first 30 ms, dBFS`).toBeLessThanOrEqual(-35);
    expect(first - last, `${what}: the fall to the 10 ms before the last 5, dB`).toBeGreaterThanOrEqual(20);
    expect(zeroRuns(x, rest.start, n - 220).map(([a, b]) => `${ms(n - a)} before the end: ${ms(b - a)}`),
      `${what}: digital zero before the last 5 ms`).toEqual([]);
    expect(clicks(x, rest.start - 441).map(i => `${ms(i - n)} from the end`), `${what}: clicks`).toEqual([]);
  }
}

// Chromium's decoder, on the file as the page inlines it: its length, rate and channels.
async function decode(page) {
  await page.goto('about:blank');
  const { length, rate, b64 } = await page.evaluate(async (mp3) => {
    const data = await (await fetch('data:audio/mpeg;base64,' + mp3)).arrayBuffer();
    const buffer = await new OfflineAudioContext(2, 44100, 44100).decodeAudioData(data);
    const all = new Float32Array(buffer.numberOfChannels * buffer.length);
    for (let c = 0; c < buffer.numberOfChannels; c++) all.set(buffer.getChannelData(c), c * buffer.length);
    const url = await new Promise((done) => {
      const reader = new FileReader();
      reader.onload = () => done(reader.result);
      reader.readAsDataURL(new Blob([all.buffer]));
    });
    return { length: buffer.length, rate: buffer.sampleRate, b64: url.slice(url.indexOf(',') + 1) };
  }, fs.readFileSync(trackFile).toString('base64'));
  const raw = Buffer.from(b64, 'base64');
  const all = new Float32Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.length));
  const channels = [];
  for (let at = 0; at < all.length; at += length) channels.push(all.subarray(at, at + length));
  return { length, rate, channels };
}

test.describe('in Chromium', () => {
  test('decodes to exactly the 40 s loop in two channels that differ where the mix pans', async ({ page }) => {
    const d = await decode(page);
    expect({ length: d.length, channels: d.channels.length, rate: d.rate }).toEqual({ length: LOOP_SAMPLES, channels: 2, rate: 44100 });
    const [l, r] = d.channels;
    const side = Float32Array.from(l, (v, i) => v - r[i]);
    expect(level([side], 0, LOOP_SAMPLES) - level([l], 0, LOOP_SAMPLES)).toBeGreaterThan(-12);
  });

  test('ends on a rest of 60-200 ms on a sixteenth with the room ringing out under it, and plays at full level up to it and from the downbeat', async ({ page }) => {
    const d = await decode(page);
    expectRingOut(d.channels, 'Chromium\'s decode');
    for (const [c, name] of CHANNELS.entries()) {
      const x = [d.channels[c]];
      const rest = finalRest(x);
      expect(rest.length / RATE * 1000, `${name}: the rest, ms`).toBeGreaterThanOrEqual(60);
      expect(rest.length / RATE * 1000, `${name}: the rest, ms`).toBeLessThanOrEqual(200);
      // It starts on the grid of the 16 bars (a sixteenth is 6,890.6 samples), within 3 ms.
      expect(Math.abs(rest.offGrid), `${name}: the rest's start from its sixteenth, samples`).toBeLessThanOrEqual(132);
      // No fade on either side of it: the music runs at full level into the stop, and the
      // downbeat after it (kick and crash) opens the file at full level.
      const typical = rest.median;
      expect(level(x, rest.start - 1323, rest.start - 132), `${name}: the 27 ms before the stop`).toBeGreaterThan(typical - 6);
      expect(level(x, 0, 441), `${name}: the first 10 ms`).toBeGreaterThan(typical);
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
          else if (performance.now() - t0 > 60000) done(false);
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
  const run = spawnSync(ffmpeg, ['-v', 'error', '-i', trackFile, '-f', 'f32le', '-ac', '2', '-ar', '44100', '-'],
    { maxBuffer: 64 << 20 });
  if (run.status !== 0) throw new Error(`${ffmpeg}: ${run.stderr}`);
  const n = run.stdout.length / 8;
  const left = new Float32Array(n), right = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    left[i] = run.stdout.readFloatLE(8 * i);
    right[i] = run.stdout.readFloatLE(8 * i + 4);
  }
  return [left, right];
}

// EBU R128 figures from ffmpeg's ebur128 filter over [from, to) seconds: integrated loudness,
// range and true peak.
function ebur128(from = 0, to = 40) {
  const run = spawnSync(ffmpeg, ['-hide_banner', '-nostats', '-i', trackFile, '-af', `atrim=${from}:${to},ebur128=peak=true`, '-f', 'null', '-'],
    { encoding: 'utf8' });
  const summary = run.stderr.slice(run.stderr.lastIndexOf('Summary:'));
  const value = re => Number((summary.match(re) || [])[1]);
  return { integrated: value(/I:\s+(-?[\d.]+) LUFS/), range: value(/LRA:\s+(-?[\d.]+) LU/), truePeak: value(/Peak:\s+(-?[\d.]+) dBFS/) };
}

const third = fc => [fc * 2 ** (-1 / 6), fc * 2 ** (1 / 6)];
const HALF = LOOP_SAMPLES / 2;

test.describe('decoded by ffmpeg', () => {
  test('plays at app loudness, under the true-peak ceiling, with a top that is bright but not harsh in each channel', () => {
    const r = ebur128();
    expect(r.integrated).toBeGreaterThanOrEqual(-16);
    expect(r.integrated).toBeLessThanOrEqual(-13);
    expect(r.truePeak).toBeLessThanOrEqual(-1);
    // Third-octave bands against 1 kHz (pink noise is level on this scale).
    for (const [c, name] of CHANNELS.entries()) {
      const x = [ffmpegDecode()[c]];
      const [k1, k4, k8] = bandPowers(x, 0, LOOP_SAMPLES, 8192, [third(1000), third(4000), third(8000)]);
      // Not muffled: at most 6 dB an octave down above 1 kHz...
      expect(k4 - k1, `${name}: 4 kHz`).toBeGreaterThanOrEqual(-12);
      expect(k8 - k1, `${name}: 8 kHz`).toBeGreaterThanOrEqual(-18);
      // ...nor fizzy: at least 3 dB an octave down, where a produced mix falls about 4-5.
      expect(k4 - k1, `${name}: 4 kHz`).toBeLessThanOrEqual(-6);
      expect(k8 - k1, `${name}: 8 kHz`).toBeLessThanOrEqual(-9);
    }
  });

  test('the room rings out under the rest and dies away into the wrap, in the decode and in the synthesiser\'s PCM', () => {
    for (const [source, channels] of [['ffmpeg\'s decode', ffmpegDecode()], ['the synthesiser\'s PCM', render().mix]])
      expectRingOut(channels, source);
  });

  test('has no hole in the music: no dip longer than 5 ms anywhere before the rest', () => {
    const x = ffmpegDecode(), levels = millisecondLevels(x), rest = finalRest(x);
    const found = dips(levels, 0, rest.start - 44, rest.median).map(([a, b]) => `${(a / RATE).toFixed(3)} s: ${((b - a) / RATE * 1000).toFixed(1)} ms`);
    expect(found).toEqual([]);
  });

  test('the first bar is like the other bars of its half: bass and kick, the middle and the high end', () => {
    // No fade-in and no thin start: each band of the first 2.5 s within 4 dB of the median
    // 2.5 s stretch of bars 1-8.
    const x = ffmpegDecode();
    const bands = [[40, 200], [200, 2000], [2000, 10000]];
    const stretches = [];
    for (let k = 0; k < 8; k++) stretches.push(bandPowers(x, k * LOOP_SAMPLES / 16, (k + 1) * LOOP_SAMPLES / 16, 2048, bands));
    bands.forEach(([low, high], b) => {
      const typical = median(stretches.map(s => s[b]));
      expect(Math.abs(stretches[0][b] - typical), `${low}-${high} Hz in the first 2.5 s`).toBeLessThanOrEqual(4);
    });
  });

  test('bars 9-16 lift over bars 1-8: at least 2.5 dB louder, wider and brighter', () => {
    const x = ffmpegDecode();
    const halves = [ebur128(0, 20).integrated, ebur128(20, 40).integrated];
    expect(halves[1] - halves[0], 'loudness, LU').toBeGreaterThanOrEqual(2.5);
    for (const [c, name] of CHANNELS.entries())
      expect(level([x[c]], HALF, LOOP_SAMPLES) - level([x[c]], 0, HALF), `${name}: level, dB`).toBeGreaterThanOrEqual(2.5);
    // Wider: the side (left minus right) against the middle.
    const mid = Float32Array.from(x[0], (v, i) => (v + x[1][i]) / 2), side = Float32Array.from(x[0], (v, i) => (v - x[1][i]) / 2);
    const width = (from, to) => level([side], from, to) - level([mid], from, to);
    expect(width(HALF, LOOP_SAMPLES) - width(0, HALF), 'side against middle, dB').toBeGreaterThanOrEqual(2);
    // Brighter: more of the power above 4 kHz.
    const top = (from, to) => { const [all, high] = bandPowers(x, from, to, 4096, [[20, 20000], [4000, 20000]]); return high - all; };
    expect(top(HALF, LOOP_SAMPLES) - top(0, HALF), 'share above 4 kHz, dB').toBeGreaterThanOrEqual(1);
  });

  test('the wrap keeps the energy: the last 5 s and the first 5 s play within 1.5 dB of each other', () => {
    // Where the build of the last bars landed on a quieter top, every wrap resolved into a drop
    // and the loop sounded like the song starting over.
    const x = ffmpegDecode(), span = 5 * RATE;
    const change = level(x, 0, span) - level(x, LOOP_SAMPLES - span, LOOP_SAMPLES);
    expect(Math.abs(change), 'level after the wrap against before it, dB').toBeLessThanOrEqual(1.5);
    const loudness = ebur128(0, 5).integrated - ebur128(35, 40).integrated;
    expect(Math.abs(loudness), 'loudness after the wrap against before it, LU').toBeLessThanOrEqual(1.5);
  });

  test('the lows and low mids sit as in a produced mix: 80-125 Hz at least level with 1 kHz, no third-octave from 250 to 630 Hz over it by more than 3 dB', () => {
    // Third-octave bands against 1 kHz's, in the middle (what a mono speaker plays) and in each
    // channel. 80-125 Hz, the mean of its three bands, is the bass and the kick's punch on
    // headphones; from 250 to 630 Hz, where pads, lead and bass all sat, the mix was boxy.
    const x = ffmpegDecode(), mid = [Float32Array.from(x[0], (v, i) => (v + x[1][i]) / 2)];
    const lows = [80, 100, 125], lowMids = [250, 315, 400, 500, 630];
    for (const [name, channels] of [['middle', mid], ['left', [x[0]]], ['right', [x[1]]]]) {
      const [k1, ...bands] = bandPowers(channels, 0, LOOP_SAMPLES, 8192, [1000, ...lows, ...lowMids].map(third));
      const low = db(sum(bands.slice(0, lows.length).map(p => 10 ** (p / 10))) / lows.length);
      expect(low - k1, `${name}: 80-125 Hz against 1 kHz, dB`).toBeGreaterThanOrEqual(0);
      lowMids.forEach((fc, k) => expect(bands[lows.length + k] - k1, `${name}: ${fc} Hz against 1 kHz, dB`).toBeLessThanOrEqual(3));
    }
  });
});

// The synthesiser's own render: the mix as PCM and each mixer channel as a stem, in a folder of
// its own, once per worker.
let rendered;
function render() {
  if (rendered) return rendered;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vexmoor-track-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  const tool = path.join(toolDir, 'tracksynth');
  fs.mkdirSync(path.join(dir, 'stems'));
  for (const args of [[path.join(dir, 'track.wav')], [path.join(dir, 'mix.wav'), path.join(dir, 'stems')]]) {
    const run = spawnSync(tool, args, { encoding: 'utf8' });
    if (run.status !== 0) throw new Error(`${tool}: ${run.error || run.stderr}`);
  }
  const stems = {};
  for (const file of fs.readdirSync(path.join(dir, 'stems'))) stems[path.basename(file, '.wav')] = readWav(fs.readFileSync(path.join(dir, 'stems', file)));
  rendered = { dir, wav: path.join(dir, 'track.wav'), mix: readWav(fs.readFileSync(path.join(dir, 'track.wav'))), stems };
  return rendered;
}

// The kick's onsets: the sixteenths where the kick stem jumps out of what it was playing.
function kickOnsets(kick) {
  const onsets = [];
  for (let k = 0; k < 256; k++) {
    const at = Math.round(k * SIXTEENTH);
    if (level(kick, at, at + 441) > level(kick, Math.max(0, at - 441), at) + 10) onsets.push(at);
  }
  return onsets;
}

const sum = values => values.reduce((a, b) => a + b, 0);
const db = power => 10 * Math.log10(power + 1e-30);
const power = (channels, from, to) => {
  let total = 0;
  for (const x of channels) for (let i = Math.max(0, from); i < Math.min(x.length, to); i++) total += x[i] * x[i];
  return total;
};

test.describe('the mix, as the synthesiser renders it', () => {
  // One render per worker, shared by these tests in order.
  test.describe.configure({ mode: 'default' });

  // That the committed track.mp3 is what these sources render to, byte for byte, is the assets
  // tier's check, through the build's own rule.
  test('rendering with stems writes the same mix as rendering without', () => {
    const { dir, wav } = render();
    expect(fs.readFileSync(path.join(dir, 'mix.wav')).equals(fs.readFileSync(wav))).toBe(true);
  });

  test('the stems add up to the mix', () => {
    const { mix, stems } = render();
    expect(Object.keys(stems)).toEqual(expect.arrayContaining(['kick', 'snare', 'clap', 'bass', 'pads', 'lead', 'reverb']));
    let worst = 0;
    for (const c of [0, 1])
      for (let i = 0; i < LOOP_SAMPLES; i++) {
        let total = 0;
        for (const name in stems) total += stems[name][c][i];
        worst = Math.max(worst, Math.abs(total - mix[c][i]));
      }
    // Within the mix's own rounding to 16 bits.
    expect(worst * 32767).toBeLessThan(1);
  });

  test('the encoder\'s error from 10 to 16 kHz stays 12 dB under the signal in each channel', () => {
    const { mix } = render(), x = ffmpegDecode();
    for (const [c, name] of CHANNELS.entries()) {
      const error = Float32Array.from(x[c], (v, i) => v - mix[c][i]);
      const [signal] = bandPowers([mix[c]], 0, LOOP_SAMPLES, 4096, [[10000, 16000]]);
      const [noise] = bandPowers([error], 0, LOOP_SAMPLES, 4096, [[10000, 16000]]);
      expect(signal - noise, `${name}, dB`).toBeGreaterThanOrEqual(12);
    }
  });

  test('the kick clicks in 2-5 kHz, on its own and in the mix at every onset', () => {
    const { mix, stems } = render();
    const [all, click] = bandPowers(stems.kick, 0, LOOP_SAMPLES, 4096, [[20, 20000], [2000, 5000]]);
    expect(click - all, 'the kick\'s share in 2-5 kHz, dB').toBeGreaterThanOrEqual(-24);
    const onsets = kickOnsets(stems.kick);
    expect(onsets.length).toBeGreaterThanOrEqual(40);
    // On small speakers this is the kick: the mix's 2-5 kHz jumps in the 10 ms after each onset
    // over the 20 ms before it.
    const band = mix.map(x => bandPass(x, 2000, 5000));
    const jumps = onsets.map(at => db(power(band, at, at + 441)) - db(power(band, at - 1323, at - 441) / 2)).sort((a, b) => a - b);
    expect(median(jumps), 'median jump, dB').toBeGreaterThanOrEqual(6);
    expect(jumps[0], 'smallest jump, dB').toBeGreaterThanOrEqual(3);
  });

  test('the kick reads through a phone\'s band, 300 Hz to 8 kHz: on its own and in the mix at its onsets', () => {
    // Its beater and the harmonics of its first cycles keep a tenth of its power there...
    const { mix, stems } = render();
    const [all, phone] = bandPowers(stems.kick, 0, LOOP_SAMPLES, 4096, [[20, 20000], [300, 8000]]);
    expect(phone - all, 'the kick\'s share in 300 Hz-8 kHz, dB').toBeGreaterThanOrEqual(-10);
    // ...so that what a phone plays of the mix rises in the 30 ms after each onset over the 30 ms
    // before it.
    const onsets = kickOnsets(stems.kick);
    expect(onsets.length).toBeGreaterThanOrEqual(40);
    const band = mix.map(x => bandPass(x, 300, 8000));
    const rises = onsets.map(at => db(power(band, at, at + 1323)) - db(power(band, at - 1323, at))).sort((a, b) => a - b);
    expect(median(rises), 'median rise, dB').toBeGreaterThanOrEqual(3);
    expect(rises[0], 'smallest rise, dB').toBeGreaterThanOrEqual(1);
  });

  test('the lead leaves room: at most 15 % of the power, a rest of more than a beat in every two bars, and each rest answered', () => {
    const { mix, stems } = render(), lead = stems.lead;
    expect(100 * power(lead, 0, LOOP_SAMPLES) / power(mix, 0, LOOP_SAMPLES), 'the lead\'s share of the power, %').toBeLessThanOrEqual(15);
    // Sounding: the 10 ms stretches within 30 dB of its median.
    const levels = millisecondLevels(lead), sampled = levels.filter((_, i) => i % 441 === 0);
    const typical = median(sampled), floor = typical - 30;
    expect(100 * sampled.filter(v => v >= floor).length / sampled.length, 'sounding, % of the loop').toBeLessThanOrEqual(85);
    const rests = runsUnder(levels, floor).filter(([a, b]) => b - a > 4 * SIXTEENTH);
    for (let phrase = 0; phrase < 8; phrase++) {
      const from = phrase * 32 * SIXTEENTH, to = from + 32 * SIXTEENTH, bars = `bars ${2 * phrase + 1}-${2 * phrase + 2}`;
      const inside = rests.filter(([a, b]) => a >= from && b <= to);
      expect(inside.length, `${bars}: rests of more than a beat`).toBeGreaterThanOrEqual(1);
      // The keys answer the lead, and in the last two bars the fill does, at about the lead's
      // own level.
      for (const [a, b] of inside) {
        const answer = Math.max(level(stems.keys, a, b), level(stems.toms, a, b));
        expect(answer - typical, `${bars}: the answer in the rest at ${(a / RATE).toFixed(2)} s against the lead, dB`).toBeGreaterThanOrEqual(-10);
      }
    }
  });

  test('the bass steps aside under the kick, so every onset stands clear in 45-75 Hz', () => {
    const { mix, stems } = render();
    const onsets = kickOnsets(stems.kick), window = Math.round(0.06 * RATE);
    expect(onsets.length).toBeGreaterThanOrEqual(40);
    const low = channels => channels.map(x => bandPass(x, 45, 75));
    const kick = low(stems.kick), bass = low(stems.bass), all = low(mix);
    // In the kick's first 120 ms its low end is far over the bass's.
    const kickOverBass = db(sum(onsets.map(at => power(kick, at, at + 2 * window)))) - db(sum(onsets.map(at => power(bass, at, at + 2 * window))));
    expect(kickOverBass, 'kick over bass, dB').toBeGreaterThanOrEqual(15);
    // In the mix, the 60 ms after each onset stand out of the 60 ms before it.
    const rises = onsets.map(at => db(power(all, at, at + window)) - db(power(all, at - window, at))).sort((a, b) => a - b);
    expect(rises[0], 'smallest rise, dB').toBeGreaterThanOrEqual(3);
    expect(db(sum(onsets.map(at => power(all, at, at + window)))) - db(sum(onsets.map(at => power(all, at - window, at)))), 'rise over all onsets, dB').toBeGreaterThanOrEqual(8);
  });

  test('the low end is light and the kick and the bass lie apart: 40-63 Hz under the 1 kHz octave, the bass above it', () => {
    // Where kick and bass both sat the low end piled up, and laptop speakers lose it: in the
    // middle (what a mono speaker plays) and in each channel, 40-63 Hz under the octave around
    // 1 kHz by at least as much as in the mix whose bass was then lifted in 80-125 Hz (2.0 dB in
    // the middle, 2.8 and 2.7 dB in the channels).
    const x = ffmpegDecode(), mid = [Float32Array.from(x[0], (v, i) => (v + x[1][i]) / 2)];
    for (const [name, channels, most] of [['middle', mid, -2], ['left', [x[0]], -2.8], ['right', [x[1]], -2.7]]) {
      const [low, octave] = bandPowers(channels, 0, LOOP_SAMPLES, 8192, [[40, 63], [1000 / Math.SQRT2, 1000 * Math.SQRT2]]);
      expect(low - octave, `${name}: 40-63 Hz against the 1 kHz octave, dB`).toBeLessThanOrEqual(most);
    }
    // The kick owns 40-63 Hz; the bass is carried from 80 Hz up, by its harmonics where its
    // lowest notes meet the kick.
    const { stems } = render();
    const [bassLow, bassBody] = bandPowers(stems.bass, 0, LOOP_SAMPLES, 8192, [[40, 63], [80, 250]]);
    const [kickLow] = bandPowers(stems.kick, 0, LOOP_SAMPLES, 8192, [[40, 63]]);
    expect(bassBody - bassLow, 'the bass: 80-250 Hz over 40-63 Hz, dB').toBeGreaterThanOrEqual(20);
    expect(kickLow - bassLow, '40-63 Hz: the kick over the bass, dB').toBeGreaterThanOrEqual(20);
  });

  test('the click check finds a break in the ring-out and an end that stops short of zero', () => {
    // The rendered ring-out with a fault planted where its waveform is furthest from zero:
    // halved from about 10 ms into the rest on, or held from its loudest sample of the 10 ms
    // before the last 5 on, so that the browser's silence after it starts on a step.
    const { mix } = render(), x = mix[0], n = x.length, rest = finalRest([x]);
    const stop = Math.round(rest.sixteenth * SIXTEENTH);
    const loudest = (from, to) => { let k = from; for (let i = from; i < to; i++) if (Math.abs(x[i]) > Math.abs(x[k])) k = i; return k; };
    expect(clicks(x, rest.start - 441)).toEqual([]);
    const cut = loudest(stop + 441, stop + 485), hold = loudest(n - 661, n - 220);
    const halved = Float32Array.from(x, (v, i) => (i >= cut ? v / 2 : v));
    const held = Float32Array.from(x, (v, i) => (i >= hold ? x[hold] : v));
    for (const [fault, y, at] of [['halved', halved, cut], ['held', held, n]])
      expect(clicks(y, rest.start - 441).some(i => Math.abs(i - at) <= 2), fault).toBe(true);
  });

  test('the snare\'s crack sits within 6 dB of its 100-500 Hz body', () => {
    const { stems } = render();
    for (const [c, name] of CHANNELS.entries()) {
      const [body, ...cracks] = bandPowers([stems.snare[c]], 0, LOOP_SAMPLES, 4096, [[100, 500], [2000, 5000], [2000, 8000], [3000, 8000]]);
      for (const crack of cracks) expect(Math.abs(crack - body), `${name}`).toBeLessThanOrEqual(6);
    }
  });

  test('bars 9-16 bring in voices that bars 1-8 do not have, and keep every voice of bars 1-8', () => {
    const { stems } = render();
    const sounds = (x, from, to) => level(x, from, to) > -70;
    const verse = Object.keys(stems).filter(name => sounds(stems[name], 0, HALF));
    const lift = Object.keys(stems).filter(name => sounds(stems[name], HALF, LOOP_SAMPLES));
    expect(lift).toEqual(expect.arrayContaining(verse));
    expect(lift.filter(name => !verse.includes(name))).toEqual(expect.arrayContaining(['clap', 'riser']));
  });
});
