// Puts the built page into the states the style tests read: loaded at a window size with fixed
// stored state, and each dialog body opened through the page's own click handlers.
const { open } = require('./script-fixture');

// Loads the built page at a window size, with local storage seeded before the first load
// (a fixed online count and, when asked, a stored folder), and waits for the display font.
// A later openPage on the same page starts afresh.
async function openPage(page, { width = 1280, height = 800, storage = {} } = {}) {
  await open(page, { viewport: { width, height }, storage: { obtCount: '31', ...storage } });
  await page.evaluate(() => document.fonts.ready);
}

// Each dialog body: its title, and how it is opened, by the function that the markup's click
// attribute calls. The two notices show only when the browser fails, so it is made to fail.
const dialogs = {
  servers: ['Серверы', (page) => page.evaluate(() => servers())],
  settings: ['Настройки', (page) => page.evaluate(() => settings())],
  news: ['Новости', (page) => page.evaluate(() => news())],
  folder: ['Папка Vexmoor', (page) => page.evaluate(() => folderDialog())],
  // Play ends in the access notice once a folder is stored and the nickname is acceptable;
  // without a stored folder one is saved first through the folder dialog.
  access: ['Доступ закрыт', async (page) => {
    if (await page.locator('#folderButton.needsFolder').count()) {
      await page.evaluate(() => folderDialog());
      await page.fill('#folderInput', 'Vexmoor');
      await page.click('#folderForm .play');
      await page.waitForFunction(() => !document.getElementById('modal').open);
    }
    if (!await page.inputValue('#nickname')) await page.fill('#nickname', 'Alex_01');
    await page.evaluate(() => play());
  }],
  notice: ['Полный экран', (page) => page.evaluate(() => {
    Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('refused'));
    return fullscreen();
  })],
  music: ['Miravo FM', (page) => page.evaluate(() => {
    HTMLMediaElement.prototype.play = () => Promise.reject(new DOMException('no audio', 'NotSupportedError'));
    return toggleRadio();
  })],
};

// Opens one dialog body and, unless told not to, waits until it has finished appearing.
async function openDialog(page, kind, { settle = true } = {}) {
  const [title, open] = dialogs[kind];
  await open(page);
  await page.waitForFunction((title) => document.getElementById('modal').open
    && document.getElementById('titleBox').textContent === title, title);
  // The appearing animation moves the dialog for .23s; measure it where it comes to rest.
  if (settle) await page.evaluate(() => Promise.all(document.getElementById('modal').getAnimations().map((a) => a.finished)));
}

module.exports = { openPage, openDialog };
