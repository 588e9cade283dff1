// The key art against the page: the car's body, wheels and their reflections, the palms and the
// lamps, as the scene generator placed them, mapped through the background's cover crop and set
// against the dock and the hero in real windows.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { test, expect, open } = require('./script-fixture');

const assets = path.resolve(__dirname, '../../page/assets');
const geometry = JSON.parse(fs.readFileSync(path.join(assets, 'scene-geometry.json'), 'utf8'));

const HERO_TEXTS = ['#number', '#city', '#stats', '.entry', '.actions'];

// The image's box and crop in the page, and the boxes of the dock and the hero, measured in a real
// window.
async function measure(page, width, height) {
  await open(page, { viewport: { width, height } });
  const got = await page.evaluate(async (heroTexts) => {
    const img = document.getElementById('carScene');
    await img.decode();
    const box = (el) => { const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
    return {
      img: box(img), natural: [img.naturalWidth, img.naturalHeight],
      fit: getComputedStyle(img).objectFit, position: getComputedStyle(img).objectPosition,
      dock: box(document.querySelector('.dock')),
      widget: box(document.getElementById('radio')), panel: box(document.querySelector('.serverPanel')),
      hero: heroTexts.map((selector) => [selector, box(document.querySelector(selector))]),
      heading: box(document.getElementById('city')), field: box(document.querySelector('.nickbox')),
      header: box(document.querySelector('header')),
    };
  }, HERO_TEXTS);
  expect(got.fit).toBe('cover');
  expect(got.natural).toEqual([geometry.width, geometry.height]);
  return got;
}

// object-fit: cover with an object-position in percentages: scale to cover the box, then place
// the image so that the given fraction of the overflow lies before the box's edge.
function coverMap({ img, natural: [nw, nh], position }) {
  const [px, py] = position.split(' ').map((v) => {
    if (!v.endsWith('%')) throw new Error(`object-position not in percentages: ${position}`);
    return parseFloat(v) / 100;
  });
  const s = Math.max(img.width / nw, img.height / nh);
  const ox = img.x + (img.width - nw * s) * px, oy = img.y + (img.height - nh * s) * py;
  return (r) => ({ x: ox + r.x * s, y: oy + r.y * s, width: r.width * s, height: r.height * s });
}

const circleBox = (w) => ({ x: w.cx - w.r, y: w.cy - w.r, width: 2 * w.r, height: 2 * w.r });

// Share of a rectangle (or of the disc inscribed in it) that another rectangle covers, sampled on
// a fine grid: enough to tell a clear wheel from one the panel clips by a pixel.
function covered(shape, by, disc) {
  const N = 400;
  let inside = 0, hit = 0;
  for (let i = 0; i < N; i++) {
    for (let j = 0; j < N; j++) {
      const u = (i + 0.5) / N, v = (j + 0.5) / N;
      if (disc && (u - 0.5) ** 2 + (v - 0.5) ** 2 > 0.25) continue;
      const x = shape.x + u * shape.width, y = shape.y + v * shape.height;
      inside++;
      if (x >= by.x && x <= by.x + by.width && y >= by.y && y <= by.y + by.height) hit++;
    }
  }
  return hit / inside;
}
// Share behind either of the dock's two panels (they never overlap).
const behindDock = (got, shape, disc) => covered(shape, got.widget, disc) + covered(shape, got.panel, disc);
const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

const pct = (f) => `${(100 * f).toFixed(1)}%`;
const px = (v) => `${v.toFixed(1)} px`;

test('the generator writes the car, both wheels and their reflections on the road', () => {
  expect(geometry.wheels.map((w) => w.name)).toEqual(['front', 'rear']);
  expect(geometry.reflections.map((w) => w.name)).toEqual(['front', 'rear']);
  for (const [wheel, mirror] of geometry.wheels.map((w, i) => [w, geometry.reflections[i]])) {
    // A wet road mirrors each wheel about the point where its tyre stands on it.
    expect(mirror).toEqual({ ...wheel, cy: mirror.cy });
    expect(mirror.cy - mirror.r).toBeCloseTo(wheel.cy + wheel.r, 1);
    expect(wheel.cy + wheel.r).toBeCloseTo(geometry.body.y + geometry.body.height, 1);
  }
});

test.describe('the car framed in the window', () => {
  // The app window, a wider screen, a short one that falls in the very wide crop, and full HD.
  for (const [width, height] of [[1280, 800], [1600, 900], [1280, 620], [1920, 1080]]) {
    test(`at ${width}x${height} the car stands clear of the edge and the dock, its reflections alike`, async ({ page }) => {
      const got = await measure(page, width, height);
      const map = coverMap(got);
      const view = { x: 0, y: 0, width, height };
      const body = map(geometry.body);
      const wheels = geometry.wheels.map((w) => [w.name, map(circleBox(w))]);
      const mirrors = geometry.reflections.map((w) => [w.name, behindDock(got, map(circleBox(w)), true)]);
      const tyres = Math.max(...wheels.map(([, b]) => b.y + b.height));
      const facts = {
        // The whole car in the picture, and no dock panel over any part of it.
        'car in window': pct(covered(body, view, false)),
        'car behind dock': pct(behindDock(got, body, false)),
        ...Object.fromEntries(wheels.map(([name, b]) => [`${name} wheel behind dock`, pct(behindDock(got, b, true))])),
        // Room behind the tail, and the tyres standing above the dock rather than on it.
        'tail from the right edge at least 4% of the width': width - (body.x + body.width) >= 0.04 * width,
        'tyres at least 12 px above the dock': got.dock.y - tyres >= 12,
        // The dock hides both reflections or neither: never one whole and the other gone.
        'reflections hidden alike': Math.abs(mirrors[0][1] - mirrors[1][1]) <= 0.25,
      };
      expect(facts, [
        `tail ${px(width - body.x - body.width)} from the right edge (${pct((width - body.x - body.width) / width)})`,
        `tyres ${px(got.dock.y - tyres)} above the dock`,
        ...mirrors.map(([name, share]) => `${name} reflection ${pct(share)} behind the dock`),
      ].join(', ')).toEqual({
        'car in window': '100.0%', 'car behind dock': '0.0%', 'front wheel behind dock': '0.0%', 'rear wheel behind dock': '0.0%',
        'tail from the right edge at least 4% of the width': true, 'tyres at least 12 px above the dock': true,
        'reflections hidden alike': true,
      });
    });
  }
});

test.describe('the hero against the street', () => {
  // The hero's heading and nickname field stand on the picture's quiet left; no lamp (with its
  // halo) and no palm (trunk or crown) of the promenade or the quay may stand behind either.
  for (const [width, height] of [[1280, 800], [1600, 900], [1280, 620], [1920, 1080]]) {
    test(`at ${width}x${height} no lamp or palm stands behind the heading or the nickname field`, async ({ page }) => {
      const got = await measure(page, width, height);
      const map = coverMap(got);
      const behind = (target) => [...new Set(geometry.uprights.filter((u) => overlaps(map(u), target)).map((u) => u.name))];
      expect({ heading: behind(got.heading), field: behind(got.field) }).toEqual({ heading: [], field: [] });
    });
  }
});

test.describe('the skyline against the header', () => {
  // A roof's edge (its cornice and any light strip along it) running just over or under the
  // header's bottom border reads as a second rule beside it; 15 px off did.
  const CLEAR = 40;
  for (const [width, height] of [[1280, 800], [1600, 900], [1280, 620], [1920, 1080], [390, 844]]) {
    test(`at ${width}x${height} every roof edge in the window stands ${CLEAR} px or more from the header's rule`, async ({ page }) => {
      const got = await measure(page, width, height);
      const map = coverMap(got);
      const view = { x: 0, y: 0, width, height };
      const rule = got.header.y + got.header.height - 0.5;   // the middle of its 1 px border
      const near = geometry.roofs.map((r) => [r.name, map(r)]).filter(([, b]) => overlaps(b, view))
        .map(([name, b]) => [name, b.y > rule ? b.y - rule : rule < b.y + b.height ? 0 : rule - (b.y + b.height)])
        .filter(([, gap]) => gap < CLEAR).map(([name, gap]) => `${name} ${px(gap)}`);
      expect(geometry.roofs.length).toBeGreaterThan(0);
      expect(near).toEqual([]);
    });
  }
});

test('at 390x844 the car is still the subject and the hotel sign stands clear of the hero', async ({ page }) => {
  const got = await measure(page, 390, 844);
  const map = coverMap(got);
  const view = { x: 0, y: 0, width: 390, height: 844 };
  const body = map(geometry.body);
  const wheels = geometry.wheels.map((w) => map(circleBox(w)));
  const sign = map(geometry.sign);
  const facts = {
    // A recognisable part of the car: at least half of it in the picture, a wheel whole, not
    // a cut wheel under the server panel.
    'car at least half in window': covered(body, view, false) >= 0.5,
    'car behind dock at most 10%': behindDock(got, body, false) <= 0.1,
    'a wheel whole and clear of the dock': wheels.some((w) => covered(w, view, true) === 1 && behindDock(got, w, true) === 0),
    'sign whole or out of the picture': [0, 1].includes(covered(sign, view, false)),
    'hero texts over the sign': got.hero.filter(([, box]) => overlaps(box, sign)).map(([selector]) => selector),
  };
  expect(facts, `car ${pct(covered(body, view, false))} in the window, ${pct(behindDock(got, body, false))} behind the dock`).toEqual({
    'car at least half in window': true, 'car behind dock at most 10%': true, 'a wheel whole and clear of the dock': true,
    'sign whole or out of the picture': true, 'hero texts over the sign': [],
  });
});

// The texts that stand on the picture itself, not on a panel, field or button of their own; the
// brand's pink "RP" is left out, as its colour reaches 7:1 against nothing lighter than black.
const SCENE_TEXTS = ['.brand', 'nav button:not(#folderButton)', '#user', '#number', '#city', '#stats', '.entry label',
  '.serverPanel h3', '.serverPanel .line .push', 'footer span'];

// Every such text in a real window: its colour, and the luminance of the scene behind each of its
// glyphs' pixels (found by taking the window again with every text made transparent).
async function textsOnScene(page, width, height) {
  await open(page, { viewport: { width, height } });
  await page.evaluate(() => Promise.all([document.fonts.ready, document.getElementById('carScene').decode()]));
  await page.mouse.move(width / 2, height - 1);
  const texts = await page.evaluate((selectors) => {
    const out = [];
    const walker = document.createTreeWalker(document.querySelector('main'), NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      const el = node.parentElement;
      if (!node.data.trim() || !selectors.some((s) => el.matches(s)) || !el.checkVisibility()) continue;
      const style = getComputedStyle(el);
      // The heading's glyphs are painted with its gradient; its pink end is the darker one.
      const colour = el.id === 'city' ? style.backgroundImage.match(/rgb\([^)]*\)/g).pop() : style.color;
      const range = document.createRange();
      range.selectNodeContents(node);
      out.push({ text: node.data.trim(), colour: colour.match(/\d+/g).slice(0, 3).map(Number),
        rects: [...range.getClientRects()].map((r) => [r.x, r.y, r.width, r.height]) });
    }
    return out;
  }, SCENE_TEXTS);
  const shown = await page.screenshot({ animations: 'disabled', caret: 'hide' });
  await page.addStyleTag({ content: '* { color: transparent !important; -webkit-text-fill-color: transparent !important; text-shadow: none !important; transition: none !important }'
    + ' #city { background: none !important; filter: none !important }' });
  const hidden = await page.screenshot({ animations: 'disabled', caret: 'hide' });
  const result = await page.evaluate(async ({ shots, texts, width }) => {
    const pixels = async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const canvas = new OffscreenCanvas(img.width, img.height);
      const ctx = canvas.getContext('2d');
      ctx.drawImage(img, 0, 0);
      return ctx.getImageData(0, 0, img.width, img.height).data;
    };
    const [a, b] = await Promise.all(shots.map(pixels));
    const lin = (c) => { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
    const lum = (r, g, bl) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(bl);
    return texts.map(({ text, colour, rects }) => {
      const behind = [];
      for (const [x, y, w, h] of rects) {
        for (let yy = Math.max(0, Math.floor(y)); yy < Math.ceil(y + h); yy++) {
          for (let xx = Math.max(0, Math.floor(x)); xx < Math.min(width, Math.ceil(x + w)); xx++) {
            const i = (yy * width + xx) * 4;
            // A glyph's pixel: one the text visibly changes.
            if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 90) behind.push(lum(b[i], b[i + 1], b[i + 2]));
          }
        }
      }
      behind.sort((p, q) => p - q);
      // Light text on the dark scene: the pixel that only a tenth of the rest outshine.
      const worst = behind[Math.floor(behind.length * 0.9)];
      return { text, glyphPixels: behind.length, contrast: (lum(...colour) + 0.05) / (worst + 0.05) };
    });
  }, { shots: [shown.toString('base64'), hidden.toString('base64')], texts, width });
  return result;
}

