// The music widget with the real inlined track: looks, toggling, rejected starts, volume and its storage.
const { test, expect, open, stored, TEXT } = require('./script-fixture');

const PAUSE_ICON = '<svg viewBox="0 0 24 24" fill="currentColor"><path d="M6 4h4v16H6zM14 4h4v16h-4z"></path></svg>';
const LISTEN_ICON = '<svg viewBox="0 0 24 24" fill="currentColor"><path d="M6 3L21 12L6 21Z"></path></svg>';

function widget(page) {
  return page.evaluate(() => {
    const l = document.getElementById('listen');
    const t = document.getElementById('track');
    return {
      active: document.getElementById('radio').classList.contains('active'),
      face: l.innerHTML, title: l.title, label: l.getAttribute('aria-label'), paused: t.paused,
    };
  });
}
const playingLook = { active: true, face: PAUSE_ICON, title: 'Пауза', label: 'Пауза', paused: false };
const restingLook = { active: false, face: LISTEN_ICON, title: 'Включить музыку', label: 'Включить музыку', paused: true };
const isOpen = (page) => page.locator('#modal').evaluate((d) => d.open);

// Keeps the promise of every run of toggleRadio that a press of the listen button starts. A run
// that ends in the notice shows it before its promise settles, so once all have settled the
// notice is there or it never comes.
function recordPresses(page) {
  return page.evaluate(() => {
    const toggle = window.toggleRadio;
    window.__presses = [];
    window.toggleRadio = () => {
      const run = toggle();
      window.__presses.push(run);
      return run;
    };
  });
}
// How many runs there were, once every one has settled.
function pressesSettled(page) {
  return page.evaluate(() => Promise.allSettled(window.__presses).then((runs) => runs.length));
}

test('the page carries the track and loads nothing of it before the first press', async ({ page }) => {
  await open(page);
  expect(await page.evaluate(() => {
    const t = document.getElementById('track');
    return [t.src.startsWith('data:audio/mpeg;base64,'), t.preload, t.loop, t.paused, t.readyState, t.networkState === t.NETWORK_IDLE];
  })).toEqual([true, 'none', true, true, 0, true]);
  expect(await widget(page)).toEqual(restingLook);
});

test('press to play, press to pause: looks, titles and the listen icon put back exactly as loaded', async ({ page }) => {
  await open(page);
  const loaded = (await widget(page)).face;
  expect(loaded).toBe(LISTEN_ICON);
  const listen = page.getByRole('button', { name: 'Включить музыку' });
  await listen.click();
  await expect.poll(() => page.evaluate(() => document.getElementById('track').currentTime)).toBeGreaterThan(0.05);
  expect(await widget(page)).toEqual(playingLook);
  await page.getByRole('button', { name: 'Пауза' }).click();
  // The pause event is a queued task: under load it may run after the click has returned.
  await expect.poll(() => widget(page)).toEqual({ ...restingLook, face: loaded });
  await listen.click();
  await expect.poll(async () => (await widget(page)).active).toBe(true);
  expect(await widget(page)).toEqual(playingLook);
  expect(await isOpen(page)).toBe(false);
});

test('the track starts over at its end and the widget stays playing', async ({ page }) => {
  await open(page);
  await page.locator('#listen').click();
  await expect.poll(() => page.evaluate(() => document.getElementById('track').readyState)).toBeGreaterThan(1);
  const duration = await page.evaluate(() => document.getElementById('track').duration);
  expect(duration).toBeGreaterThan(35);
  await page.evaluate(() => { window.__pauses = 0; document.getElementById('track').addEventListener('pause', () => window.__pauses++); });
  await page.evaluate((d) => { document.getElementById('track').currentTime = d - 0.3; }, duration);
  await expect.poll(() => page.evaluate(() => document.getElementById('track').currentTime)).toBeLessThan(5);
  expect(await widget(page)).toEqual(playingLook);
  expect(await page.evaluate(() => window.__pauses)).toBe(0);
});

test('a pause from outside the widget brings it to rest and the next press plays again', async ({ page }) => {
  await open(page);
  await page.locator('#listen').click();
  await expect.poll(async () => (await widget(page)).active).toBe(true);
  await page.evaluate(() => document.getElementById('track').pause());
  await expect.poll(async () => (await widget(page)).active).toBe(false);
  expect(await widget(page)).toEqual(restingLook);
  await page.locator('#listen').click();
  await expect.poll(async () => (await widget(page)).active).toBe(true);
  expect(await widget(page)).toEqual(playingLook);
});

