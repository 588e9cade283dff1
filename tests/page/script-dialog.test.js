// The one modal dialog: show, closing rules, the server list copy of the card, home, news and settings.
const { test, expect, open, stored, dialogSettled } = require('./script-fixture');

const isOpen = (page) => page.locator('#modal').evaluate((d) => d.open);

// The page loaded, and the news dialog opened from the nav and come to rest.
async function openNews(page) {
  await open(page);
  await page.getByRole('button', { name: 'Новости' }).click();
  await dialogSettled(page);
}

test('show opens a closed dialog and replaces title and body of an open one in place', async ({ page }) => {
  await open(page);
  expect(await isOpen(page)).toBe(false);
  await page.evaluate(() => show('Первый', '<p id="one">один</p>'));
  expect(await isOpen(page)).toBe(true);
  await expect(page.locator('#titleBox')).toHaveText('Первый');
  await page.evaluate(() => { window.__same = document.getElementById('modal'); });
  await page.evaluate(() => show('<b>Второй</b>', '<p id="two">два</p>'));
  expect(await isOpen(page)).toBe(true);
  // The title is text, never markup.
  expect(await page.locator('#titleBox').evaluate((h) => [h.textContent, h.children.length])).toEqual(['<b>Второй</b>', 0]);
  await expect(page.locator('#one')).toHaveCount(0);
  await expect(page.locator('#content #two')).toHaveText('два');
  expect(await page.evaluate(() => document.querySelectorAll('dialog').length)).toBe(1);

  // Closing hides only: title and body stay until the next show.
  await page.getByTitle('Закрыть').click();
  expect(await isOpen(page)).toBe(false);
  await expect(page.locator('#titleBox')).toHaveText('<b>Второй</b>');
  await expect(page.locator('#content #two')).toHaveCount(1);
});

