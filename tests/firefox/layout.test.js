// The page and every dialog body fit their boxes in Firefox with scrollbars that take their
// width, in every width band and in short windows, and with a minimum font size of 20 px.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launch, open, done, minimumFont20, dialogShown } = require('./firefox');
const { faults, bodies, bandSizes } = require('../page/fit');

const READY = { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' };

// The main screen and each body at each size: what sticks out, by screen.
async function everyScreen(browser, sizes) {
  const found = [];
  for (const [width, height] of sizes) {
    const tab = await open(browser, { viewport: { width, height }, storage: READY });
    const { page } = tab;
    found.push(...(await page.evaluate(faults)).map((f) => `${width}×${height}, main screen: ${f}`));
    for (const [title, show] of bodies) {
      await page.evaluate(() => document.getElementById('modal').close());
      await page.evaluate(show);
      await dialogShown(page, title);
      found.push(...(await page.evaluate(faults)).map((f) => `${width}×${height}, ${title}: ${f}`));
    }
    await done(tab);
  }
  return found;
}

describe('with scrollbars as desktop Windows draws them', () => {
  let browser;
  before(async () => { browser = await launch(); });
  after(() => browser && browser.close());

  test('a scrollbar takes its width from the page', async () => {
    const tab = await open(browser, { viewport: { width: 360, height: 640 } });
    assert.equal(await tab.page.evaluate(() => innerWidth - document.documentElement.clientWidth), 17);
    await done(tab);
  });

  test('in every width band and in short windows nothing sticks out of the page, the dialog, the card or the music widget', async () => {
    assert.deepEqual(await everyScreen(browser, bandSizes), []);
  });
});

describe('with a minimum font size of 20 px', () => {
  let browser;
  before(async () => { browser = await launch(minimumFont20); });
  after(() => browser && browser.close());

  test('at 390×844 and 1280×800 every control stays on screen and nothing sticks out of its box', async () => {
    const tab = await open(browser);
    // Firefox applies the minimum as it lays out, not in the computed style: the footer's 10 px
    // text is drawn at least 20 px tall.
    assert.ok(await tab.page.$eval('footer span', (s) => s.getBoundingClientRect().height) >= 20);
    await done(tab);
    assert.deepEqual(await everyScreen(browser, [[390, 844], [1280, 800]]), []);
  });
});
