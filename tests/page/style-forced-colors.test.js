// Forced colours (Windows high contrast): the buttons drawn only by their background keep an
// edge, and the selected card stands out by more than its colour; without them nothing changes.
const { test, expect, open, dialogSettled } = require('./script-fixture');

// Each side's border and the outline, without their colours; plus the colour of every side.
function edges(page, selector) {
  return page.locator(selector).evaluate((el) => {
    const cs = getComputedStyle(el);
    const sides = ['top', 'right', 'bottom', 'left'];
    return {
      shape: [...sides.map((s) => `${cs.getPropertyValue(`border-${s}-style`)} ${cs.getPropertyValue(`border-${s}-width`)}`),
        `outline ${cs.outlineStyle} ${cs.outlineWidth}`],
      colours: sides.map((s) => cs.getPropertyValue(`border-${s}-color`)),
      background: cs.backgroundColor,
    };
  });
}

// The page's canvas colour as the browser resolves it now.
function canvas(page) {
  return page.evaluate(() => {
    const probe = document.createElement('div');
    probe.style.color = 'Canvas';
    document.body.append(probe);
    const out = getComputedStyle(probe).color;
    probe.remove();
    return out;
  });
}

// Button, stored state, and how a player reaches it.
const buttons = [
  ['Play', {}, async () => {}, '.actions .play'],
  ['the listen button', {}, async () => {}, '#listen'],
  ['"Сохранить" of the settings dialog', {}, (page) => page.getByTitle('Настройки').click(), '#prefs .play'],
  ['"Сохранить" of the folder dialog', {}, (page) => page.locator('#folderButton').click(), '#folderForm .play'],
  ['"Понятно" of the access notice', { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' }, (page) => page.getByRole('button', { name: 'Играть' }).click(), '.notice .play'],
];

for (const [name, storage, reach, selector] of buttons) {
  test(`${name} has a visible border in forced colours and none without them`, async ({ page }) => {
    await page.emulateMedia({ forcedColors: 'active' });
    await open(page, { storage });
    expect(await page.evaluate(() => matchMedia('(forced-colors: active)').matches)).toBe(true);
    await reach(page);
    const forced = await edges(page, selector);
    const ground = await canvas(page);
    for (const side of forced.shape.slice(0, 4)) {
      const [style, width] = side.split(' ');
      expect(style, side).not.toMatch(/^(none|hidden)$/);
      expect(parseFloat(width), side).toBeGreaterThanOrEqual(1);
    }
    for (const colour of forced.colours) {
      expect(colour).not.toBe(ground);
      expect(colour).not.toBe(forced.background);
      expect(colour).not.toMatch(/rgba\(.*, 0\)$/);
    }

    await page.emulateMedia({ forcedColors: 'none' });
    expect((await edges(page, selector)).shape.slice(0, 4)).toEqual(Array(4).fill('none 0px'));
  });
}

test('the selected card is marked by more than colour in forced colours, in the dock and in the server list', async ({ page }) => {
  await page.emulateMedia({ forcedColors: 'active' });
  await open(page);
  const plain = await edges(page, '#cards article');
  await page.locator('#cards .pick').click();
  await expect(page.locator('#cards article')).toHaveClass('selected');
  const marked = await edges(page, '#cards article');
  expect(marked.shape).not.toEqual(plain.shape);
  await page.getByRole('button', { name: 'Серверы', exact: true }).click();
  await expect(page.locator('#content article')).toHaveClass('selected');
  expect((await edges(page, '#content article')).shape).toEqual(marked.shape);

  // Without forced colours the selected card keeps the plain card's 1px border; only its colour differs.
  await page.emulateMedia({ forcedColors: 'none' });
  expect((await edges(page, '#cards article')).shape.slice(0, 4)).toEqual(Array(4).fill('solid 1px'));
});

// The palettes a test can pick: Chromium's emulated forced colours follow the preferred colour
// scheme, a light one (white canvas, black text) or a dark one (black canvas, white text).
const palettes = [
  ['light', 'rgb(255, 255, 255)'],
  ['dark', 'rgb(0, 0, 0)'],
];
const windows = [[1280, 800], [1280, 620], [1920, 1080]];

// The box each line's text (and so its backplate) takes: the font's ascent and descent around
// each line, which for the display font reaches well past the heading's line height.
function textBoxes(page) {
  return page.evaluate(() => Object.fromEntries(['number', 'city', 'stats'].map((id) => {
    const range = document.createRange();
    range.selectNodeContents(document.getElementById(id));
    const r = range.getBoundingClientRect();
    return [id, { top: r.top, bottom: r.bottom }];
  })));
}

// A colour's alpha channel as the browser resolves it.
const alpha = (colour) => (/rgba\(.*, ([\d.]+)\)/.exec(colour) || [null, '1'])[1];

for (const [scheme, canvasColour] of palettes) {
  test.describe(`forced colours in a ${scheme} palette`, () => {
    test.beforeEach(async ({ page }) => {
      await page.emulateMedia({ forcedColors: 'active', colorScheme: scheme });
    });

    for (const [width, height] of windows) {
      test(`at ${width}×${height} the heading's text box stays between the server line and the status row`, async ({ page }) => {
        await open(page, { viewport: { width, height } });
        await page.evaluate(() => document.fonts.ready);
        expect(await canvas(page)).toBe(canvasColour);
        const box = await textBoxes(page);
        expect(box.city.top, 'heading against the server line').toBeGreaterThanOrEqual(box.number.bottom);
        expect(box.city.bottom, 'heading against the status row').toBeLessThanOrEqual(box.stats.top);
        // The heading still reads as the page's largest text.
        expect(box.city.bottom - box.city.top).toBeGreaterThan(3 * (box.number.bottom - box.number.top));
      });
    }

    test('the card, the music widget and the dialog stand on an opaque canvas plate', async ({ page }) => {
      await open(page);
      const ground = await canvas(page);
      expect(ground).toBe(canvasColour);
      const background = (selector) => page.locator(selector).evaluate((el) => getComputedStyle(el).backgroundColor);
      for (const selector of ['#cards article', '#radio']) {
        expect(await background(selector), selector).toBe(ground);
      }
      await page.locator('#cards .pick').click();
      await expect(page.locator('#cards article')).toHaveClass('selected');
      expect(await background('#cards article'), 'the selected card').toBe(ground);
      await page.getByRole('button', { name: 'Серверы', exact: true }).click();
      await dialogSettled(page);
      for (const selector of ['#modal', '#content article']) {
        expect(await background(selector), selector).toBe(ground);
      }
      expect(alpha(ground)).toBe('1');
    });

    test('the current tab keeps a mark in a system colour other than the canvas', async ({ page }) => {
      await open(page);
      const ground = await canvas(page);
      const mark = await page.locator('nav button').first().evaluate((b) => {
        const cs = getComputedStyle(b, '::after');
        return { colour: cs.backgroundColor, height: cs.height, width: cs.width, display: cs.display };
      });
      const system = await page.evaluate(() => ['Highlight', 'CanvasText'].map((c) => {
        const probe = document.createElement('div');
        probe.style.color = c;
        document.body.append(probe);
        const out = getComputedStyle(probe).color;
        probe.remove();
        return out;
      }));
      expect(mark.colour).not.toBe(ground);
      expect(system).toContain(mark.colour);
      expect(mark).toMatchObject({ height: '3px', display: 'block' });
      expect(parseFloat(mark.width)).toBeGreaterThan(20);

      // As drawn over the key art, read down the middle of a screenshot of the bar's
      // surroundings: rows 0 and 8 are the art above and below, 2 and 6 the bar's rim, 3 to 5
      // the bar, which also covers the header's hairline. The mark must stand out from the
      // art in either palette, and the bar from its rim.
      const tab = await page.locator('nav button').first().boundingBox();
      const clip = { x: Math.round(tab.x), y: Math.round(tab.y + tab.height) - 5, width: Math.round(tab.width), height: 9 };
      const shot = (await page.screenshot({ clip })).toString('base64');
      const rows = await page.evaluate(async (png) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + png;
        await img.decode();
        const c = document.createElement('canvas');
        [c.width, c.height] = [img.width, img.height];
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const lin = (v) => (v / 255 <= 0.04045 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
        return [...Array(img.height).keys()].map((y) => {
          const [r, gr, b] = g.getImageData(Math.floor(img.width / 2), y, 1, 1).data;
          return 0.2126 * lin(r) + 0.7152 * lin(gr) + 0.0722 * lin(b);
        });
      }, shot);
      const ratio = (a, b) => (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
      const againstArt = Math.max(...[2, 3, 4, 5, 6].map((y) => Math.min(ratio(rows[y], rows[0]), ratio(rows[y], rows[8]))));
      const barAgainstRim = Math.min(ratio(rows[4], rows[2]), ratio(rows[4], rows[6]));
      expect(againstArt, 'the mark against the key art').toBeGreaterThanOrEqual(3);
      expect(barAgainstRim, 'the bar against its rim').toBeGreaterThanOrEqual(3);
    });
  });
}

test('outside forced colours the heading, the panels and the tab mark keep their own looks', async ({ page }) => {
  await page.emulateMedia({ forcedColors: 'none', colorScheme: 'dark' });
  await open(page);
  expect(await page.evaluate(() => {
    const cs = (s, p) => getComputedStyle(document.querySelector(s), p);
    return [cs('#city').lineHeight, cs('#city').margin, cs('#cards article').backgroundImage.slice(0, 15), cs('#radio').backgroundColor,
      cs('nav button', '::after').backgroundColor];
  })).toEqual(['126.56px', '5px 0px 15px', 'linear-gradient', 'rgba(0, 0, 0, 0)', 'rgb(255, 88, 157)']);
});