test.describe('closing', () => {
  test('a click on the backdrop closes; clicks on padding, title, body and close-button surroundings do not', async ({ page }) => {
    await openNews(page);
    const box = await page.locator('#modal').boundingBox();
    // padding: just inside the border, top-left and bottom-right
    await page.mouse.click(box.x + 6, box.y + 6);
    await page.mouse.click(box.x + box.width - 6, box.y + box.height - 6);
    await page.locator('#titleBox').click();
    await page.locator('#content h3').click();
    await page.locator('#content p.tag').click();
    expect(await isOpen(page)).toBe(true);
    await page.mouse.click(box.x - 20, box.y + box.height / 2);
    expect(await isOpen(page)).toBe(false);
  });

  // The pointer's offset from the padding box's top-left corner; exactly 0 or the size is inside.
  // Press, release and click all come at that point, as one click of a mouse.
  const points = [
    ['left edge', (w, h) => [0, 5], true], ['just left', (w, h) => [-1, 5], false],
    ['right edge', (w, h) => [w, 5], true], ['just right', (w, h) => [w + 1, 5], false],
    ['top edge', (w, h) => [5, 0], true], ['just above', (w, h) => [5, -1], false],
    ['bottom edge', (w, h) => [5, h], true], ['just below', (w, h) => [5, h + 1], false],
    ['corner', (w, h) => [w, h], true],
  ];
  for (const [name, at, staysOpen] of points) {
    test(`a click at the ${name} of the padding box ${staysOpen ? 'leaves it open' : 'closes it'}`, async ({ page }) => {
      await openNews(page);
      const offsets = await page.evaluate(`(${at.toString()})(modal.clientWidth, modal.clientHeight)`);
      const seen = await page.evaluate(([ox, oy]) => {
        const r = modal.getBoundingClientRect();
        let offset;
        modal.addEventListener('click', (e) => { offset = [e.offsetX, e.offsetY]; }, { capture: true, once: true });
        const at = { bubbles: true, clientX: r.left + modal.clientLeft + ox, clientY: r.top + modal.clientTop + oy };
        modal.dispatchEvent(new PointerEvent('pointerdown', at));
        modal.dispatchEvent(new MouseEvent('mousedown', at));
        modal.dispatchEvent(new PointerEvent('pointerup', at));
        modal.dispatchEvent(new MouseEvent('mouseup', at));
        modal.dispatchEvent(new MouseEvent('click', { ...at, detail: 1 }));
        return offset;
      }, offsets);
      expect(seen).toEqual(offsets);
      expect(await isOpen(page)).toBe(staysOpen);
    });
  }

  // Every way into a dialog that a pointer has, with the stored state it needs and the title
  // it opens under. The second press of a double-click falls where the opener was, which the
  // centred dialog leaves uncovered: on the backdrop.
  const doubleClicked = [
    ['Play without a folder', {}, (page) => page.getByRole('button', { name: 'Играть' }), 'Папка Vexmoor'],
    ['Play with a folder and a nickname', { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' }, (page) => page.getByRole('button', { name: 'Играть' }), 'Доступ закрыт'],
    ['"Серверы"', {}, (page) => page.getByRole('button', { name: 'Серверы', exact: true }), 'Серверы'],
    ['"Новости"', {}, (page) => page.getByRole('button', { name: 'Новости' }), 'Новости'],
    ['the folder button', {}, (page) => page.locator('#folderButton'), 'Папка Vexmoor'],
    ['the profile button', {}, (page) => page.getByTitle('Профиль'), 'Настройки'],
    ['the gear', {}, (page) => page.getByTitle('Настройки'), 'Настройки'],
    ['"Список серверов"', {}, (page) => page.getByRole('button', { name: 'Список серверов' }), 'Серверы'],
  ];
  for (const [name, storage, opener, title] of doubleClicked) {
    test(`a double-click on ${name} leaves "${title}" open; a single click on the backdrop then closes it`, async ({ page }) => {
      await open(page, { storage });
      const at = await opener(page).boundingBox();
      await opener(page).dblclick();
      expect(await isOpen(page)).toBe(true);
      await expect(page.locator('#titleBox')).toHaveText(title);
      await dialogSettled(page);
      // The second press did land on the backdrop, outside the dialog's box.
      const box = await page.locator('#modal').boundingBox();
      const [x, y] = [at.x + at.width / 2, at.y + at.height / 2];
      expect(x < box.x || x > box.x + box.width || y < box.y || y > box.y + box.height).toBe(true);
      await page.mouse.click(box.x - 20, box.y + box.height / 2);
      expect(await isOpen(page)).toBe(false);
    });
  }

  // A press inside the dialog that is dragged out and let go on the backdrop makes a click on
  // the dialog at a point outside its box; only a press that went down outside may close it.
  const drags = [
    ['the folder input', (page) => page.locator('#folderButton').click(), '#folderInput'],
    ['the settings input', (page) => page.getByTitle('Настройки').click(), '#nick'],
  ];
  for (const [name, openIt, input] of drags) {
    test(`a press in ${name} released on the backdrop keeps the dialog and the typed text`, async ({ page }) => {
      await open(page);
      await openIt(page);
      await dialogSettled(page);
      await page.locator(input).click();
      await page.keyboard.press('ControlOrMeta+A');
      await page.keyboard.type('Vexmoor_01');
      const from = await page.locator(input).boundingBox();
      const box = await page.locator('#modal').boundingBox();
      await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 2, box.y - 30, { steps: 5 });
      await page.mouse.move(box.x - 40, box.y + box.height + 20, { steps: 5 });
      await page.mouse.up();
      expect(await isOpen(page)).toBe(true);
      await expect(page.locator(input)).toHaveValue('Vexmoor_01');
    });
  }

  test('a press on the padding released on the backdrop keeps it open; a press and release on the backdrop closes', async ({ page }) => {
    await openNews(page);
    const box = await page.locator('#modal').boundingBox();
    await page.mouse.move(box.x + 6, box.y + 6);
    await page.mouse.down();
    await page.mouse.move(box.x - 30, box.y + 40, { steps: 4 });
    await page.mouse.up();
    expect(await isOpen(page)).toBe(true);
    // Down on the backdrop on one side, up on the other: still one click outside.
    await page.mouse.move(box.x - 30, box.y + 40);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width + 30, box.y + box.height - 10, { steps: 4 });
    await page.mouse.up();
    expect(await isOpen(page)).toBe(false);
  });

  // A device may report a press as a pointer event only (a pen or a touch whose compatibility
  // mouse events are cancelled) or as a mouse event only. Here a real mouse press reaches the
  // dialog as one kind alone: the other is stopped at the window before it gets there.
  const pressKinds = [
    ['a pointer event alone', 'mousedown'],
    ['a mouse event alone', 'pointerdown'],
  ];
  for (const [kind, stopped] of pressKinds) {
    test(`a press reported as ${kind}: one dragged out of the dialog keeps it, one on the backdrop closes it`, async ({ page }) => {
      await page.addInitScript((type) => {
        window.__stopped = 0;
        addEventListener(type, (e) => { window.__stopped++; e.stopImmediatePropagation(); }, true);
      }, stopped);
      await openNews(page);
      const box = await page.locator('#modal').boundingBox();
      await page.mouse.move(box.x + 6, box.y + 6);
      await page.mouse.down();
      await page.mouse.move(box.x - 30, box.y + 40, { steps: 4 });
      await page.mouse.up();
      expect(await isOpen(page)).toBe(true);
      await page.mouse.click(box.x - 30, box.y + 40);
      expect(await isOpen(page)).toBe(false);
      // Every press of the test (the opener's too) was reported without the stopped kind.
      expect(await page.evaluate(() => window.__stopped)).toBe(3);
    });
  }

  test('a click outside the box on a child of the dialog does not close it', async ({ page }) => {
    await open(page);
    await page.getByRole('button', { name: 'Новости' }).click();
    await page.evaluate(() => {
      const p = document.querySelector('#content p');
      p.dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: 1, clientY: 1 }));
    });
    expect(await isOpen(page)).toBe(true);
  });

  const openers = [
    ['news', (page) => page.getByRole('button', { name: 'Новости' }).click()],
    ['settings', (page) => page.getByTitle('Настройки').click()],
    ['folder dialog from Play', (page) => page.getByRole('button', { name: 'Играть' }).click()],
    ['server list', (page) => page.getByRole('button', { name: 'Серверы', exact: true }).click()],
  ];
  for (const [name, openIt] of openers) {
    test(`Escape and the backdrop close the ${name}`, async ({ page }) => {
      await open(page);
      await openIt(page);
      expect(await isOpen(page)).toBe(true);
      await page.keyboard.press('Escape');
      expect(await isOpen(page)).toBe(false);
      await openIt(page);
      await page.mouse.click(5, 5);
      expect(await isOpen(page)).toBe(false);
    });
  }
});

