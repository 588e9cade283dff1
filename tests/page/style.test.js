// The style sheet in a real browser: band edges, the base layout's sizes and the state looks.
const { test, expect } = require('@playwright/test');
const { openPage, openDialog } = require('./style-markup');
const { computed, normalised, expectStyle } = require('./style-probe');

// Window size, element, property, value as the sheet would declare it.
const bands = [
  // The heading: 14vh or 10vw, the 77px floor, the 150px cap and the short band's 76px.
  ['1280x800', '#city', 'font-size', '112px'],
  ['1280x761', '#city', 'font-size', '106.54px'],
  ['1280x760', '#city', 'font-size', '76px'],
  ['790x700', '#city', 'font-size', '79px'],
  ['791x700', '#city', 'font-size', '76px'],
  ['700x900', '#city', 'font-size', '77px'],
  ['360x740', '#city', 'font-size', '77px'],
  ['1700x1100', '#city', 'font-size', '150px'],
  // Header height: clamp(72px,10vh,96px).
  ['1280x720', 'header', 'height', '72px'],
  ['1280x800', 'header', 'height', '80px'],
  ['1280x960', 'header', 'height', '96px'],
  // The player's name leaves the header at 1150 px and below.
  ['1150x800', '#user', 'display', 'none'],
  ['1151x800', '#user', 'display', 'block'],
  ['1280x800', '#user', 'max-width', '192px'],
  // Header spacing: base, then up to 1150 px; nothing more changes until 910 px.
  ['1151x800', 'header', 'column-gap', '14px'],
  ['1151x800', 'nav', 'column-gap', '23.02px'],
  ['1151x800', 'nav', 'margin-left', '34.53px'],
  ['1000x800', 'header', 'column-gap', '9px'],
  ['1000x800', 'nav', 'column-gap', '15.5px'],
  ['1000x800', 'nav', 'margin-left', '15px'],
  ['911x800', '.brand', 'font-size', '26px'],
  ['911x800', '#folderButton', 'padding-left', '12px'],
  ['910x800', '.brand', 'font-size', '22px'],
  ['910x800', '.wordmark img', 'width', '39px'],
  ['910x800', '#folderButton', 'padding-left', '7px'],
  // Navigation text: 15px body size, 13px up to 910 px, then clamp(11px,3vw,15px) up to 790 px.
  ['911x800', 'nav button', 'font-size', '15px'],
  ['850x800', 'nav button', 'font-size', '13px'],
  ['850x800', '#folderButton', 'font-size', '13px'],
  ['791x800', 'nav button', 'font-size', '13px'],
  ['790x800', 'nav button', 'font-size', '15px'],
  ['600x800', 'nav button', 'font-size', '15px'],
  ['400x800', 'nav button', 'font-size', '12px'],
  ['400x800', '#folderButton', 'font-size', '12px'],
  ['366x800', 'nav button', 'font-size', '11px'],
  // The card tightens up to 850 px and shrinks up to 790 px.
  ['851x800', 'article', 'column-gap', '14px'],
  ['850x800', 'article', 'column-gap', '0px'],
  ['850x800', '.pick>span:nth-child(2)', 'font-size', '15px'],
  ['791x800', 'article', 'height', '94px'],
  ['790x800', 'article', 'height', '82px'],
  ['790x800', '#radio', 'height', '82px'],
  ['790x800', '#radio', 'padding-left', '12px'],
  ['790x800', '.cover', 'width', '49px'],
  ['790x800', '.dock', 'flex-direction', 'column'],
  ['790x800', 'nav', 'height', '50px'],
  ['790x800', '#folderButton', 'height', '35px'],
  ['790x800', '#folderButton', 'column-gap', '5px'],
  ['790x800', '.pick>span:first-child', 'font-size', '21px'],
  // Up to 680 px: hero, headings, small texts, dialog.
  ['681x800', 'section', 'padding-top', '26px'],
  ['680x800', 'section', 'padding-top', '34px'],
  ['680x800', '.serverPanel .line', 'column-gap', '4px'],
  ['680x800', '.pick>span:nth-child(2)', 'font-size', '17px'],
  ['680x800', 'footer', 'font-size', '9px'],
  ['681x800', '#titleBox', 'font-size', '34px'],
  ['681x800', 'dialog', 'padding-top', '30px'],
  ['680x800', '#titleBox', 'font-size', '28px'],
  ['680x800', 'dialog', 'padding-top', '20px'],
  ['680x800', 'dialog', 'padding-left', '20px'],
  // Up to 460 px the folder icon goes; padding and gap stay.
  ['461x800', '#folderButton svg', 'display', 'block'],
  ['460x800', '#folderButton svg', 'display', 'none'],
  ['400x800', '#folderButton', 'padding-left', '7px'],
  ['400x800', 'nav', 'column-gap', '6.2px'],
  // Short band: at most 760 px tall and at least 791 px wide.
  ['1280x700', 'section', 'padding-top', '18px'],
  ['1280x700', '.entry', 'margin-top', '17px'],
  ['1280x700', '.actions .play', 'height', '56px'],
  ['1280x700', '#star', 'height', '56px'],
  ['1280x700', '#star', 'width', '66px'],
  ['1280x700', 'article', 'height', '83px'],
  ['1280x700', '#radio', 'height', '83px'],
  ['1280x700', 'footer', 'padding-top', '13px'],
  ['790x700', '.actions .play', 'height', '66px'],
  ['790x700', 'section', 'padding-top', '26px'],
  ['1280x761', '.actions .play', 'height', '66px'],
  // Aspect bands: the scene's crop and the overlay.
  ['1280x800', '#carScene', 'object-position', '88% 55%'],
  ['1599x800', '#carScene', 'object-position', '88% 55%'],
  ['1600x800', '#carScene', 'object-position', '75% 71%'],
  ['1000x800', '#carScene', 'object-position', '73% center'],
  ['800x800', '#carScene', 'object-position', '73% center'],
  ['360x740', '#carScene', 'object-position', '73% center'],
  ['1001x800', '#carScene', 'object-position', '88% 55%'],
  // Base widths: the entry and the Play row are 331px, the Play button 331 - 10 - 66.
  ['1280x800', '.entry', 'width', '331px'],
  ['1280x800', '.actions', 'width', '331px'],
  ['1280x800', '.actions .play', 'width', '255px'],
  // Narrower than 331px they shrink with the hero (90% of 360 px), the Play button taking the rest.
  ['360x740', '.entry', 'width', '324px'],
  ['360x740', '.actions .play', 'width', '248px'],
];

