// Forced colours (Windows high contrast): the buttons drawn only by their background keep an
// edge, the selected card stands out by more than its colour, and focus marks and the edges of
// the controls on the key art are measured as drawn; without forced colours nothing changes.
const { test, expect, open, dialogSettled } = require('./script-fixture');
const { openPage, openDialog } = require('./style-markup');
const { luminance, ratio, focusMark, edgeContrast, region, textOnPlate, meanLightness, lightness } = require('./screen-contrast');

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

    // Luminances of the palette's canvas and text colours.
    const [ground, ink] = canvasColour === 'rgb(255, 255, 255)' ? [1, 0] : [0, 1];

    for (const [width, height] of [[1280, 800], [390, 844]]) {
      test(`at ${width}×${height} the heading shows in the palette's text colour on its plate`, async ({ page }) => {
        await open(page, { viewport: { width, height } });
        await page.evaluate(() => document.fonts.ready);
        const shares = await textOnPlate(page, '#city', ink, ground);
        expect(shares.text, `${(100 * shares.text).toFixed(1)} % of the heading's box in the text colour`).toBeGreaterThanOrEqual(0.15);
        expect(shares.plate, `${(100 * shares.plate).toFixed(1)} % of the heading's box its plate`).toBeGreaterThanOrEqual(0.15);
      });
    }

    test('the backdrop sets the server list apart from the page: what shows beside the dialog moves at least halfway to the canvas colour', async ({ page }) => {
      await open(page, { storage: { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' } });
      await page.evaluate(() => document.fonts.ready);
      // The hero's left part, beside where the dialog stands.
      const beside = { x: 20, y: 100, width: 340, height: 600 };
      const plain = await meanLightness(page, beside);
      await page.getByRole('button', { name: 'Серверы', exact: true }).click();
      await dialogSettled(page);
      const dimmed = await meanLightness(page, beside);
      const towards = (dimmed - plain) / (lightness(ground) - plain);
      expect(towards, `lightness ${plain.toFixed(1)} → ${dimmed.toFixed(1)}`).toBeGreaterThanOrEqual(0.5);
    });

    test('the music widget\'s cover shows the emblem', async ({ page }) => {
      await open(page);
      // The cover's box inside its rounded corners, with the bars hidden.
      const box = await page.locator('.cover').evaluate((cover) => {
        for (const bar of cover.children) bar.style.visibility = 'hidden';
        const r = cover.getBoundingClientRect();
        return { x: r.x + 6, y: r.y + 6, width: r.width - 12, height: r.height - 12 };
      });
      const shot = await region(page, box);
      const share = shot.lum.filter((l) => ratio(l, ground) >= 1.2).length / shot.lum.length;
      expect(share, 'the share of the cover that stands apart from the canvas colour').toBeGreaterThanOrEqual(0.5);
    });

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
      const shot = await luminance(page, await page.screenshot({ clip }));
      const rows = [...Array(shot.height).keys()].map((y) => shot.lum[y * shot.width + Math.floor(shot.width / 2)]);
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

  // Play and the star keyboard-focused: the pink outline alone, no rings, Play clipped round its shine.
  await page.keyboard.press('Shift');
  for (const selector of ['.actions .play', '#star']) {
    await page.locator(selector).focus();
    expect(await page.locator(selector).evaluate(async (el) => {
      await Promise.all(el.getAnimations().map((a) => a.finished));
      const cs = getComputedStyle(el);
      return [el.matches(':focus-visible'), cs.outline, cs.outlineOffset, getComputedStyle(el, '::before').content];
    }), selector).toEqual([true, 'rgb(255, 136, 183) solid 2px', '3px', 'none']);
  }
  expect(await page.locator('.actions .play').evaluate((el) => [getComputedStyle(el).overflow, getComputedStyle(el, '::after').display]))
    .toEqual(['hidden', 'block']);
});

// Focus marks and edges as drawn over the key art, which stays dark in every palette, and over
// the canvas plates: measured on screenshots in both palettes, at the window sizes where the
// layout differs (the phone's stacks the dock and wraps the header).

// Every focusable control by screen: the dialog body (none for the main screen) and its controls,
// each by name and selector, and what puts it in the state measured, if anything. With a
// nickname and a folder stored, each body shows all it can.
const close = ['the close button', 'dialog .square'];
const focusables = [
  [null, [
    ['Главная', 'nav button:nth-child(1)'], ['Серверы', 'nav button:nth-child(2)'], ['Новости', 'nav button:nth-child(3)'],
    ['the folder button', '#folderButton'], ['the profile button', 'header .push'],
    ['the settings button', 'header [title="Настройки"]'], ['the fullscreen button', 'header [title="Во весь экран"]'],
    ['the nickname field', '#nickname'], ['Play', '.actions .play'], ['the star', '#star'],
    ['the server list button', '.serverPanel .push'], ['the card', '#cards .pick'], ['the card\'s star', '#cards .fav'],
    ['the volume', '#vol'], ['the listen button', '#listen'],
    // Last, as the error line it brings moves the Play row down: a refused nickname is outlined
    // whether or not it has the focus, and the focus still shows.
    ['the nickname field, refused', '#nickname', async (page) => {
      await page.fill('#nickname', 'Вася');
      await expect(page.locator('#nickname')).toHaveAttribute('aria-invalid', 'true');
    }],
  ]],
  ['servers', [close, ['the card', '#content .pick'], ['the card\'s star', '#content .fav']]],
  ['settings', [close, ['the nickname field', '#nick'], ['"Сохранить"', '#prefs .play']]],
  ['news', [close]],
  ['folder', [close, ['the browse button', '#browseFolder'], ['the folder field', '#folderInput'],
    ['"Сохранить"', '#folderForm .play'], ['"Сбросить выбор"', '#forgetFolder']]],
  ['access', [close, ['"Понятно"', '.notice .play']]],
  ['notice', [close]],
  ['music', [close]],
];
const markStorage = { obtNick: 'Alex_01', obtFolderName: 'Vexmoor' };
const markWindows = [[1280, 800], [390, 844]];

// The focusable controls a player can reach on the screen now (in the open dialog, else on the
// page) that none of the selectors names.
function unlisted(page, selectors) {
  return page.evaluate((selectors) => {
    const listed = new Set(selectors.map((s) => document.querySelector(s)));
    const scope = modal.open ? modal : document.querySelector('main');
    return [...scope.querySelectorAll('button, input, select, textarea, a[href], [tabindex]')]
      .filter((el) => el.tabIndex >= 0 && !el.disabled && el.checkVisibility() && !listed.has(el))
      .map((el) => el.outerHTML.slice(0, 80));
  }, selectors);
}

for (const [scheme] of palettes) {
  for (const [width, height] of markWindows) {
    for (const [dialog, controls] of focusables) {
      test(`in a ${scheme} palette at ${width}×${height}, every control ${dialog ? `of the ${dialog} dialog` : 'of the main screen'} shows a focus mark of 3:1 over at least a 2 px perimeter`, async ({ page }) => {
        await page.emulateMedia({ forcedColors: 'active', colorScheme: scheme });
        await openPage(page, { width, height, storage: markStorage });
        if (dialog) await openDialog(page, dialog);
        expect(await unlisted(page, controls.map(([, selector]) => selector))).toEqual([]);
        for (const [name, selector, state] of controls) {
          if (state) await state(page);
          const { changed, needed } = await focusMark(page, selector);
          expect.soft(changed, `${name}: ${changed} pixels change by 3:1, ${needed} needed`).toBeGreaterThanOrEqual(needed);
        }
      });
    }

    test(`in a ${scheme} palette at ${width}×${height}, Play's and the star's edges stand 3:1 against the key art`, async ({ page }) => {
      await page.emulateMedia({ forcedColors: 'active', colorScheme: scheme });
      await openPage(page, { width, height, storage: markStorage });
      for (const [name, selector] of [['Play', '.actions .play'], ['the star', '#star']]) {
        const { weakest, median, points } = await edgeContrast(page, selector);
        expect.soft(weakest, `${name}: weakest of ${points} points along the edge ${weakest.toFixed(2)}:1, median ${median.toFixed(2)}:1`).toBeGreaterThanOrEqual(3);
      }
    });
  }
}

// Pixels of a screenshot region (luminances) that stand out from a ground by 3:1 or more.
const standing = (lum, ground) => lum.filter((l) => ratio(l, ground) >= 3).length;

// An error line against the helper text beside it, in the settings and folder dialogs: a mark of
// the line's own, drawn outside its text in a system colour, tells it apart where every text has
// the same colour. Counted as the pixels of the line's box that stand 3:1 from the canvas outside
// its lines of text (each grown by 2 px): at least a 2 px rule's worth down the line's side for
// the error line, less than that for the helper text. Each dialog: its body, what shows the
// error, the two lines.
const errorLines = [
  ['settings', async (page) => { await page.fill('#nick', 'Вася'); }, '#nickError', '#prefs p'],
  ['folder', async (page) => { await page.fill('#folderInput', '..'); await page.click('#folderForm .play'); }, '#folderError', '#folderForm small'],
];

// The pixels of an element's box that stand out from the ground outside its lines of text, and
// what a 2 px rule down its side would take.
async function markOutsideText(page, selector, ground) {
  const { box, lines } = await page.locator(selector).evaluate((el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    const r = el.getBoundingClientRect();
    return { box: { x: r.x, y: r.y, width: r.width, height: r.height }, lines: [...range.getClientRects()].map((q) => [q.left - 2, q.top - 2, q.right + 2, q.bottom + 2]) };
  });
  const clip = { x: Math.floor(box.x), y: Math.floor(box.y), width: Math.ceil(box.x + box.width) - Math.floor(box.x), height: Math.ceil(box.y + box.height) - Math.floor(box.y) };
  const shot = await luminance(page, await page.screenshot({ clip, animations: 'disabled', caret: 'hide' }));
  const outside = shot.lum.filter((l, i) => {
    const [x, y] = [clip.x + (i % shot.width) + 0.5, clip.y + Math.floor(i / shot.width) + 0.5];
    return !lines.some(([left, top, right, bottom]) => x >= left && x <= right && y >= top && y <= bottom);
  });
  return { marked: standing(outside, ground), rule: Math.round(2 * box.height) };
}

// The ink of an icon against what lies right behind it: the pixels of its box (grown by 2 px)
// that change by 3:1 or more when it is hidden, and its path's length in px, a 1 px line's worth.
async function iconInk(page, selector) {
  await page.mouse.move(1, 1);
  const { box, length } = await page.locator(selector).evaluate((svg) => {
    svg.scrollIntoView({ block: 'center' });
    const r = svg.getBoundingClientRect();
    const scale = r.width / svg.viewBox.baseVal.width;
    return { box: { x: r.x, y: r.y, width: r.width, height: r.height }, length: [...svg.querySelectorAll('path')].reduce((n, p) => n + p.getTotalLength() * scale, 0) };
  });
  const clip = { x: Math.floor(box.x) - 2, y: Math.floor(box.y) - 2, width: Math.ceil(box.width) + 4, height: Math.ceil(box.height) + 4 };
  const shown = await luminance(page, await page.screenshot({ clip, animations: 'disabled' }));
  await page.locator(selector).evaluate((svg) => { svg.style.visibility = 'hidden'; });
  const hidden = await luminance(page, await page.screenshot({ clip, animations: 'disabled' }));
  await page.locator(selector).evaluate((svg) => { svg.style.visibility = ''; });
  return { ink: shown.lum.filter((l, i) => ratio(l, hidden.lum[i]) >= 3).length, length: Math.round(length) };
}

// The pixels of a text's box that change when the keyboard's focus goes to a control beside it.
async function coveredByFocus(page, text, control) {
  await page.mouse.move(1, 1);
  const box = await page.locator(text).evaluate((el) => {
    el.scrollIntoView({ block: 'center' });
    if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
    const range = document.createRange();
    range.selectNodeContents(el);
    const r = range.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  const clip = { x: Math.floor(box.x), y: Math.floor(box.y), width: Math.ceil(box.x + box.width) - Math.floor(box.x), height: Math.ceil(box.y + box.height) - Math.floor(box.y) };
  const before = await luminance(page, await page.screenshot({ clip, animations: 'disabled' }));
  await page.keyboard.press('Shift');
  await page.locator(control).focus();
  expect(await page.locator(control).evaluate((el) => el.matches(':focus-visible')), `${control} focused from the keyboard`).toBe(true);
  const after = await luminance(page, await page.screenshot({ clip, animations: 'disabled' }));
  return after.lum.filter((l, i) => ratio(l, before.lum[i]) >= 1.5).length;
}

for (const [scheme, canvasColour] of palettes) {
  const ground = canvasColour === 'rgb(255, 255, 255)' ? 1 : 0;

  for (const [dialog, refuse, error, helper] of errorLines) {
    test(`in a ${scheme} palette the ${dialog} dialog's error line carries a mark its helper text does not`, async ({ page }) => {
      await page.emulateMedia({ forcedColors: 'active', colorScheme: scheme });
      await openPage(page, { storage: markStorage });
      await openDialog(page, dialog);
      expect(await canvas(page)).toBe(canvasColour);
      await refuse(page);
      await expect(page.locator(error)).toBeVisible();
      await page.mouse.move(1, 1);
      const line = await markOutsideText(page, error, ground);
      const help = await markOutsideText(page, helper, ground);
      expect.soft(line.marked, `${error}: ${line.marked} pixels stand out beside its text, a rule down its side takes ${line.rule}`).toBeGreaterThanOrEqual(line.rule);
      expect.soft(help.marked, `${helper}: ${help.marked} pixels stand out beside its text`).toBeLessThan(help.rule);
    });
  }

  for (const [width, height] of markWindows) {
    test(`in a ${scheme} palette at ${width}×${height}, the arrow of the server list button stands 3:1 from what lies behind it`, async ({ page }) => {
      await page.emulateMedia({ forcedColors: 'active', colorScheme: scheme });
      await openPage(page, { width, height, storage: markStorage });
      const { ink, length } = await iconInk(page, '.serverPanel .push svg');
      expect(ink, `${ink} pixels of ink stand out by 3:1, its path is ${length} px long`).toBeGreaterThanOrEqual(length);
    });
  }

  // In a phone's card the star stands right beside the status text.
  for (const [width, height] of [...markWindows, [360, 640]]) {
    test(`in a ${scheme} palette at ${width}×${height}, the focus mark of the selected card's star keeps clear of its «✓ Выбран»`, async ({ page }) => {
      await page.emulateMedia({ forcedColors: 'active', colorScheme: scheme });
      await openPage(page, { width, height, storage: markStorage });
      await page.locator('#cards .pick').click();
      await expect(page.locator('#status')).toHaveText('✓ Выбран');
      expect.soft(await coveredByFocus(page, '#status', '#cards .fav'), 'in the dock').toBe(0);
      await openDialog(page, 'servers');
      await expect(page.locator('#content .pick span:last-child')).toHaveText('✓ Выбран');
      expect.soft(await coveredByFocus(page, '#content .pick span:last-child', '#content .fav'), 'in the server list').toBe(0);
    });
  }
}