test.describe('server list', () => {
  test('its copy of the card has no status id, follows favourite toggles and selects', async ({ page }) => {
    await open(page, { storage: { obtCount: '27' } });
    await page.getByRole('button', { name: 'Серверы', exact: true }).click();
    await expect(page.locator('#titleBox')).toHaveText('Серверы');
    const copy = page.locator('#content article');
    await expect(copy).toHaveCount(1);
    await expect(copy.locator('.count')).toHaveText('27');
    expect(await page.locator('[id="status"]').count()).toBe(1);
    expect(await page.locator('#status').evaluate((s) => !!s.closest('#cards'))).toBe(true);
    const span = copy.locator('.pick > span').nth(2);
    await expect(span).toHaveText('Выбрать');
    expect(await span.getAttribute('style')).toBe('color:var(--mint);font-size:13px');

    await copy.locator('.fav').click();
    expect(await page.$$eval('.fav', (bs) => bs.map((b) => [b.classList.contains('on'), b.title]))).toEqual([
      [true, 'Убрать из избранного'], [true, 'Убрать из избранного'],
    ]);
    expect(await page.locator('#star').evaluate((s) => [s.classList.contains('on'), s.title])).toEqual([true, 'Убрать из избранного']);
    expect((await stored(page)).obtFav).toBe('1');
    await page.locator('#content article .fav').click();
    expect(await page.$$eval('.fav.on', (bs) => bs.length)).toBe(0);
    expect((await stored(page)).obtFav).toBe('0');
    expect(await isOpen(page)).toBe(true);

    await page.locator('#content article .pick').click();
    expect(await isOpen(page)).toBe(false);
    await expect(page.locator('#status')).toHaveText('✓ Выбран');
    await expect(page.locator('#cards article')).toHaveClass('selected');
    await expect(page.locator('#cards .pick')).toHaveAttribute('aria-pressed', 'true');
    await expect(page.locator('#nickname')).toBeFocused();
  });

  test('render while the dialog is closed leaves its body alone, even under the title "Серверы"', async ({ page }) => {
    await open(page);
    await page.getByRole('button', { name: 'Список серверов' }).click();
    await page.keyboard.press('Escape');
    const before = await page.locator('#content').innerHTML();
    await page.locator('#star').click();
    expect(await page.locator('#content').innerHTML()).toBe(before);
    await expect(page.locator('#cards .fav')).toHaveClass('fav on');
  });

  test('the dock card selects too and a second selection changes only the focus', async ({ page }) => {
    await open(page);
    await page.locator('#cards .pick').click();
    await expect(page.locator('#status')).toHaveText('✓ Выбран');
    await expect(page.locator('#nickname')).toBeFocused();
    await page.locator('#star').focus();
    await page.locator('#cards .pick').click();
    await expect(page.locator('#status')).toHaveText('✓ Выбран');
    await expect(page.locator('#nickname')).toBeFocused();
  });
});

