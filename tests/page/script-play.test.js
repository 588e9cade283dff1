// Play: folder first, then the server, then a required nickname, ending in the access notice; Enter in the field; fullscreen.
const { test, expect, open, stored, TEXT } = require('./script-fixture');

const isOpen = (page) => page.locator('#modal').evaluate((d) => d.open);

// Presses, then waits until the dialog has finished appearing, and says whether it is open then.
// Its rise into place outlasts the rest of the key press or click that opened it, and a close
// under that press would cut the rise short and leave it shut.
async function pressAndSettle(page, press) {
  await press(page);
  return page.locator('#modal').evaluate(async (d) => {
    await Promise.allSettled(d.getAnimations().map((a) => a.finished));
    return d.open;
  });
}

// How Play is started: the button, or a real Enter key press in the nickname field.
const TRIGGERS = [
  ['the Play button', (page) => page.getByRole('button', { name: 'Играть' }).click()],
  ['Enter in the field', async (page) => { await page.locator('#nickname').focus(); await page.keyboard.press('Enter'); }],
];

for (const [how, press] of TRIGGERS) {
  test.describe(`Play through ${how}`, () => {
    test('without a folder opens the required folder dialog and touches neither server nor nickname', async ({ page }) => {
      await open(page, { storage: { obtNick: 'Alex_01' } });
      await page.locator('#nickname').fill('Иван');
      // The dialog must still be open after the whole key press, not just after its key-down.
      expect(await pressAndSettle(page, press)).toBe(true);
      await expect(page.locator('#titleBox')).toHaveText('Папка Vexmoor');
      await expect(page.locator('#folderForm > p')).toHaveText('Чтобы продолжить, укажите корневую папку Vexmoor.');
      await expect(page.locator('#status')).toHaveText('Выбрать');
      await expect(page.locator('#cards .pick')).toHaveAttribute('aria-pressed', 'false');
      // Typing Cyrillic already showed the message; Play did not run profile or the required check.
      await expect(page.locator('#error')).toHaveText(TEXT.nickLatin);
      expect((await stored(page)).obtNick).toBe('Alex_01');

      // After saving a folder the focus is back in the field and the next Play goes on.
      await page.locator('#folderInput').fill('Vexmoor');
      await page.locator('#folderInput').press('Enter');
      await expect(page.locator('#nickname')).toBeFocused();
      await page.locator('#nickname').fill('Alex_01');
      expect(await pressAndSettle(page, press)).toBe(true);
      await expect(page.locator('#titleBox')).toHaveText('Доступ закрыт');
      expect(await isOpen(page)).toBe(true);
    });

    test('with an empty nickname selects the server, asks for a nickname and focuses the field', async ({ page }) => {
      await open(page, { storage: { obtFolderName: 'Vexmoor' } });
      await page.locator('#nickname').fill('   ');
      await press(page);
      await expect(page.locator('#status')).toHaveText('✓ Выбран');
      await expect(page.locator('#cards article')).toHaveClass('selected');
      await expect(page.locator('#error')).toHaveText(TEXT.nickRequired);
      await expect(page.locator('#error')).toBeVisible();
      await expect(page.locator('#nickname')).toHaveAttribute('aria-invalid', 'true');
      await expect(page.locator('#nickname')).toBeFocused();
      expect(await isOpen(page)).toBe(false);
      expect((await stored(page)).obtNick).toBe('');
    });

    test('with a Cyrillic nickname keeps the header at the last acceptable one', async ({ page }) => {
      await open(page, { storage: { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' } });
      await page.locator('#nickname').fill('Алекс');
      await press(page);
      await expect(page.locator('#status')).toHaveText('✓ Выбран');
      await expect(page.locator('#error')).toHaveText(TEXT.nickLatin);
      await expect(page.locator('#user')).toHaveText('Alex_01');
      await expect(page.locator('#nickname')).toBeFocused();
      expect(await isOpen(page)).toBe(false);
    });

    test('with a valid nickname ends in the access notice, again and again', async ({ page }) => {
      await open(page, { storage: { obtFolderName: 'Vexmoor' } });
      await page.locator('#nickname').fill('  Alex_01 ');
      for (let round = 0; round < 2; round++) {
        expect(await pressAndSettle(page, press)).toBe(true);
        await expect(page.locator('#titleBox')).toHaveText('Доступ закрыт');
        await expect(page.locator('#content .notice h3')).toHaveText('Вы не участвуете в ОБТ');
        await expect(page.locator('#content .notice p')).toHaveText('Для вашего ника нет доступа к серверу.');
        await expect(page.locator('#error')).toBeHidden();
        await expect(page.locator('#user')).toHaveText('Alex_01');
        expect((await stored(page)).obtNick).toBe('Alex_01');
        if (round === 0) await page.getByRole('button', { name: 'Понятно' }).click();
        else await page.mouse.click(5, 5);
        expect(await isOpen(page)).toBe(false);
      }
      await expect(page.locator('#status')).toHaveText('✓ Выбран');
    });
  });
}

test('the access notice is the lock badge, heading, text and one button', async ({ page }) => {
  await open(page, { storage: { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' } });
  await page.getByRole('button', { name: 'Играть' }).click();
  expect(await page.locator('#content').evaluate((c) => {
    const n = c.firstElementChild;
    const svg = n.querySelector('.lock > svg');
    return {
      parts: [...n.children].map((e) => e.tagName + (e.className ? '.' + e.className : '')),
      svg: ['viewBox', 'fill', 'stroke', 'stroke-width', 'stroke-linecap'].map((a) => svg.getAttribute(a)),
      shapes: [...svg.children].map((s) => s.outerHTML.replace(/ xmlns="[^"]*"/, '')),
      children: c.children.length,
    };
  })).toEqual({
    parts: ['DIV.lock', 'H3', 'P', 'BUTTON.play'],
    svg: ['0 0 24 24', 'none', 'currentColor', '1.8', 'round'],
    shapes: ['<rect x="4" y="10" width="16" height="12" rx="3"></rect>', '<path d="M7 10V7a5 5 0 0 1 10 0v3M12 15v3"></path>', '<circle cx="12" cy="15" r="1"></circle>'],
    children: 1,
  });
});

test.describe('fullscreen', () => {
  test('the button enters and leaves fullscreen and keeps its icon and title', async ({ page }) => {
    await open(page);
    const button = page.getByTitle('Во весь экран');
    const face = await button.innerHTML();
    await button.click();
    await expect.poll(() => page.evaluate(() => document.fullscreenElement === document.documentElement)).toBe(true);
    expect([await button.innerHTML(), await button.getAttribute('title')]).toEqual([face, 'Во весь экран']);
    await button.click();
    await expect.poll(() => page.evaluate(() => document.fullscreenElement)).toBe(null);
    expect([await button.innerHTML(), await button.getAttribute('title')]).toEqual([face, 'Во весь экран']);
    expect(await isOpen(page)).toBe(false);
  });

  // How the browser refuses, set up in the page before the button is pressed.
  const refusals = [
    ['entry rejected', async (page) => {
      await page.evaluate(() => { Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('refused')); });
    }],
    ['entry throwing', async (page) => {
      await page.evaluate(() => { Element.prototype.requestFullscreen = () => { throw new TypeError('refused'); }; });
    }],
    ['entry not offered', async (page) => {
      await page.evaluate(() => { Element.prototype.requestFullscreen = undefined; });
    }],
    ['exit rejected', async (page) => {
      await page.getByTitle('Во весь экран').click();
      await expect.poll(() => page.evaluate(() => !!document.fullscreenElement)).toBe(true);
      await page.evaluate(() => { Document.prototype.exitFullscreen = () => Promise.reject(new TypeError('refused')); });
    }],
  ];
  for (const [name, refuse] of refusals) {
    test(`${name}: the F11 notice`, async ({ page }) => {
      await open(page);
      await refuse(page);
      await page.getByTitle('Во весь экран').click();
      await expect(page.locator('#titleBox')).toHaveText('Полный экран');
      expect(await page.locator('#content').innerHTML()).toBe('<p>' + TEXT.fullscreenHint + '</p>');
      expect(await isOpen(page)).toBe(true);
    });
  }

  test('a late refusal replaces an open dialog in place', async ({ page }) => {
    await open(page);
    await page.evaluate(() => {
      Element.prototype.requestFullscreen = () => new Promise((_, reject) => { window.__refuse = () => reject(new TypeError('refused')); });
    });
    await page.getByTitle('Во весь экран').click();
    await page.getByRole('button', { name: 'Новости' }).click();
    await page.evaluate(() => window.__refuse());
    await expect(page.locator('#titleBox')).toHaveText('Полный экран');
    expect(await isOpen(page)).toBe(true);
    await expect(page.locator('#content .tag')).toHaveCount(0);
  });
});
