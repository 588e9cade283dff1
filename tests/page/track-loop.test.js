// The page's own <audio id=track loop> recorded sample by sample in Chromium, through Web Audio,
// across its loop point: after a seek to the last seconds and on natural wraps.
const fs = require('fs');
const { test, expect, open } = require('./script-fixture');
const { RATE, level, millisecondLevels, median, dips, finalRest } = require('./track-measure');

// The recorder: an AudioWorklet that passes every sample it hears to the page in blocks, each with
// the frame at which it was rendered, so the test can tell a missing block from silence.
const RECORDER = `
class Recorder extends AudioWorkletProcessor {
  constructor() {
    super();
    this.size = 8192;
    this.l = new Float32Array(this.size);
    this.r = new Float32Array(this.size);
    this.at = 0;
    this.first = -1;
  }
  process(inputs) {
    const input = inputs[0];
    const n = 128;
    if (this.first < 0) this.first = currentFrame;
    for (let i = 0; i < n; i++) {
      this.l[this.at + i] = input.length ? input[0][i] : 0;
      this.r[this.at + i] = input.length > 1 ? input[1][i] : (input.length ? input[0][i] : 0);
    }
    this.at += n;
    if (this.at === this.size) {
      this.port.postMessage({ frame: this.first, l: this.l, r: this.r }, [this.l.buffer, this.r.buffer]);
      this.l = new Float32Array(this.size);
      this.r = new Float32Array(this.size);
      this.at = 0;
      this.first = -1;
    }
    return true;
  }
}
registerProcessor('recorder', Recorder);
`;

// Routes the page's audio element into the recorder. From here on every sample the element plays
// lands in window.__blocks; window.__frame() tells the context's frame now.
async function startRecorder(page) {
  await page.evaluate(async (code) => {
    const ctx = new AudioContext({ sampleRate: 44100 });
    await ctx.audioWorklet.addModule('data:text/javascript;base64,' + btoa(code));
    const node = new AudioWorkletNode(ctx, 'recorder', {
      numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [2], channelCount: 2, channelCountMode: 'explicit',
    });
    window.__blocks = [];
    node.port.onmessage = (e) => window.__blocks.push(e.data);
    ctx.createMediaElementSource(document.getElementById('track')).connect(node);
    node.connect(ctx.destination);
    await ctx.resume();
    window.__frame = () => Math.round(ctx.currentTime * ctx.sampleRate);
  }, RECORDER);
}

// The recording so far as two Float32Arrays from its first block, and the frame of its first sample.
async function takeRecording(page) {
  const { first, frames, b64 } = await page.evaluate(async () => {
    // The first block may start before the node ran steadily; playback starts well after it.
    const blocks = window.__blocks.slice(1);
    const size = blocks[0].l.length;
    blocks.forEach((b, k) => {
      if (b.frame !== blocks[0].frame + k * size) throw new Error(`the recorder lost the block before frame ${b.frame}`);
    });
    const all = new Float32Array(2 * size * blocks.length);
    blocks.forEach((b, k) => { all.set(b.l, 2 * k * size); all.set(b.r, (2 * k + 1) * size); });
    const url = await new Promise((done) => {
      const reader = new FileReader();
      reader.onload = () => done(reader.result);
      reader.readAsDataURL(new Blob([all.buffer]));
    });
    return { first: blocks[0].frame, frames: size, b64: url.slice(url.indexOf(',') + 1) };
  });
  const raw = Buffer.from(b64, 'base64');
  const all = new Float32Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.length));
  const count = all.length / (2 * frames);
  const left = new Float32Array(count * frames), right = new Float32Array(count * frames);
  for (let k = 0; k < count; k++) {
    left.set(all.subarray(2 * k * frames, (2 * k + 1) * frames), k * frames);
    right.set(all.subarray((2 * k + 1) * frames, (2 * k + 2) * frames), k * frames);
  }
  return { first, channels: [left, right] };
}

// The file as Chromium decodes it on its own (the same decoder the element plays through).
async function decodeFile(page) {
  const b64 = await page.evaluate(async () => {
    const data = await (await fetch(document.getElementById('track').src)).arrayBuffer();
    const buffer = await new OfflineAudioContext(2, 44100, 44100).decodeAudioData(data);
    const all = new Float32Array(2 * buffer.length);
    all.set(buffer.getChannelData(0), 0);
    all.set(buffer.getChannelData(1), buffer.length);
    const url = await new Promise((done) => {
      const reader = new FileReader();
      reader.onload = () => done(reader.result);
      reader.readAsDataURL(new Blob([all.buffer]));
    });
    return url.slice(url.indexOf(',') + 1);
  });
  const raw = Buffer.from(b64, 'base64');
  const all = new Float32Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.length));
  const n = all.length / 2;
  return [all.subarray(0, n), all.subarray(n)];
}