// Tab until the element is focused, as a keyboard player gets there.
async function tabTo(page, selector) {
  for (let i = 0; i < 30; i++) {
    if (await page.locator(selector).evaluate((el) => el === document.activeElement)) return;
    await page.keyboard.press('Tab');
  }
  throw new Error(`Tab never reached ${selector}`);
}

// The favourite button of either copy of the card, pressed with the keyboard: the redraw that
// follows replaces the button, and the focus goes to the new one of the same copy.
const favouriteCopies = [
  ['the dock card', async () => {}, '#cards .fav', false],
  ['the server list copy', (page) => page.getByRole('button', { name: 'Серверы', exact: true }).click(), '#content .fav', true],
];
for (const [name, openIt, selector, dialogOpen] of favouriteCopies) {
  test(`Enter then Space on the favourite button of ${name} flip and store it and keep the focus there`, async ({ page }) => {
    await open(page);
    await openIt(page);
    await tabTo(page, selector);
    for (const [key, on] of [['Enter', true], ['Space', false]]) {
      await page.keyboard.press(key);
      await expect(page.locator('#star')).toHaveClass(on ? 'square on' : 'square');
      await expect(page.locator(selector)).toHaveClass(on ? 'fav on' : 'fav');
      expect((await stored(page)).obtFav).toBe(on ? '1' : '0');
      await expect(page.locator(selector)).toBeFocused();
    }
    expect(await isOpen(page)).toBe(dialogOpen);
  });
}

test('home closes nothing open, scrolls to the top and changes nothing else', async ({ page }) => {
  await open(page);
  await page.setViewportSize({ width: 800, height: 300 });
  await page.evaluate(() => { document.body.style.minHeight = '3000px'; scrollTo(0, 900); });
  expect(await page.evaluate(() => scrollY)).toBeGreaterThan(0);
  const before = await page.locator('main').innerHTML();
  await page.evaluate(() => home());
  expect(await page.evaluate(() => [scrollX, scrollY])).toEqual([0, 0]);
  expect(await page.locator('main').innerHTML()).toBe(before);
  await page.evaluate(() => { news(); home(); });
  expect(await isOpen(page)).toBe(false);
});

