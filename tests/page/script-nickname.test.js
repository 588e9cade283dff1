// The nickname rule through the hero field, the settings dialog and Play; the header and storage that follow it.
const { test, expect, open, stored, TEXT } = require('./script-fixture');

// value typed; shown: the header name when acceptable as optional (null when rejected);
// optional / required: the message while typing / on Play ('' for none).
const CASES = [
  { value: 'Alex_01', shown: 'Alex_01', avatar: 'A', optional: '', required: '' },
  { value: 'x', shown: 'x', avatar: 'X', optional: '', required: '' },
  { value: '', shown: 'Гость', avatar: 'Г', optional: '', required: TEXT.nickRequired },
  { value: '   ', shown: 'Гость', avatar: 'Г', optional: '', required: TEXT.nickRequired },
  { value: '2024', shown: null, optional: TEXT.nickLatin, required: TEXT.nickLatin },
  { value: '_', shown: null, optional: TEXT.nickLatin, required: TEXT.nickLatin },
  { value: 'Алекс', shown: null, optional: TEXT.nickLatin, required: TEXT.nickLatin },
  { value: 'Alex 01', shown: null, optional: TEXT.nickLatin, required: TEXT.nickLatin },
  { value: 'Alex-01', shown: null, optional: TEXT.nickLatin, required: TEXT.nickLatin },
  { value: 'Alex.01', shown: null, optional: TEXT.nickLatin, required: TEXT.nickLatin },
  { value: '  bob_7  ', shown: 'bob_7', avatar: 'B', optional: '', required: '' },
];

// The message line and the input's marking agree with the expected message.
async function expectMessage(page, input, line, message) {
  if (message) {
    await expect(page.locator(line)).toBeVisible();
    await expect(page.locator(line)).toHaveText(message);
    await expect(page.locator(input)).toHaveAttribute('aria-invalid', 'true');
  } else {
    await expect(page.locator(line)).toBeHidden();
    expect(await page.locator(line).textContent()).toBe('');
    expect(await page.locator(input).getAttribute('aria-invalid')).toBeNull();
  }
}

const START = 'Start_1';

for (const c of CASES) {
  const name = JSON.stringify(c.value);

  test(`hero field ${name}`, async ({ page }) => {
    await open(page, { storage: { obtNick: START } });
    await page.locator('#nickname').fill(c.value);
    await expectMessage(page, '#nickname', '#error', c.optional);
    await expect(page.locator('#nickname')).toHaveValue(c.value);
    const header = c.shown === null ? [START, 'S'] : [c.shown, c.avatar];
    expect([await page.locator('#user').textContent(), await page.locator('#avatar').textContent()]).toEqual(header);
    const nick = c.shown === null ? START : c.value.trim();
    expect((await stored(page)).obtNick).toBe(nick);
  });

  test(`settings dialog ${name}`, async ({ page }) => {
    await open(page, { storage: { obtNick: START } });
    await page.getByTitle('Профиль').click();
    await expect(page.locator('#titleBox')).toHaveText('Настройки');
    await expect(page.locator('#nick')).toHaveValue(START);
    await page.locator('#nick').fill(c.value);
    await expectMessage(page, '#nick', '#nickError', c.optional);
    await page.getByRole('button', { name: 'Сохранить' }).click();
    if (c.shown === null) {
      await expect(page.locator('#modal')).toHaveAttribute('open', '');
      await expect(page.locator('#nick')).toBeFocused();
      await expect(page.locator('#nickname')).toHaveValue(START);
      expect((await stored(page)).obtNick).toBe(START);
      await expect(page.locator('#user')).toHaveText(START);
    } else {
      await expect(page.locator('#modal')).not.toHaveAttribute('open', '');
      await expect(page.locator('#nickname')).toHaveValue(c.value.trim());
      await expect(page.locator('#user')).toHaveText(c.shown);
      await expect(page.locator('#avatar')).toHaveText(c.avatar);
      expect((await stored(page)).obtNick).toBe(c.value.trim());
    }
  });

  test(`Play ${name}`, async ({ page }) => {
    await open(page, { storage: { obtNick: START, obtFolderName: 'Vexmoor' } });
    await page.locator('#nickname').fill(c.value);
    await page.getByRole('button', { name: 'Играть' }).click();
    await expect(page.locator('#status')).toHaveText('✓ Выбран');
    await expectMessage(page, '#nickname', '#error', c.required);
    if (c.required) {
      await expect(page.locator('#nickname')).toBeFocused();
      await expect(page.locator('#modal')).not.toHaveAttribute('open', '');
    } else {
      await expect(page.locator('#titleBox')).toHaveText('Доступ закрыт');
    }
  });
}

test('settings shows a broken nickname message at once and keeps surrounding spaces in its copy', async ({ page }) => {
  await open(page, { storage: { obtNick: START } });
  await page.locator('#nickname').fill('Иван');
  await page.getByRole('button', { name: 'Настройки' }).click();
  await expect(page.locator('#nick')).toHaveValue('Иван');
  await expectMessage(page, '#nick', '#nickError', TEXT.nickLatin);
  await page.locator('#modal').evaluate((d) => d.close());

  await page.locator('#nickname').fill('  Alex_01 ');
  await page.getByTitle('Профиль').click();
  await expect(page.locator('#nick')).toHaveValue('  Alex_01 ');
  await expectMessage(page, '#nick', '#nickError', '');
});

test('Enter in the settings input saves like the button, and the page is not reloaded', async ({ page }) => {
  await open(page);
  await page.evaluate(() => { window.__sameDocument = true; });
  await page.getByTitle('Профиль').click();
  await page.locator('#nick').fill(' Neo ');
  await page.locator('#nick').press('Enter');
  await expect(page.locator('#modal')).not.toHaveAttribute('open', '');
  await expect(page.locator('#user')).toHaveText('Neo');
  await expect(page.locator('#avatar')).toHaveText('N');
  await expect(page.locator('#nickname')).toHaveValue('Neo');
  expect(await page.evaluate(() => [window.__sameDocument, location.search])).toEqual([true, '']);
});

test('Enter during text composition does not start Play', async ({ page }) => {
  await open(page, { storage: { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' } });
  await page.locator('#nickname').evaluate((f) => {
    f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true }));
  });
  await expect(page.locator('#modal')).not.toHaveAttribute('open', '');
  await expect(page.locator('#status')).toHaveText('Выбрать');
  // Other keys do nothing either.
  await page.locator('#nickname').press('Tab');
  await expect(page.locator('#modal')).not.toHaveAttribute('open', '');
});