// Where in the file the recording's stretch [at, at + 4096) comes from, and at what gain: a
// search on both channels summed and decimated by 8 over the whole (circular) file, refined
// sample by sample.
function locate(rec, file, at) {
  const n = file[0].length, d = 8, probe = 512;
  const mono = (x, i) => x[0][i] + x[1][i];
  const coarse = new Float64Array(n / d);
  for (let k = 0; k < coarse.length; k++) for (let j = 0; j < d; j++) coarse[k] += mono(file, k * d + j);
  const p = new Float64Array(probe);
  for (let k = 0; k < probe; k++) for (let j = 0; j < d; j++) p[k] += mono(rec, at + k * d + j);
  const m = coarse.length;
  let energy = 0;
  for (let j = 0; j < probe; j++) energy += coarse[j] ** 2;
  let best = -Infinity, bestK = 0;
  for (let k = 0; k < m; k++) {
    let dot = 0;
    for (let j = 0, i = k; j < probe; j++, i = i + 1 === m ? 0 : i + 1) dot += coarse[i] * p[j];
    const score = dot / Math.sqrt(energy + 1e-30);
    if (score > best) { best = score; bestK = k; }
    energy += coarse[(k + probe) % m] ** 2 - coarse[k] ** 2;
  }
  let fine = -Infinity, fileAt = 0;
  for (let shift = -2 * d; shift <= 2 * d; shift++) {
    const j0 = (bestK * d + shift + n) % n;
    let dot = 0, e = 0, q = 0;
    for (let c = 0; c < 2; c++)
      for (let i = 0; i < 4096; i++) {
        const f = file[c][(j0 + i) % n], r = rec[c][at + i];
        dot += f * r; e += f * f; q += r * r;
      }
    const score = dot / Math.sqrt(e * q + 1e-30);
    if (score > fine) { fine = score; fileAt = j0; }
  }
  let dot = 0, e = 0;
  for (let c = 0; c < 2; c++)
    for (let i = 0; i < 4096; i++) { const f = file[c][(fileAt + i) % n]; dot += f * rec[c][at + i]; e += f * f; }
  return { fileAt, correlation: fine, gain: dot / e };
}

// True when the recording's 10 ms from `at` are the file's samples from `fileAt` at `gain`.
function matches(rec, file, at, fileAt, gain) {
  const n = file[0].length;
  let err = 0, sig = 0;
  for (let c = 0; c < 2; c++)
    for (let i = 0; i < 441; i++) {
      const f = gain * file[c][(fileAt + i) % n];
      err += (rec[c][at + i] - f) ** 2;
      sig += f * f;
    }
  return err <= Math.max(sig * 1e-6, 441 * 1e-12);
}

