// Accessibility of the styled page: axe-core on the main screen and on every dialog body.
const { test, expect } = require('./script-fixture');
const { default: AxeBuilder } = require('@axe-core/playwright');
const { openPage, openDialog } = require('./style-markup');

// Serious or critical findings that the page's own fixed colours and markup force, each by
// rule and target. Empty: none is forced today, so every such finding fails the test.
const forced = [];

// Screen, window size, and what is done before the scan.
const screens = [
  ['main screen', { width: 1280, height: 800 }, async () => {}],
  ['main screen, narrow', { width: 390, height: 844 }, async () => {}],
  ['main screen with the nickname error and the music playing', { width: 1280, height: 800 }, async (page) => {
    await page.fill('#nickname', 'Вася');
    await page.evaluate(() => window.musicState(true));
  }],
  ['server list dialog', { width: 1280, height: 800 }, (page) => openDialog(page, 'servers')],
  ['settings dialog with its error line', { width: 1280, height: 800 }, async (page) => {
    await page.fill('#nickname', 'Вася');
    await openDialog(page, 'settings');
  }],
  ['news dialog', { width: 1280, height: 800 }, (page) => openDialog(page, 'news')],
  ['folder dialog', { width: 1280, height: 800 }, (page) => openDialog(page, 'folder')],
  ['folder dialog with a folder and an error', { width: 1280, height: 800, storage: { obtFolderName: 'Vexmoor' } }, async (page) => {
    await openDialog(page, 'folder');
    await page.fill('#folderInput', '..');
    await page.click('#folderForm .play');
    await expect(page.locator('#folderError')).toBeVisible();
  }],
  ['access notice', { width: 1280, height: 800 }, (page) => openDialog(page, 'access')],
  ['fullscreen notice', { width: 1280, height: 800 }, (page) => openDialog(page, 'notice')],
  ['music error notice', { width: 1280, height: 800 }, (page) => openDialog(page, 'music')],
  ['dialog, narrow', { width: 390, height: 844 }, (page) => openDialog(page, 'folder')],
];

for (const [name, viewport, prepare] of screens) {
  test(`axe: ${name}`, async ({ page }) => {
    await openPage(page, viewport);
    await prepare(page);
    // axe does not know the top layer: with the page still drawn it takes every dialog text
    // as overlapped and leaves its contrast unchecked. The page behind an open modal dialog
    // is inert, so hiding it for the scan costs nothing and lets the dialog's colours be checked.
    if (await page.evaluate(() => document.getElementById('modal').open)) {
      await page.addStyleTag({ content: 'main,#carScene{visibility:hidden}' });
    }
    const { violations } = await new AxeBuilder({ page }).analyze();
    const found = violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .flatMap((v) => v.nodes.map((n) => ({ rule: v.id, target: n.target.join(' '), summary: n.failureSummary })))
      .filter((f) => !forced.some((x) => x.rule === f.rule && x.target === f.target));
    expect(found).toEqual([]);
  });
}
