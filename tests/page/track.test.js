// The music track as committed: its MP3 stream, Chromium's decode of it, and how it loops.
const fs = require('fs');
const path = require('path');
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
        lastThirtyMs: level(x, n - 1323, n),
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
      // <audio loop> restarts after 10-30 ms of silence of its own: the music it cuts off and
      // the edge it restarts on are quiet enough that neither the dropout nor a click is heard.
      expect(ch.lastThirtyMs).toBeLessThan(ch.whole - 30);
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