const baseOverlay = 'linear-gradient(90deg,rgba(9,7,23,.94),rgba(17,9,29,.57) 24%,transparent 55%),linear-gradient(#0c0819c9,transparent 23%,transparent 70%,#090716e8 100%)';
const tallOverlay = 'linear-gradient(90deg,#090716db,transparent 88%),linear-gradient(#090716ac,transparent 55%,#090716ed)';
const overlays = [['1280x800', baseOverlay], ['1600x800', baseOverlay], ['1000x800', tallOverlay], ['800x800', tallOverlay], ['360x740', tallOverlay]];

function size(text) {
  const [width, height] = text.split('x').map(Number);
  return { width, height };
}

const bySize = new Map();
for (const row of bands) bySize.set(row[0], [...(bySize.get(row[0]) || []), row.slice(1)]);
for (const [s, o] of overlays) bySize.set(s, [...(bySize.get(s) || []), ['body', 'background-image', o, '::after']]);

test.describe('bands', () => {
  for (const [viewport, rows] of bySize) {
    test(`at ${viewport}`, async ({ page }) => {
      await openPage(page, size(viewport));
      for (const [selector, prop, value, pseudo] of rows) {
        const want = await normalised(page, prop, value);
        expect(await computed(page, selector, prop, pseudo), `${selector}${pseudo || ''} ${prop} at ${viewport}`).toBe(want);
      }
    });
  }
});

async function rect(page, selector) {
  return page.locator(selector).first().evaluate((el) => el.getBoundingClientRect().toJSON());
}