test('news shows its four blocks and no controls of its own', async ({ page }) => {
  await open(page);
  await page.getByRole('button', { name: 'Новости' }).click();
  await expect(page.locator('#titleBox')).toHaveText('Новости');
  expect(await page.locator('#content').evaluate((c) => [...c.children].map((e) => [e.tagName, e.className, e.textContent]))).toEqual([
    ['P', 'tag', 'Обновление 1.6'],
    ['H3', '', 'Открытое бета-тестирование'],
    ['P', '', 'В списке серверов доступен ОБТ. Укажите папку Vexmoor, выберите сервер, введите ник и нажмите «Играть».'],
    ['P', '', 'Это демоверсия лаунчера.'],
  ]);
  await expect(page.locator('#content button, #content input')).toHaveCount(0);
});

test('settings: the form, a rejected save that stores nothing, an empty save', async ({ page }) => {
  await open(page, { storage: { obtNick: 'Alex_01' } });
  await page.getByTitle('Профиль').click();
  await expect(page.locator('#titleBox')).toHaveText('Настройки');
  const nick = page.locator('#nick');
  expect(await nick.evaluate((n) => [n.type, n.maxLength, n.placeholder, n.autocomplete, n.getAttribute('aria-describedby'), n.closest('label').firstChild.textContent])).toEqual(
    ['text', 24, 'Например, Alex_01', 'off', 'nickError', 'Ник игрока']);
  // A text input by default: the markup names no type, only these attributes in this order.
  expect(await nick.evaluate((n) => n.getAttributeNames())).toEqual(['id', 'aria-describedby', 'maxlength', 'placeholder', 'autocomplete']);
  await expect(page.locator('#content p')).toHaveText('Ник сохраняется только на этом устройстве.');
  await expect(page.locator('#nickError')).toHaveAttribute('role', 'alert');

  await nick.fill('Алекс');
  await page.getByRole('button', { name: 'Сохранить' }).click();
  await expect(nick).toBeFocused();
  expect(await isOpen(page)).toBe(true);
  expect((await stored(page)).obtNick).toBe('Alex_01');

  await nick.fill('');
  await page.getByRole('button', { name: 'Сохранить' }).click();
  expect(await isOpen(page)).toBe(false);
  await expect(page.locator('#user')).toHaveText('Гость');
  await expect(page.locator('#avatar')).toHaveText('Г');
  expect((await stored(page)).obtNick).toBe('');
});

