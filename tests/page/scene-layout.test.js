// The key art against the page: the car's wheels and body, as the scene generator placed them,
// mapped through the background's cover crop and kept clear of the dock's panels.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { test, expect } = require('@playwright/test');
const { pageUrl } = require('./env');

const assets = path.resolve(__dirname, '../../page/assets');
const geometry = JSON.parse(fs.readFileSync(path.join(assets, 'scene-geometry.json'), 'utf8'));

// The image's box and crop in the page, and the dock's boxes, measured in a real window.
async function measure(browser, width, height) {
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  await page.goto(pageUrl);
  const got = await page.evaluate(async () => {
    const img = document.getElementById('carScene');
    await img.decode();
    const box = (el) => { const r = el.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
    return {
      img: box(img), natural: [img.naturalWidth, img.naturalHeight],
      fit: getComputedStyle(img).objectFit, position: getComputedStyle(img).objectPosition,
      widget: box(document.getElementById('radio')), panel: box(document.querySelector('.serverPanel')),
    };
  });
  await context.close();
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

const pct = (f) => `${(100 * f).toFixed(1)}%`;

test.describe('the car and the dock', () => {
  // The three window shapes a player meets: the app window, a wider screen and a short one.
  for (const [width, height] of [[1280, 800], [1600, 900], [1280, 620]]) {
    test(`at ${width}x${height} no dock panel covers a wheel or the car`, async ({ browser }) => {
      const got = await measure(browser, width, height);
      expect(got.fit).toBe('cover');
      expect(got.natural).toEqual([geometry.width, geometry.height]);
      const map = coverMap(got);
      const view = { x: 0, y: 0, width, height };
      const parts = [
        ...geometry.wheels.map((w) => ({ name: `${w.name} wheel`, box: map(circleBox(w)), disc: true })),
        { name: 'body', box: map(geometry.body), disc: false },
      ];
      const report = [];
      for (const part of parts) {
        // The car must be in the picture at all: no panel to dodge is no answer.
        report.push([part.name, 'in window', pct(covered(part.box, view, part.disc))]);
        for (const [dock, box] of [['music widget', got.widget], ['server panel', got.panel]]) {
          report.push([part.name, dock, pct(covered(part.box, box, part.disc))]);
        }
      }
      const expected = report.map(([part, by]) => [part, by, by === 'in window' ? '100.0%' : '0.0%']);
      expect(report).toEqual(expected);
    });
  }
});

test('at 390x844 the hotel sign is whole or out of the picture', async ({ browser }) => {
  const got = await measure(browser, 390, 844);
  const sign = coverMap(got)(geometry.sign);
  const inside = covered(sign, { x: 0, y: 0, width: 390, height: 844 }, false);
  expect([0, 1]).toContain(inside);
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