test.describe('layout', () => {
  test('the header has two rows at 790 px, the navigation alone on the second, and one row at 791 px', async ({ page }) => {
    await openPage(page, { width: 790, height: 800 });
    const header = await rect(page, 'header');
    const nav = await rect(page, 'nav');
    const full = await rect(page, 'header > .square:last-child');
    const wordmark = await rect(page, '.wordmark');
    expect(nav.top).toBeGreaterThanOrEqual(full.bottom);
    expect(nav.height).toBe(50);
    expect(nav.left).toBeCloseTo(header.left + 790 * 0.015, 1);
    expect(nav.right).toBeCloseTo(header.right, 1);
    expect(full.top).toBeLessThan(nav.top);
    expect(wordmark.top).toBeLessThan(nav.top);

    await page.setViewportSize({ width: 791, height: 800 });
    const nav1 = await rect(page, 'nav');
    const full1 = await rect(page, 'header > .square:last-child');
    const header1 = await rect(page, 'header');
    expect(nav1.top).toBeCloseTo(header1.top, 1);
    expect(nav1.bottom).toBeGreaterThan(full1.top);
    expect(header1.height).toBe(80);
  });

  test('between 911 and 1150 px wide the page looks the same at every width', async ({ page }) => {
    const looks = [];
    for (const width of [911, 1000, 1150]) {
      await openPage(page, { width, height: 800 });
      // The heading's size follows 10vw here by its own formula, not by a band.
      looks.push(await page.evaluate(() => [...document.querySelectorAll('main *:not(#city)')].map((el) => {
        const s = getComputedStyle(el);
        return [el.tagName, s.display, s.fontSize, s.padding, s.flexDirection, s.flexWrap, s.gridTemplateColumns, s.columnGap.endsWith('px') && el.tagName !== 'NAV' ? s.columnGap : ''].join();
      }).join('|')));
    }
    expect(looks[1]).toBe(looks[0]);
    expect(looks[2]).toBe(looks[0]);
  });

  test('the current-tab bar lies under the first navigation button over the header line', async ({ page }) => {
    await openPage(page);
    const bar = await page.locator('nav button').first().evaluate((el) => {
      const s = getComputedStyle(el, '::after');
      return { bottom: s.bottom, height: s.height, width: s.width, own: el.getBoundingClientRect().width, shadow: s.boxShadow };
    });
    expect(bar).toMatchObject({ bottom: '-1px', height: '3px' });
    expect(parseFloat(bar.width)).toBeCloseTo(bar.own, 2);
    expect(bar.shadow).toBe(await normalised(page, 'box-shadow', '0 0 15px #ff589d'));
    expect(await page.locator('nav button:not(:first-child)').evaluateAll((els) => els.map((el) => getComputedStyle(el, '::after').content)))
      .toEqual(['none', 'none', 'none']);
  });

  test('a long player name ends in an ellipsis at 15vw', async ({ page }) => {
    await openPage(page);
    await page.fill('#nickname', 'Alexander_Longname_2024');
    await expect(page.locator('#user')).toHaveText('Alexander_Longname_2024');
    const name = await page.locator('#user').evaluate((el) => ({ width: el.getBoundingClientRect().width, full: el.scrollWidth, overflow: getComputedStyle(el).textOverflow }));
    expect(name.width).toBeCloseTo(192, 1);
    expect(name.full).toBeGreaterThan(192);
    expect(name.overflow).toBe('ellipsis');
  });

  test('a click on the card away from its favourite button lands on the pick button', async ({ page }) => {
    await openPage(page);
    const card = await rect(page, '#cards article');
    const fav = await rect(page, '#cards .fav');
    const hit = (x, y) => page.evaluate(([x, y]) => {
      const el = document.elementFromPoint(x, y);
      return el.closest('.fav') ? 'fav' : el.closest('.pick') ? 'pick' : el.tagName;
    }, [x, y]);
    expect(await hit(card.left + 10, card.top + 10)).toBe('pick');
    expect(await hit(card.right - 10, card.top + 8)).toBe('pick');
    expect(await hit(card.left + card.width / 2, card.bottom - 8)).toBe('pick');
    expect(await hit(fav.left + fav.width / 2, fav.top + fav.height / 2)).toBe('fav');
    // A real press and release on the card's edge, outside the pick button's own box, selects.
    await page.mouse.click(card.left + 10, card.top + 10);
    await expect(page.locator('#cards article')).toHaveClass('selected');
  });

  test('the folder dialog keeps a hidden forget button out of the layout', async ({ page }) => {
    await openPage(page);
    await openDialog(page, 'folder');
    expect(await computed(page, '#forgetFolder', 'display')).toBe('none');
    const last = await page.evaluate(() => [...document.querySelectorAll('#folderForm > *')]
      .filter((el) => getComputedStyle(el).display !== 'none').pop().textContent);
    expect(last).toBe('Сохранить');

    await openPage(page, { storage: { obtFolderName: 'Vexmoor' } });
    await openDialog(page, 'folder');
    expect(await computed(page, '#forgetFolder', 'display')).toBe('flex');
    const save = await rect(page, '#folderForm .play');
    const forget = await rect(page, '#forgetFolder');
    expect(forget.top - save.bottom).toBeCloseTo(18, 0);
    expect(forget.left + forget.width / 2).toBeCloseTo(save.left + save.width / 2, 0);
  });

  test('in the server list dialog the card copy shrinks with the window like the dock card', async ({ page }) => {
    for (const [width, gap, height] of [[851, '14px', '94px'], [850, '0px', '94px'], [790, '0px', '82px']]) {
      await openPage(page, { width, height: 800 });
      await openDialog(page, 'servers');
      for (const selector of ['#cards article', '#content article']) {
        expect(await computed(page, selector, 'column-gap'), `${selector} gap at ${width}`).toBe(gap);
        expect(await computed(page, selector, 'height'), `${selector} height at ${width}`).toBe(height);
      }
      expect(await computed(page, '#content article', 'margin-top')).toBe('12px');
    }
  });
});

