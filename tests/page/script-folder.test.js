// The game folder: header button states, the name taken from a typed path, the directory picker, forget.
const { test, expect, open, stored, TEXT } = require('./script-fixture');

async function header(page) {
  return page.evaluate(() => {
    const b = document.getElementById('folderButton');
    return { needsFolder: b.classList.contains('needsFolder'), badge: document.getElementById('folderBadge').textContent, title: b.title };
  });
}
const NONE = { needsFolder: true, badge: '!', title: TEXT.folderAsk };
const chosen = (name) => ({ needsFolder: false, badge: '✓', title: 'Выбрана папка «' + name + '»' });

// typed value -> saved name, or null when rejected
const NAMES = [
  ['Vexmoor', 'Vexmoor'],
  ['C:\\Games\\Vexmoor\\', 'Vexmoor'],
  ['"C:\\Games\\Vexmoor\\"', 'Vexmoor'],
  ['"C:\\Games\\Vexmoor"', 'Vexmoor'],
  ['C:/Games/Vexmoor', 'Vexmoor'],
  ['C:\\\\Games\\\\Vexmoor', 'Vexmoor'],
  ['C:\\Games/\\/Vexmoor//', 'Vexmoor'],
  ['\\\\server\\share\\Vexmoor', 'Vexmoor'],
  ['  " Vexmoor RP "  ', 'Vexmoor RP'],
  ['C:\\Games\\   Vexmoor  ', 'Vexmoor'],
  ['Мои игры\\Vexmoor Online', 'Vexmoor Online'],
  ['...', '...'],
  ['C:\\Games\\...', '...'],
  ['"', null],
  ['""Vexmoor""', null],
  ['C:\\', null],
  ['C:', null],
  ['.', null],
  ['..', null],
  ['C:\\Games\\.', null],
  ['C:\\Games\\..\\', null],
  ['C:\\Games\\   \\', null],
  // the whole value is trimmed first, so trailing spaces after the last separator leave the folder before it
  ['C:\\Games\\   ', 'Games'],
  ['   ', null],
  ['', null],
  ['\\/\\', null],
  ['////', null],
  ['a<b', null], ['a>b', null], ['a|b', null], ['a?b', null], ['a*b', null], ['a"b', null], ['Games\\a:b', null],
];

test.describe('saving a typed name', () => {
  for (const [value, name] of NAMES) {
    test(`${JSON.stringify(value)} ${name === null ? 'is rejected' : 'saves ' + JSON.stringify(name)}`, async ({ page }) => {
      await open(page);
      await page.locator('#folderButton').click();
      await page.locator('#folderInput').fill(value);
      await page.locator('#folderInput').press('Enter');
      if (name === null) {
        await expect(page.locator('#folderError')).toBeVisible();
        await expect(page.locator('#folderError')).toHaveText(TEXT.folderBad);
        await expect(page.locator('#folderInput')).toBeFocused();
        await expect(page.locator('#folderInput')).toHaveValue(value);
        expect(await page.locator('#modal').evaluate((d) => d.open)).toBe(true);
        expect((await stored(page)).obtFolderName).toBeUndefined();
        expect(await header(page)).toEqual(NONE);
      } else {
        expect(await page.locator('#modal').evaluate((d) => d.open)).toBe(false);
        expect((await stored(page)).obtFolderName).toBe(name);
        expect(await header(page)).toEqual(chosen(name));
        await expect(page.locator('#nickname')).toBeFocused();
      }
    });
  }
});

test('the form as it opens, in both forms, and the header after a save and a reload', async ({ page }) => {
  await open(page);
  expect(await header(page)).toEqual(NONE);
  await page.locator('#folderButton').click();
  await expect(page.locator('#titleBox')).toHaveText('Папка Vexmoor');
  await expect(page.locator('#folderForm > p')).toHaveText('Выберите корневую папку игры или введите её название вручную.');
  await expect(page.locator('#folderInput')).toHaveValue('');
  await expect(page.locator('#forgetFolder')).toBeHidden();
  await expect(page.locator('#folderError')).toBeHidden();
  expect(await page.locator('#folderInput').evaluate((i) => [i.type, i.autocomplete, i.placeholder, i.getAttribute('aria-describedby'), i.maxLength, i.labels[0].textContent])).toEqual(
    ['text', 'off', 'Например, Vexmoor', 'folderError', -1, 'Название папки или путь']);
  expect(await page.locator('#folderInput').evaluate((i) => i.getAttributeNames())).toEqual(['id', 'autocomplete', 'placeholder', 'aria-describedby']);
  expect(await page.$$eval('#folderForm button', (bs) => bs.map((b) => [b.id, b.type, b.textContent]))).toEqual([
    ['browseFolder', 'button', 'Выбрать папку на компьютере'], ['', 'submit', 'Сохранить'], ['forgetFolder', 'button', 'Сбросить выбор'],
  ]);
  await expect(page.locator('#folderForm small')).toHaveText('В демо сохраняется только название папки. Лаунчер не проверяет и не загружает файлы игры.');

  // The save button submits without reloading the page.
  await page.evaluate(() => { window.__sameDocument = true; });
  await page.locator('#folderInput').fill('D:\\Vexmoor');
  await page.getByRole('button', { name: 'Сохранить' }).click();
  expect(await page.evaluate(() => window.__sameDocument)).toBe(true);
  expect(await header(page)).toEqual(chosen('Vexmoor'));

  await page.reload();
  expect(await header(page)).toEqual(chosen('Vexmoor'));
  await page.locator('#folderButton').click();
  await expect(page.locator('#folderInput')).toHaveValue('Vexmoor');
  await expect(page.locator('#forgetFolder')).toBeVisible();
  await page.keyboard.press('Escape');

  await page.evaluate(() => folderDialog(true));
  await expect(page.locator('#titleBox')).toHaveText('Папка Vexmoor');
  await expect(page.locator('#folderForm > p')).toHaveText('Чтобы продолжить, укажите корневую папку Vexmoor.');
});