// The rest of a multi-click whose first click closed the dialog on the backdrop: the second press
// lands on whatever the closed dialog uncovered. What lies there, the stored state it needs, and
// what a click on it would change.
const underBackdrop = [
  ['the favourite star', {}, '#star', (page) => page.evaluate(() => [star.className, localStorage.getItem('obtFav')])],
  ['the listen button', {}, '#listen', (page) => page.evaluate(() => [byId('radio').className, byId('track').paused])],
  ['Play', { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' }, '.actions .play', (page) => page.evaluate(() => [byId('status').textContent, byId('cards').innerHTML])],
  ['the volume range', {}, '#vol', (page) => page.evaluate(() => [byId('vol').value, byId('track').volume])],
];

test.describe('a multi-click that closes on the backdrop', () => {
  for (const [name, storage, selector, state] of underBackdrop) {
    test(`a double-click on the backdrop over ${name} only closes the dialog`, async ({ page }) => {
      // Registered before the page's script, so it sees every click the browser delivers.
      await page.addInitScript(() => {
        window.__clicks = [];
        addEventListener('click', (e) => window.__clicks.push(e.detail), true);
      });
      await open(page, { storage });
      const before = await state(page);
      const opener = page.getByRole('button', { name: 'Новости' });
      await opener.click();
      await dialogSettled(page);
      const target = await page.locator(selector).boundingBox();
      const box = await page.locator('#modal').boundingBox();
      const [x, y] = [target.x + target.width / 4, target.y + target.height / 2];
      expect(x < box.x || x > box.x + box.width || y < box.y || y > box.y + box.height, 'the point lies on the backdrop').toBe(true);
      await page.evaluate(() => { window.__clicks.length = 0; });
      await page.mouse.dblclick(x, y);
      // Both clicks of the double-click were delivered; the second one reached the page.
      expect(await page.evaluate(() => window.__clicks)).toEqual([1, 2]);
      expect(await isOpen(page)).toBe(false);
      expect(await state(page)).toEqual(before);
      // The focus went back to the opener and the second press did not take it.
      await expect(opener).toBeFocused();
    });
  }

  test('an ordinary click right after the double-click toggles the star at once', async ({ page }) => {
    await open(page);
    await page.getByRole('button', { name: 'Новости' }).click();
    await dialogSettled(page);
    const at = await page.locator('#star').boundingBox();
    const [x, y] = [at.x + at.width / 2, at.y + at.height / 2];
    await page.mouse.dblclick(x, y);
    expect(await isOpen(page)).toBe(false);
    await expect(page.locator('#star')).toHaveClass('square');
    await page.mouse.click(x, y);
    await expect(page.locator('#star')).toHaveClass('square on');
    expect((await stored(page)).obtFav).toBe('1');
    // A triple-click on the backdrop swallows both of its later clicks as well.
    await page.getByRole('button', { name: 'Новости' }).click();
    await dialogSettled(page);
    await page.mouse.click(x, y, { clickCount: 3 });
    expect(await isOpen(page)).toBe(false);
    await expect(page.locator('#star')).toHaveClass('square on');
  });
});

// A key held down sends one keydown and then repeats (event.repeat true) to whatever has the
// focus: after the first one opened a dialog, that is the dialog's close button.
const heldEnter = [
  ['the nickname field', { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' }, (page) => page.locator('#nickname'), 'Доступ закрыт'],
  ['the nickname field with no folder', { obtNick: 'Alex_01' }, (page) => page.locator('#nickname'), 'Папка Vexmoor'],
  ['the nav button "Новости"', {}, (page) => page.getByRole('button', { name: 'Новости' }), 'Новости'],
  ['the gear', {}, (page) => page.getByTitle('Настройки'), 'Настройки'],
  ['Play', { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' }, (page) => page.getByRole('button', { name: 'Играть' }), 'Доступ закрыт'],
];

test.describe('held keys', () => {
  for (const [name, storage, opener, title] of heldEnter) {
    test(`Enter held on ${name} opens "${title}" once and it stays open`, async ({ page }) => {
      // Registered before the page's script, so it sees every keydown the browser delivers.
      await page.addInitScript(() => {
        window.__keys = [];
        addEventListener('keydown', (e) => window.__keys.push(e.repeat), true);
      });
      await open(page, { storage });
      await page.evaluate(() => {
        window.__opened = 0;
        new MutationObserver(() => { if (modal.open) window.__opened++; }).observe(modal, { attributes: true, attributeFilter: ['open'] });
      });
      await opener(page).focus();
      for (let i = 0; i < 6; i++) await page.keyboard.down('Enter');
      await page.keyboard.up('Enter');
      expect(await page.evaluate(() => window.__keys)).toEqual([false, true, true, true, true, true]);
      expect(await isOpen(page)).toBe(true);
      await expect(page.locator('#titleBox')).toHaveText(title);
      expect(await page.evaluate(() => window.__opened)).toBe(1);
      await expect(page.getByTitle('Закрыть')).toBeFocused();
      // A fresh press of Enter on the close button still closes it.
      await page.keyboard.press('Enter');
      expect(await isOpen(page)).toBe(false);
    });
  }

  test('repeats of Enter alone in the nickname field start nothing; Space held on the close button closes once on release', async ({ page }) => {
    await open(page, { storage: { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' } });
    // Repeats that arrive without their first keydown, as after a dialog closed under a held key.
    await page.locator('#nickname').evaluate((f) => {
      for (let i = 0; i < 3; i++) f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', repeat: true, bubbles: true, cancelable: true }));
    });
    expect(await isOpen(page)).toBe(false);
    await expect(page.locator('#status')).toHaveText('Выбрать');

    await page.getByRole('button', { name: 'Новости' }).click();
    await page.getByTitle('Закрыть').focus();
    for (let i = 0; i < 4; i++) await page.keyboard.down(' ');
    expect(await isOpen(page)).toBe(true);
    await page.keyboard.up(' ');
    expect(await isOpen(page)).toBe(false);
  });
});

// A notice that arrives late replaces the body of whatever dialog is open. Which form is open
// with the focus in its input, and how the late notice comes.
const lateForms = [
  ['the settings form', (page) => page.getByTitle('Настройки').click(), '#nick'],
  ['the folder form', (page) => page.locator('#folderButton').click(), '#folderInput'],
];
const lateNotices = [
  ['the music start rejected after 800 ms', 'Miravo FM', async (page) => {
    await page.evaluate(() => {
      HTMLMediaElement.prototype.play = () => new Promise((_, reject) => setTimeout(() => reject(new DOMException('no track', 'NotSupportedError')), 800));
    });
    await page.locator('#listen').click();
  }],
  ['the fullscreen request refused after 800 ms', 'Полный экран', async (page) => {
    await page.evaluate(() => {
      Element.prototype.requestFullscreen = () => new Promise((_, reject) => setTimeout(() => reject(new TypeError('refused')), 800));
    });
    await page.getByTitle('Во весь экран').click();
  }],
];

test.describe('a late notice', () => {
  for (const [form, openForm, input] of lateForms) {
    for (const [late, title, start] of lateNotices) {
      test(`${late} while ${form} has the focus in its input moves the focus to the close button`, async ({ page }) => {
        await open(page, { clock: true });
        await start(page);
        await openForm(page);
        await page.locator(input).click();
        await page.keyboard.type('Vex');
        await page.clock.runFor(800);
        await expect(page.locator('#titleBox')).toHaveText(title);
        await expect(page.locator(input)).toHaveCount(0);
        await expect(page.getByTitle('Закрыть')).toBeFocused();
        expect(await isOpen(page)).toBe(true);
      });
    }
  }

  test('a late notice leaves the focus where it is when it was not in the replaced body', async ({ page }) => {
    await open(page, { clock: true });
    await lateNotices[0][2](page);
    await page.getByRole('button', { name: 'Новости' }).click();
    await page.getByTitle('Закрыть').focus();
    await page.clock.runFor(800);
    await expect(page.locator('#titleBox')).toHaveText('Miravo FM');
    await expect(page.getByTitle('Закрыть')).toBeFocused();
  });
});

// A press on the backdrop, then the dialog closes under it and opens again before the release.
const outlived = [
  ['"Новости" reopened with Enter', {}, (page) => page.getByRole('button', { name: 'Новости' }).click(), 'Новости'],
  ['the access notice reopened with Enter in the field', { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' }, async (page) => {
    await page.locator('#nickname').focus();
    await page.keyboard.press('Enter');
  }, 'Доступ закрыт'],
];

test.describe('a press that outlives its dialog', () => {
  for (const [name, storage, openIt, title] of outlived) {
    test(`released over ${name} leaves the new dialog open`, async ({ page }) => {
      await open(page, { storage });
      await openIt(page);
      await dialogSettled(page);
      const box = await page.locator('#modal').boundingBox();
      await page.mouse.move(box.x - 30, box.y + box.height / 2);
      await page.mouse.down();
      await page.keyboard.press('Escape');
      expect(await isOpen(page)).toBe(false);
      // Escape gave the focus back to the opener; Enter there opens the dialog again.
      await page.keyboard.press('Enter');
      expect(await isOpen(page)).toBe(true);
      await expect(page.locator('#titleBox')).toHaveText(title);
      await dialogSettled(page);
      await page.mouse.up();
      expect(await isOpen(page)).toBe(true);
      // A whole click on the backdrop still closes it.
      await page.mouse.click(box.x - 30, box.y + box.height / 2);
      expect(await isOpen(page)).toBe(false);
    });
  }
});
