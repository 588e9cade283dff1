// Forced colours in Firefox, in a light and a dark palette, measured on screenshots: the heading
// in the palette's text colour on its plate, the backdrop that sets the dialog apart from the
// page, and the emblem on the music widget's cover.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, open, done, palettes, dialogShown } = require('./firefox');
const { region, ratio, textOnPlate, meanLightness, lightness } = require('../page/screen-contrast');

const READY = { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' };

// A system colour as the page resolves it now.
const systemColour = (page, name) => page.evaluate((name) => {
  const probe = document.createElement('div');
  probe.style.color = name;
  document.body.append(probe);
  const out = getComputedStyle(probe).color;
  probe.remove();
  return out;
}, name);

for (const [name, palette] of Object.entries(palettes)) {
  describe(`forced colours in a ${name} palette`, () => {
    const dark = palette.canvas[0] === 0;
    // Luminances of the canvas and the text colour.
    const [canvas, text] = dark ? [0, 1] : [1, 0];
    let browser;
    before(async () => { browser = await launch(palette.prefs); });
    after(() => browser && browser.close());

    for (const [width, height] of [[1280, 800], [390, 844]]) {
      test(`at ${width}×${height} the heading shows in the palette's text colour on its plate`, async () => {
        const tab = await open(browser, { viewport: { width, height } });
        const { page } = tab;
        assert.equal(await page.evaluate(() => matchMedia('(forced-colors: active)').matches), true);
        assert.equal(await systemColour(page, 'Canvas'), `rgb(${palette.canvas.join(', ')})`);
        const shares = await textOnPlate(page, '#city', text, canvas);
        assert.ok(shares.text >= 0.15 && shares.plate >= 0.15,
          `of the heading's box ${(100 * shares.text).toFixed(1)} % in the text colour, ${(100 * shares.plate).toFixed(1)} % its plate; 15 % each needed`);
        await done(tab);
      });
    }

    test('the backdrop sets the server list apart from the page: what shows beside the dialog moves at least halfway to the canvas colour', async () => {
      const tab = await open(browser, { storage: READY });
      const { page } = tab;
      // The hero's left part, beside where the dialog stands.
      const beside = { x: 20, y: 100, width: 340, height: 600 };
      const plain = await meanLightness(page, beside);
      await page.click('nav button:nth-child(2)');
      await dialogShown(page, 'Серверы');
      const dimmed = await meanLightness(page, beside);
      const towards = (dimmed - plain) / (lightness(canvas) - plain);
      assert.ok(towards >= 0.5, `lightness ${plain.toFixed(1)} → ${dimmed.toFixed(1)}: ${(100 * towards).toFixed(0)} % of the way to the canvas colour's`);
      await done(tab);
    });

    test('the music widget\'s cover shows the emblem', async () => {
      const tab = await open(browser);
      const { page } = tab;
      // The cover's box inside its rounded corners, with the bars hidden.
      const box = await page.$eval('.cover', (cover) => {
        for (const bar of cover.children) bar.style.visibility = 'hidden';
        const r = cover.getBoundingClientRect();
        return { x: r.x + 6, y: r.y + 6, width: r.width - 12, height: r.height - 12 };
      });
      const shot = await region(page, box);
      const share = shot.lum.filter((l) => ratio(l, canvas) >= 1.2).length / shot.lum.length;
      assert.ok(share >= 0.5, `${(100 * share).toFixed(1)} % of the cover stands apart from the canvas colour, 50 % needed`);
      await done(tab);
    });
  });
}
