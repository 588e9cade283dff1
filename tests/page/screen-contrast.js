// Contrast as drawn: screenshots of a region (device scale 1, so a CSS px is a pixel) read back
// as relative luminance, the focus mark a control adds under keyboard focus, and the contrast of a
// control's edge against the pixels just outside it.
const { expect } = require('@playwright/test');

// How far past its box a control's focus mark may reach.
const REACH = 8;

// The WCAG contrast ratio of two relative luminances.
const ratio = (a, b) => (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);

// PNG screenshots as { width, height, lum }, lum holding each pixel's relative luminance row by
// row. Decoded by the page's own image decoder, on canvases that are never attached, in Chromium
// and Firefox alike (a page of either driver, a screenshot as Buffer or Uint8Array). With
// `changed`, the shots (two, of one size) come back as the number of pixels whose contrast
// between the two is at least `changed`, and their size, instead of their luminances.
function decode(page, pngs, changed) {
  return page.evaluate(async ({ shots, changed }) => {
    const lin = (v) => (v / 255 <= 0.04045 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
    const read = async (b64) => {
      const img = new Image();
      img.src = `data:image/png;base64,${b64}`;
      await img.decode();
      const canvas = new OffscreenCanvas(img.width, img.height);
      const g = canvas.getContext('2d');
      g.drawImage(img, 0, 0);
      const data = g.getImageData(0, 0, img.width, img.height).data;
      const lum = [];
      for (let i = 0; i < data.length; i += 4) lum.push(0.2126 * lin(data[i]) + 0.7152 * lin(data[i + 1]) + 0.0722 * lin(data[i + 2]));
      return { width: img.width, height: img.height, lum };
    };
    const out = await Promise.all(shots.map(read));
    if (!changed) return out;
    const [a, b] = out;
    if (a.width !== b.width || a.height !== b.height) return { sizes: [[a.width, a.height], [b.width, b.height]] };
    const count = a.lum.filter((l, i) => (Math.max(l, b.lum[i]) + 0.05) / (Math.min(l, b.lum[i]) + 0.05) >= changed).length;
    return { width: a.width, height: a.height, count };
  }, { shots: pngs.map((png) => Buffer.from(png).toString('base64')), changed });
}

// One PNG screenshot as { width, height, lum }.
async function luminance(page, png) {
  return (await decode(page, [png]))[0];
}

// Brings the control into view with nothing focused, checks that it is there to be seen (a box
// of some size, wholly in the window, and the control itself or what it holds hit at its
// centre), and returns its box and the region of the window within `grow` of it, on whole pixels.
// A mark that reaches past the window's edge is not seen there, so the region stops at the edge.
async function onScreen(page, selector, grow) {
  const box = await page.locator(selector).evaluate((el) => {
    el.scrollIntoView({ block: 'center', inline: 'nearest' });
    if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
    const r = el.getBoundingClientRect();
    const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
    return { x: r.x, y: r.y, width: r.width, height: r.height, hit: !!hit && el.contains(hit), window: [innerWidth, innerHeight] };
  });
  const where = `${selector} at ${JSON.stringify(box)}`;
  expect(box.width, where).toBeGreaterThan(4);
  expect(box.height, where).toBeGreaterThan(4);
  expect(box.hit, `${where}: hit at its centre`).toBe(true);
  expect(box.x, where).toBeGreaterThanOrEqual(0);
  expect(box.y, where).toBeGreaterThanOrEqual(0);
  expect(box.x + box.width, where).toBeLessThanOrEqual(box.window[0]);
  expect(box.y + box.height, where).toBeLessThanOrEqual(box.window[1]);
  const x = Math.max(0, Math.floor(box.x - grow));
  const y = Math.max(0, Math.floor(box.y - grow));
  const clip = { x, y, width: Math.min(box.window[0], Math.ceil(box.x + box.width + grow)) - x, height: Math.min(box.window[1], Math.ceil(box.y + box.height + grow)) - y };
  return { box, clip };
}

// Whether the control has the focus and shows it as keyboard focus does.
const keyboardFocused = (page, selector) => page.locator(selector).evaluate((el) => el === document.activeElement && el.matches(':focus-visible'));

// The focus mark of one control: its box grown by REACH shot unfocused, and again once the
// keyboard has moved the focus there (a key press first, so the browser takes the focus as the
// keyboard's and matches :focus-visible). Returns the pixels whose contrast between the two
// shots is 3:1 or more, and the area of a 2 px thick perimeter of the unfocused box.
async function focusMark(page, selector) {
  await page.mouse.move(1, 1);
  const { box, clip } = await onScreen(page, selector, REACH);
  expect(await page.locator(selector).evaluate((el) => el.contains(document.activeElement)), `${selector} unfocused`).toBe(false);
  const before = await page.screenshot({ clip, animations: 'disabled' });
  await page.keyboard.press('Shift');
  await page.locator(selector).focus();
  expect(await keyboardFocused(page, selector), `${selector} focused from the keyboard`).toBe(true);
  const after = await page.screenshot({ clip, animations: 'disabled' });
  expect(await keyboardFocused(page, selector), `${selector} still focused after the shot`).toBe(true);
  const shots = await decode(page, [before, after], 3);
  expect(shots, `${selector}: both shots of the region`).toMatchObject({ width: clip.width, height: clip.height });
  return { changed: shots.count, needed: Math.round(4 * box.width + 4 * box.height - 16) };
}

// The contrast of a control's edge against what surrounds it, unfocused. The edge is what the
// control paints from its outermost pixel (its outline's, when it draws one, else its border
// box's) in to the inner side of its border; at each point along the straight stretch of each
// side, clear of the rounded corners, it counts as seen by its pixel that stands out most from
// the pixel just outside. Returns the weakest point, the median and the number of points.
async function edgeContrast(page, selector) {
  await page.mouse.move(1, 1);
  const rim = await page.locator(selector).evaluate((el) => {
    const cs = getComputedStyle(el);
    const px = (v) => Math.round(parseFloat(v));
    return {
      outline: cs.outlineStyle === 'none' ? 0 : Math.max(0, px(cs.outlineOffset) + px(cs.outlineWidth)),
      border: ['Top', 'Right', 'Bottom', 'Left'].map((side) => (cs[`border${side}Style`] === 'none' ? 0 : px(cs[`border${side}Width`]))),
      radius: Math.max(...['TopLeft', 'TopRight', 'BottomLeft', 'BottomRight'].map((c) => parseFloat(cs[`border${c}Radius`]))),
    };
  });
  const { box, clip } = await onScreen(page, selector, rim.outline + 2);
  const shot = await luminance(page, await page.screenshot({ clip, animations: 'disabled' }));
  const at = (x, y) => shot.lum[(y - clip.y) * shot.width + (x - clip.x)];
  // The border box on whole pixels, as the browser snaps it to them.
  const [left, top, right, bottom] = [Math.round(box.x), Math.round(box.y), Math.round(box.x + box.width), Math.round(box.y + box.height)];
  const depth = rim.border.map((b) => rim.outline + b);
  const clear = Math.ceil(rim.radius + rim.outline) + 1;
  // One point: the pixel just outside at `out`, the edge's pixels going inwards by `step`.
  const point = (out, step, n) => Math.max(...Array.from({ length: n }, (_, k) => ratio(at(out[0] + step[0] * (k + 1), out[1] + step[1] * (k + 1)), at(...out))));
  const points = [];
  for (let x = left + clear; x < right - clear; x++) {
    points.push(point([x, top - rim.outline - 1], [0, 1], depth[0]), point([x, bottom + rim.outline], [0, -1], depth[2]));
  }
  for (let y = top + clear; y < bottom - clear; y++) {
    points.push(point([right + rim.outline, y], [-1, 0], depth[1]), point([left - rim.outline - 1, y], [1, 0], depth[3]));
  }
  // The straight stretches take at least half the perimeter, and the edge has some depth.
  expect(points.length, `${selector}: edge points`).toBeGreaterThanOrEqual(box.width + box.height);
  expect(Math.min(...depth), `${selector}: edge depth`).toBeGreaterThan(0);
  points.sort((p, q) => p - q);
  return { weakest: points[0], median: points[points.length >> 1], points: points.length };
}

// The region of the window as drawn now, as { width, height, lum }: a page of either driver.
async function region(page, { x, y, width, height }) {
  const clip = { x: Math.max(0, Math.floor(x)), y: Math.max(0, Math.floor(y)), width: Math.ceil(width), height: Math.ceil(height) };
  return luminance(page, await page.screenshot({ clip }));
}

// A text as drawn in forced colours, where it stands on a plate of the canvas colour: the shares
// of its text box's pixels (its lines as a range gives them, on whole pixels) within 1.5:1 of the
// palette's text colour and of its canvas colour, given as luminances. A page of either driver.
async function textOnPlate(page, selector, text, canvas) {
  const box = await page.evaluate((selector) => {
    const range = document.createRange();
    range.selectNodeContents(document.querySelector(selector));
    const r = range.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  }, selector);
  const shot = await region(page, box);
  const share = (l) => shot.lum.filter((p) => ratio(p, l) < 1.5).length / shot.lum.length;
  return { text: share(text), plate: share(canvas) };
}

// L*, the lightness a person sees, of a relative luminance.
const lightness = (y) => (y > 216 / 24389 ? 116 * Math.cbrt(y) - 16 : (24389 / 27) * y);

// The mean lightness of a region of the window as drawn now.
async function meanLightness(page, clip) {
  const shot = await region(page, clip);
  return shot.lum.reduce((sum, l) => sum + lightness(l), 0) / shot.lum.length;
}

module.exports = { ratio, luminance, decode, region, textOnPlate, lightness, meanLightness, focusMark, edgeContrast };