// Follows the file through one stretch of continuous playback [from, to) of the recording: finds
// which file sample plays at `from`, walks back to where the file's samples begin, and on through
// every wrap, where the file's first samples come in again after whatever the browser put
// between. Returns the stretch where the recording is the file sample for sample, and the wraps,
// each with how early the browser ended the pass before it.
function follow(rec, file, from, to, restStart) {
  const n = file[0].length;
  const found = locate(rec, file, from);
  expect(found.correlation, 'the recording is the file').toBeGreaterThan(0.9999);
  const { gain } = found;
  let start = from - found.fileAt;  // recording index of the current pass's file sample 0
  let begin = from;
  while (begin - 441 >= Math.max(0, start) && matches(rec, file, begin - 441, begin - 441 - start, gain)) begin -= 441;
  const wraps = [];
  let end = begin;
  for (;;) {
    const fileEnd = start + n;
    // Every 10 ms of the pass up to the file's end is the file's own; only inside the rest the file
    // ends on may the browser end the pass early. Chromium does on the wrap after it started
    // playing from a seek (which the page never does; the wrap after a whole pass plays every
    // sample): it cuts the room off some 50 ms before the end and starts over about on time.
    let differs = -1;
    for (; end + 441 <= Math.min(fileEnd, to); end += 441)
      if (differs < 0 && !matches(rec, file, end, end - start, gain)) differs = end;
    const last = fileEnd + RATE / 4 + 2048 > to;
    if (last || differs < 0 || differs - start < restStart)
      expect(differs < 0 ? 'the file throughout' : `differs at ${(differs / RATE).toFixed(3)} s`, 'the recording').toBe('the file throughout');
    if (last) break;
    // The restart: file sample 0 comes in again within 250 ms after the file's end (or after
    // where the pass ended early).
    let best = -Infinity, restart = 0;
    for (let at = differs < 0 ? fileEnd - 441 : differs; at < fileEnd + RATE / 4; at++) {
      let dot = 0, e = 0, q = 0;
      for (let c = 0; c < 2; c++)
        for (let i = 0; i < 2048; i++) { const f = file[c][i], r = rec[c][at + i]; dot += f * r; e += f * f; q += r * r; }
      const score = dot / Math.sqrt(e * q + 1e-30);
      if (score > best) { best = score; restart = at; }
    }
    expect(best, `the file's first samples after the wrap at ${(fileEnd / RATE).toFixed(3)} s`).toBeGreaterThan(0.9999);
    // Where the pass ended early, what the browser plays from there to the restart is the room cut
    // off, no louder than the file there.
    if (differs >= 0) {
      const until = Math.min(fileEnd, restart);
      const heard = level(rec, differs, until), meant = level(file, differs - start, until - start) + 20 * Math.log10(gain);
      expect(heard, `the pass that ended ${ms(fileEnd - differs)} ms early: its level there, dB`).toBeLessThanOrEqual(meant + 1);
    }
    wraps.push({ fileEnd, restart, endedEarly: differs < 0 ? 0 : fileEnd - differs });
    start = restart;
    end = restart;
  }
  return { begin, end, gain, wraps };
}

// Writes a 32-bit float stereo WAV of channels[from, to).
function wav(channels, from, to) {
  const n = to - from, b = Buffer.alloc(44 + n * 8);
  b.write('RIFF', 0); b.writeUInt32LE(36 + n * 8, 4); b.write('WAVEfmt ', 8); b.writeUInt32LE(16, 16);
  b.writeUInt16LE(3, 20); b.writeUInt16LE(2, 22); b.writeUInt32LE(RATE, 24); b.writeUInt32LE(RATE * 8, 28);
  b.writeUInt16LE(8, 32); b.writeUInt16LE(32, 34); b.write('data', 36); b.writeUInt32LE(n * 8, 40);
  for (let i = 0; i < n; i++) { b.writeFloatLE(channels[0][from + i], 44 + 8 * i); b.writeFloatLE(channels[1][from + i], 48 + 8 * i); }
  return b;
}

const ms = samples => Math.round(samples / RATE * 10000) / 10;