test.describe('the texts on the picture', () => {
  for (const [width, height] of [[1280, 800], [1600, 900], [1280, 620], [1920, 1080], [390, 844]]) {
    test(`at ${width}x${height} every text has 7:1 against the 10th-percentile pixel behind its glyphs`, async ({ page }) => {
      const texts = await textsOnScene(page, width, height);
      // The header's, the hero's, the dock's heading and the footer's: the walk found them all.
      expect(texts.length).toBeGreaterThanOrEqual(12);
      expect(texts.filter((t) => t.glyphPixels === 0).map((t) => t.text)).toEqual([]);
      const low = texts.filter((t) => !(t.contrast >= 7)).map((t) => `${t.text}: ${t.contrast.toFixed(2)}:1`);
      expect(low).toEqual([]);
    });
  }
});

test('the geometry is the one the generator writes for the committed scene', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'scene-'));
  try {
    execFileSync(process.execPath, [path.join(assets, 'scene.js'), path.join(dir, 'scene.svg')]);
    expect(fs.readFileSync(path.join(dir, 'scene-geometry.json'), 'utf8'))
      .toBe(fs.readFileSync(path.join(assets, 'scene-geometry.json'), 'utf8'));
    expect(fs.readFileSync(path.join(dir, 'scene.svg')).equals(fs.readFileSync(path.join(assets, 'scene.svg')))).toBe(true);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