test('typing hides a showing error line and keeps its text; a name typed but not saved is lost', async ({ page }) => {
  await open(page, { storage: { obtFolderName: 'Old' } });
  await page.locator('#folderButton').click();
  await page.locator('#folderInput').fill('..');
  await page.locator('#folderInput').press('Enter');
  await expect(page.locator('#folderError')).toBeVisible();
  await page.locator('#folderInput').pressSequentially('x');
  await expect(page.locator('#folderError')).toBeHidden();
  await page.getByTitle('Закрыть').click();
  await page.locator('#folderButton').click();
  await expect(page.locator('#folderInput')).toHaveValue('Old');
  expect((await stored(page)).obtFolderName).toBe('Old');
});

test('forget stores an empty name, asks for a folder again and closes without moving the focus', async ({ page }) => {
  await open(page, { storage: { obtFolderName: 'Vexmoor' } });
  await page.locator('#folderButton').click();
  await page.locator('#forgetFolder').click();
  expect(await page.locator('#modal').evaluate((d) => d.open)).toBe(false);
  expect((await stored(page)).obtFolderName).toBe('');
  expect(await header(page)).toEqual(NONE);
  await expect(page.locator('#nickname')).not.toBeFocused();
  await page.locator('#folderButton').click();
  await expect(page.locator('#forgetFolder')).toBeHidden();
  await expect(page.locator('#folderInput')).toHaveValue('');
});

test.describe('the directory picker', () => {
  // Replaces the browser's picker; `outcome` is a folder name to return, an error name to throw, or 'absent'.
  async function picker(page, outcome) {
    await page.evaluate((outcome) => {
      window.__pickerCalls = [];
      if (outcome === 'absent') {
        window.showDirectoryPicker = undefined;
        return;
      }
      window.showDirectoryPicker = async (options) => {
        window.__pickerCalls.push(options);
        if (outcome.error) throw new DOMException('picker', outcome.error);
        return { kind: 'directory', name: outcome.name };
      };
    }, outcome);
  }

  // Opens the dialog with a typed value and a showing error line, then presses browse.
  async function browse(page, outcome) {
    await open(page);
    await page.locator('#folderButton').click();
    await page.locator('#folderInput').fill('?');
    await page.locator('#folderInput').press('Enter');
    await expect(page.locator('#folderError')).toBeVisible();
    await picker(page, outcome);
    await page.locator('#browseFolder').click();
  }

  test('a chosen folder fills the input and hides the error, storing nothing and keeping the focus', async ({ page }) => {
    await browse(page, { name: 'Vexmoor Game' });
    await expect(page.locator('#folderInput')).toHaveValue('Vexmoor Game');
    await expect(page.locator('#folderError')).toBeHidden();
    expect(await page.evaluate(() => window.__pickerCalls)).toEqual([{ mode: 'read' }]);
    await expect(page.locator('#browseFolder')).toBeFocused();
    expect((await stored(page)).obtFolderName).toBeUndefined();
    expect(await header(page)).toEqual(NONE);
    await page.getByRole('button', { name: 'Сохранить' }).click();
    expect(await header(page)).toEqual(chosen('Vexmoor Game'));
  });

  test('a dismissed picker changes nothing', async ({ page }) => {
    await browse(page, { error: 'AbortError' });
    expect(await page.evaluate(() => window.__pickerCalls.length)).toBe(1);
    await expect(page.locator('#folderInput')).toHaveValue('?');
    await expect(page.locator('#folderError')).toBeVisible();
    await expect(page.locator('#folderError')).toHaveText(TEXT.folderBad);
    await expect(page.locator('#browseFolder')).toBeFocused();
  });

  for (const error of ['SecurityError', 'NotAllowedError', 'TypeError']) {
    test(`a picker failing with ${error} says so in the error line`, async ({ page }) => {
      await browse(page, { error });
      await expect(page.locator('#folderError')).toHaveText(TEXT.pickerFailed);
      await expect(page.locator('#folderError')).toBeVisible();
      await expect(page.locator('#folderInput')).toBeFocused();
      await expect(page.locator('#folderInput')).toHaveValue('?');
    });
  }

  test('without a picker the page asks for the name by hand', async ({ page }) => {
    await browse(page, 'absent');
    await expect(page.locator('#folderError')).toHaveText(TEXT.noPicker);
    await expect(page.locator('#folderInput')).toBeFocused();
  });

  test('a picked name with markup goes into the input as text', async ({ page }) => {
    await browse(page, { name: '<img src=x onerror="window.__ran=1">' });
    await expect(page.locator('#folderInput')).toHaveValue('<img src=x onerror="window.__ran=1">');
    // Rejected by the rule (it holds < > " characters): nothing is stored or run.
    await page.getByRole('button', { name: 'Сохранить' }).click();
    await expect(page.locator('#folderError')).toHaveText(TEXT.folderBad);
    expect(await page.evaluate(() => window.__ran)).toBeUndefined();
  });
});
