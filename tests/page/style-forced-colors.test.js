// Forced colours (Windows high contrast): the buttons drawn only by their background keep an
// edge, and the selected card stands out by more than its colour; without them nothing changes.
const { test, expect, open } = require('./script-fixture');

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