test('the page\'s own <audio loop> wraps without a hole: the browser\'s silence falls inside the rest the track ends on', async ({ page }, testInfo) => {
  test.setTimeout(3_600_000);
  await open(page);
  await startRecorder(page);
  const file = await decodeFile(page);
  const n = file[0].length;
  const rest = finalRest(file);
  // The last seconds: the first wrap comes after a seek, the second after a whole pass.
  const nearEnd = n / RATE - 2.5;
  await page.evaluate((t) => {
    const track = document.getElementById('track');
    window.__events = [];
    for (const name of ['pause', 'ended', 'emptied', 'error']) track.addEventListener(name, () => window.__events.push(name));
    let last = 0;
    window.__wraps = 0;
    track.addEventListener('timeupdate', () => { if (track.currentTime < last - 1) window.__wraps++; last = track.currentTime; });
    track.currentTime = t;
  }, nearEnd);
  const box = await page.locator('#listen').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  const wrapsSeen = count => expect.poll(() => page.evaluate(() => window.__wraps), { timeout: 300_000, intervals: [100] })
    .toBeGreaterThanOrEqual(count);
  // Each wrap is recorded on into the first 1.5 s of the next pass, as the element's own clock tells.
  const pastRestart = () => expect.poll(() => page.evaluate(() => document.getElementById('track').currentTime),
    { timeout: 300_000, intervals: [100] }).toBeGreaterThan(1.5);
  await wrapsSeen(2);
  await pastRestart();
  // Then a seek to the last seconds while it plays, and that wrap.
  const seekFrame = await page.evaluate((t) => { document.getElementById('track').currentTime = t; return window.__frame(); }, nearEnd);
  await wrapsSeen(3);
  await pastRestart();
  expect(await page.evaluate(() => ({ paused: document.getElementById('track').paused, events: window.__events })))
    .toEqual({ paused: false, events: [] });
  const { first, channels: rec } = await takeRecording(page);

  // The two stretches of continuous playback, each followed through the file.
  let sound = 0;
  while (Math.abs(rec[0][sound]) + Math.abs(rec[1][sound]) < 1e-6) sound++;
  const seekAt = seekFrame - first;
  // The first ends a little before the seek was asked for: the element may drop what it still
  // had queued as soon as it is asked.
  const stretches = [follow(rec, file, sound + RATE / 2, seekAt - RATE / 4, rest.start), follow(rec, file, seekAt + RATE, rec[0].length, rest.start)];
  const wraps = stretches.flatMap(s => s.wraps);

  // The rule on the recorded samples: 1 ms levels against the second around them and against
  // their median over the playback.
  const levels = millisecondLevels(rec);
  const played = [];
  for (const s of stretches) for (let i = s.begin; i < s.end; i += 44) played.push(levels[i]);
  const typical = median(played);
  const holes = stretches.flatMap(s => dips(levels, s.begin, s.end - 44, typical));
  // Per wrap: what the browser added, the dip around the wrap, and how quiet it is as heard.
  const report = wraps.map(({ fileEnd, restart, endedEarly }) => {
    const restAt = fileEnd - n + rest.start;
    const dip = holes.find(([a, b]) => b >= Math.min(restAt, fileEnd) && a <= restart);
    let loudest = -Infinity;
    for (let i = Math.min(restAt, fileEnd) + 44; i < restart - 44; i++) loudest = Math.max(loudest, levels[i]);
    return { addedMs: ms(restart - fileEnd), endedEarlyMs: ms(endedEarly), dipMs: dip ? ms(dip[1] - dip[0]) : 0,
      restHeardMs: ms(restart - restAt), silenceUnderMedianDb: Math.round(typical - loudest) };
  });
  const inRest = ([a, b]) => wraps.some(({ fileEnd, restart }) =>
    a >= fileEnd - n + rest.start - 5 * RATE / 1000 && b <= restart + 5 * RATE / 1000);
  const elsewhere = holes.filter(d => !inRest(d)).map(([a, b]) => ({ atS: Math.round(a / RATE * 1000) / 1000, ms: ms(b - a) }));
  // Each seam as heard, half a second either side of the restart, beside the test's results.
  for (const [k, { restart }] of wraps.entries()) {
    const out = testInfo.outputPath(`seam-${k + 1}.wav`);
    fs.writeFileSync(out, wav(rec, restart - RATE / 2, restart + RATE / 2));
    await testInfo.attach(`seam-${k + 1}.wav`, { path: out, contentType: 'audio/wav' });
  }
  const figures = { rest: { lengthMs: ms(rest.length), offGridMs: ms(rest.offGrid) }, wraps: report, elsewhere };
  fs.writeFileSync(testInfo.outputPath('figures.json'), JSON.stringify(figures, null, 1));
  await testInfo.attach('figures.json', { path: testInfo.outputPath('figures.json'), contentType: 'application/json' });

  expect(wraps.length).toBe(3);
  // The file ends on a rest that the music means: 60-200 ms more than 20 dB under the median
  // (the room ringing out under it), starting on a sixteenth.
  expect.soft(ms(rest.length), 'the rest the file ends on, ms').toBeGreaterThanOrEqual(60);
  expect.soft(ms(rest.length), 'the rest the file ends on, ms').toBeLessThanOrEqual(200);
  expect.soft(Math.abs(ms(rest.offGrid)), 'the rest\'s start from its sixteenth, ms').toBeLessThanOrEqual(3);
  for (const [k, w] of report.entries()) {
    // The browser adds at most 40 ms, and the rest as heard, with what it adds, stays more than
    // 20 dB under the median.
    expect.soft(w.addedMs, `wrap ${k + 1}: added by the browser, ms`).toBeLessThanOrEqual(40);
    expect.soft(w.silenceUnderMedianDb, `wrap ${k + 1}: the rest as heard, dB under the median`).toBeGreaterThan(20);
  }
  // No dip longer than 5 ms but the rest itself: every longer run of 1 ms levels more than 6 dB
  // under the second around it, or 20 dB under the median, lies within a wrap's rest and the
  // browser's addition to it.
  expect.soft(elsewhere, 'dips longer than 5 ms outside the rests').toEqual([]);
});