test.describe('states', () => {
  test('the star beside Play is mint whether on or not, and filled only with on', async ({ page }) => {
    await openPage(page);
    const mint = await normalised(page, 'color', '#56f9ca');
    await expect(page.locator('#star')).not.toHaveClass(/\bon\b/);
    expect(await computed(page, '#star svg', 'color')).toBe(mint);
    expect(await computed(page, '#star svg', 'fill')).toBe('none');

    await page.evaluate(() => window.favorite());
    await expect(page.locator('#star')).toHaveClass(/\bon\b/);
    await expectStyle(page, '#star', 'color', '#ffcb6d');
    expect(await computed(page, '#star svg', 'color')).toBe(mint);
    expect(await computed(page, '#star svg', 'fill')).toBe(mint);
    // The card's own star is gold and filled while on, and pink under the pointer.
    await expectStyle(page, '#cards .fav', 'color', '#ffcb6d');
    expect(await computed(page, '#cards .fav svg', 'fill')).toBe(await normalised(page, 'color', '#ffcb6d'));
    await page.hover('#cards .fav');
    await expectStyle(page, '#cards .fav', 'color', '#ff589d');
  });

  test('a selected card keeps its pink border under the pointer; an unselected one turns white', async ({ page }) => {
    await openPage(page);
    await page.hover('#cards article');
    await expectStyle(page, '#cards article', 'border-top-color', '#fff');
    await page.evaluate(() => window.selectServer());
    await expect(page.locator('#cards article')).toHaveClass('selected');
    await page.mouse.move(0, 0);
    await page.hover('#cards article');
    expect(await page.locator('#cards article').evaluate((el) => el.matches(':hover'))).toBe(true);
    await expectStyle(page, '#cards article', 'border-top-color', '#ff589d');
    await expectStyle(page, '#cards article', 'background-image', 'linear-gradient(110deg,#672447b3,#291934d9)');
  });

  test('the focused nickname field shows the invalid outline while invalid, else the focus outline', async ({ page }) => {
    await openPage(page);
    await page.fill('#nickname', 'Alex_01');
    await page.focus('#nickname');
    await expectStyle(page, '#nickname', 'outline', '2px solid #ff83b7');
    await page.fill('#nickname', 'Вася');
    await expect(page.locator('#nickname')).toHaveAttribute('aria-invalid', 'true');
    await page.focus('#nickname');
    await expectStyle(page, '#nickname', 'outline', '2px solid #ff667e');
    await page.locator('#nickname').blur();
    await expectStyle(page, '#nickname', 'outline', '2px solid #ff667e');
  });

  test('the settings input shows the invalid outline when marked invalid', async ({ page }) => {
    await openPage(page);
    await page.fill('#nickname', 'Вася');
    await openDialog(page, 'settings');
    await expect(page.locator('#nick')).toHaveAttribute('aria-invalid', 'true');
    await expectStyle(page, '#nick', 'outline', '2px solid #ff667e');
    expect(await computed(page, '#nickError', 'color')).toBe(await normalised(page, 'color', '#ffafbb'));
  });

  test('hover: the first navigation button stays white, the others turn pink, the folder button only brightens', async ({ page }) => {
    await openPage(page);
    const nav = page.locator('nav button');
    await nav.nth(0).hover();
    await page.waitForTimeout(300);
    await expectStyle(page, 'nav button:first-child', 'color', '#fff');
    await nav.nth(1).hover();
    await expectStyle(page, 'nav button:nth-child(2)', 'color', '#ff589d');
    await page.hover('#folderButton');
    await expectStyle(page, '#folderButton', 'filter', 'brightness(1.25)');
    await expectStyle(page, '#folderButton', 'color', '#ffabb2');
    await page.hover('#listen');
    await expectStyle(page, '#listen', 'background-color', '#ff8db8');
    await expectStyle(page, '#listen', 'color', '#170e26');
    await page.hover('.serverPanel .push');
    await expectStyle(page, '.serverPanel .push', 'color', '#fff');
    await page.hover('#star');
    await expectStyle(page, '#star', 'background-color', '#5226439c');
    await expectStyle(page, '#star svg', 'color', '#56f9ca');
    await page.hover('.actions .play');
    await expectStyle(page, '.actions .play', 'color', '#200e21');
    await expectStyle(page, '.actions .play', 'translate', '0 -2px');
  });

  // Dialog (if any), stored folder, hovered element, then the looks under the pointer.
  const hovers = [
    [null, {}, 'header .push', [['#user', 'color', '#ff589d'], ['.avatar', 'color', '#231327']]],
    [null, {}, 'header .square', [['header .square', 'background-color', '#5226439c'], ['header .square', 'border-top-color', '#ff82b4'], ['header .square', 'color', '#ff589d']]],
    [null, {}, '#cards .pick', [['#cards .pick>span:nth-child(2)', 'color', '#ff589d'], ['#cards article small', 'color', '#d4cbdd'], ['#status', 'color', '#56f9ca'], ['#cards article', 'border-top-color', '#fff']]],
    ['settings', {}, 'dialog .square', [['dialog .square', 'color', '#fff'], ['dialog .square', 'background-color', '#5226439c'], ['dialog .square', 'border-top-color', '#ff82b4']]],
    ['settings', {}, 'dialog .play', [['dialog .play', 'color', '#200e21'], ['dialog .play', 'filter', 'brightness(1.13)'], ['dialog .play', 'translate', '0 -2px']]],
    ['folder', { obtFolderName: 'Vexmoor' }, '#forgetFolder', [['#forgetFolder', 'color', '#ffadb6']]],
    ['folder', {}, '#browseFolder', [['#browseFolder', 'color', '#ff589d']]],
  ];
  test('hover exceptions: profile, square, pick and the dialog buttons', async ({ page }) => {
    for (const [dialog, storage, target, looks] of hovers) {
      await openPage(page, { storage });
      if (dialog) await openDialog(page, dialog);
      await page.hover(target);
      for (const [selector, prop, value] of looks) await expectStyle(page, selector, prop, value);
    }
    // The dialog's main button has no shine of its own.
    expect(await computed(page, 'dialog .play', 'content', '::after')).toBe('none');
  });

  test('the folder button is red while a folder is needed and mint once one is chosen', async ({ page }) => {
    const looks = {
      needsFolder: { color: '#ffabb2', 'background-color': '#661724a6', 'border-top-color': '#ff536a', 'box-shadow': '0 0 18px #ff334833', badge: ['#ff5266', '#fff'] },
      chosen: { color: '#75efce', 'background-color': '#0b352fb0', 'border-top-color': '#56f9ca66', 'box-shadow': 'none', badge: ['#56f9ca', '#101424'] },
    };
    for (const [state, look] of Object.entries(looks)) {
      await openPage(page, { storage: state === 'chosen' ? { obtFolderName: 'Vexmoor' } : {} });
      await expect(page.locator('#folderButton')).toHaveClass(state === 'chosen' ? '' : 'needsFolder');
      const { badge, ...button } = look;
      for (const [prop, value] of Object.entries(button)) await expectStyle(page, '#folderButton', prop, value);
      await expectStyle(page, '#folderBadge', 'background-color', badge[0]);
      await expectStyle(page, '#folderBadge', 'color', badge[1]);
      expect(await computed(page, '#folderBadge', 'width')).toBe('17px');
      expect(await computed(page, '#folderBadge', 'height')).toBe('17px');
    }
  });

  test('pressed buttons shrink and keyboard focus draws the pink outline', async ({ page }) => {
    await openPage(page);
    await page.hover('header .square:last-child');
    await page.mouse.down();
    await expectStyle(page, 'header .square:last-child', 'transform', 'scale(.97)');
    await page.mouse.up();
    await page.focus('#listen');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    await expectStyle(page, '#listen', 'outline', '2px solid #ff88b7');
    expect(await computed(page, '#listen', 'outline-offset')).toBe('3px');
  });
});