test('a second press while the start is pending pauses it without a notice', async ({ page }) => {
  await open(page);
  await recordPresses(page);
  // Two clicks in one task: the first start cannot have settled before the second press.
  await page.evaluate(() => { const l = document.getElementById('listen'); l.click(); l.click(); });
  expect(await pressesSettled(page)).toBe(2);
  expect(await isOpen(page)).toBe(false);
  expect(await widget(page)).toEqual(restingLook);
  await page.locator('#listen').click();
  await expect.poll(async () => (await widget(page)).active).toBe(true);
});

// Ways the start fails; each shows the notice. The look then follows the element: at rest where
// it stayed paused, playing where it plays on (its play event comes after the rejection).
const REJECTIONS = [
  ['a track the browser cannot decode', () => { document.getElementById('track').src = 'data:audio/mpeg;base64,AAAAAAAAAAAAAAAA'; }, restingLook],
  ['playback refused', () => { HTMLMediaElement.prototype.play = () => Promise.reject(new DOMException('refused', 'NotAllowedError')); }, restingLook],
  ['an AbortError while the element plays on', () => {
    const real = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () { real.call(this); return Promise.reject(new DOMException('cut short', 'AbortError')); };
  }, playingLook],
];
for (const [name, setUp, look] of REJECTIONS) {
  test(`${name}: the music notice opens`, async ({ page }) => {
    await open(page);
    await page.evaluate(setUp);
    await page.locator('#listen').click();
    await expect(page.locator('#titleBox')).toHaveText('Miravo FM');
    expect(await page.locator('#content').innerHTML()).toBe('<p>' + TEXT.musicFailed + '</p>');
    expect(await isOpen(page)).toBe(true);
    await expect.poll(() => widget(page)).toEqual(look);
    await page.evaluate(() => document.getElementById('track').pause());
  });
}

test('an AbortError of a start that left the element paused rests without a notice', async ({ page }) => {
  await open(page);
  await page.evaluate(() => { HTMLMediaElement.prototype.play = () => Promise.reject(new DOMException('cut short', 'AbortError')); });
  await recordPresses(page);
  await page.locator('#listen').click();
  expect(await pressesSettled(page)).toBe(1);
  expect(await isOpen(page)).toBe(false);
  expect(await widget(page)).toEqual(restingLook);
});

test.describe('volume', () => {
  test('moving the range at rest changes and stores the volume and starts nothing', async ({ page }) => {
    await open(page);
    const range = page.getByRole('slider', { name: 'Громкость музыки' });
    await range.focus();
    const steps = [['ArrowRight', '36', 0.36], ['ArrowLeft', '35', 0.35], ['End', '100', 1], ['Home', '0', 0], ['PageUp', '10', 0.1]];
    for (const [key, value, audio] of steps) {
      await page.keyboard.press(key);
      expect(await page.evaluate(() => [document.getElementById('vol').value, document.getElementById('track').volume])).toEqual([value, audio]);
      expect((await stored(page)).miravoFMVolume).toBe(value);
    }
    expect(await widget(page)).toEqual(restingLook);
    await page.reload();
    expect(await page.evaluate(() => [document.getElementById('vol').value, document.getElementById('track').volume])).toEqual(['10', 0.1]);
  });

  test('a drag of the range while playing sets the volume of the playing track', async ({ page }) => {
    await open(page, { storage: { miravoFMVolume: '80' } });
    await page.locator('#listen').click();
    await expect.poll(async () => (await widget(page)).active).toBe(true);
    const box = await page.locator('#vol').boundingBox();
    await page.mouse.click(box.x + 1, box.y + box.height / 2);
    const [value, audio] = await page.evaluate(() => [document.getElementById('vol').value, document.getElementById('track').volume]);
    expect(Number(value)).toBeLessThan(10);
    expect(audio).toBeCloseTo(Number(value) / 100, 5);
    expect((await stored(page)).miravoFMVolume).toBe(value);
    expect((await widget(page)).paused).toBe(false);
  });
});
