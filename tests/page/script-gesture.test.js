// One gesture, one effect: the rest of a multi-click, of a double-tap or of a held key never acts
// again, neither on the control it started on nor on whatever its first activation uncovered.
// Real input through the browser: mouse and pen presses carrying their click count, touches with
// their own time stamps (Chromium counts the taps itself), keys held with a desktop's repeat timing.
const { test, expect, open, stored } = require('./script-fixture');

const SIZES = [{ width: 1280, height: 800 }, { width: 390, height: 844 }, { width: 360, height: 640 }];
const READY = { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' };

// A gesture's later presses drift a little from the first, as a hand does: within the browser's
// own distance for counting them as one multi-click or multi-tap.
const MOUSE_DRIFT = 2;
const TOUCH_DRIFT = 8;

// Input through the DevTools protocol, so that a pen is a pen and a touch a touch.
function input(page, cdp) {
  const mouse = (pointerType) => async ({ x, y }, count) => {
    for (let n = 1; n <= count; n++) {
      const at = { x: x + (n - 1) * MOUSE_DRIFT, y, pointerType };
      await cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', ...at });
      await cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at, button: 'left', buttons: 1, clickCount: n });
      await cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at, button: 'left', buttons: 0, clickCount: n });
    }
  };
  return {
    mouse: mouse('mouse'),
    pen: mouse('pen'),
    // Taps 30 ms long, 80 ms apart, the first at `start` (in seconds); returns when the last one
    // ended. The time stamps are the touches' own, so a loaded machine cannot stretch a
    // double-tap into two taps.
    async taps({ x, y }, count, start = Date.now() / 1000) {
      let t = start;
      for (let n = 0; n < count; n++) {
        if (n) t += 0.08;
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: x + n * TOUCH_DRIFT, y }], timestamp: t });
        t += 0.03;
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [], timestamp: t });
      }
      return t;
    },
    // The first repeat after 500 ms, then one every 33 ms, as a desktop repeats a held key.
    async hold(key, repeats = 5) {
      await page.keyboard.down(key);
      await page.waitForTimeout(500);
      for (let n = 0; n < repeats; n++) {
        await page.keyboard.down(key);
        await page.waitForTimeout(33);
      }
      await page.keyboard.up(key);
    },
  };
}

// Each gesture, given the input, the point it starts on and the element that has the focus for a key.
const GESTURES = {
  'mouse double-click': (io, at) => io.mouse(at, 2),
  'mouse triple-click': (io, at) => io.mouse(at, 3),
  'touch double-tap': (io, at) => io.taps(at, 2),
  'pen double-tap': (io, at) => io.pen(at, 2),
  'Enter held': (io) => io.hold('Enter'),
  'Space held': (io) => io.hold('Space'),
};
const POINTER = ['mouse double-click', 'mouse triple-click', 'touch double-tap', 'pen double-tap'];
const KINDS = { 'mouse double-click': 'mouse', 'mouse triple-click': 'mouse', 'touch double-tap': 'touch', 'pen double-tap': 'pen', 'Enter held': 'key', 'Space held': 'key' };

// The element's point at a fraction of its width, scrolled into the window first where it lies
// below the fold (the page scrolls at 360 x 640).
function pointOf(page, selector, fx = 0.5) {
  return page.locator(selector).evaluate((el, fx) => {
    if (el.getBoundingClientRect().bottom > innerHeight) el.scrollIntoView({ block: 'end' });
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width * fx, y: r.top + r.height / 2 };
  }, fx);
}

// A dialog opened from its opener with a key press, as a keyboard player gets there (its close
// gives the focus back to that opener), and its rise into place finished at once.
async function openFrom(page, selector) {
  await page.locator(selector).focus();
  await page.keyboard.press('Enter');
  await page.locator('#modal').evaluate((d) => d.getAnimations().forEach((a) => a.finish()));
}

const NEWS = 'nav button:nth-child(3)';
const SERVERS = 'nav button:nth-child(2)';
const GEAR = 'header [title="Настройки"]';
const PLAY = '.actions .play';

// The controls: the stored state they need, what brings them into reach, where the gesture
// starts (a selector, or a point on the backdrop over a page control), the gestures that apply,
// and the one effect of their first activation. Unless a row says otherwise: no dialog opened or
// closed, nothing stored, the volume and the music untouched, the server not picked.
const ROWS = [
  { control: 'the pick in «Серверы»', storage: READY, setup: (page) => openFrom(page, SERVERS), at: '#content .pick',
    effect: { closed: 1, selected: true, focus: '#nickname' } },
  { control: '«Сохранить» in the settings', storage: READY, at: '#prefs .play',
    setup: async (page) => { await openFrom(page, GEAR); await page.locator('#nick').fill('Neo_7'); },
    effect: { closed: 1, stored: { obtNick: 'Neo_7' }, focus: 'Настройки' } },
  { control: '«Понятно»', storage: READY, setup: (page) => openFrom(page, PLAY), at: '.notice .play',
    effect: { closed: 1, selected: true, focus: 'Играть' } },
  { control: '«Сбросить выбор»', storage: READY, setup: (page) => openFrom(page, '#folderButton'), at: '#forgetFolder',
    effect: { closed: 1, stored: { obtFolderName: '' }, focus: '#folderButton' } },
  { control: '«Сохранить» in the folder dialog', storage: READY, at: '#folderForm .play',
    setup: async (page) => { await openFrom(page, '#folderButton'); await page.locator('#folderInput').fill('D:\\Games\\Vex2'); },
    effect: { closed: 1, stored: { obtFolderName: 'Vex2' }, focus: '#nickname' } },
  { control: 'the close button', storage: READY, setup: (page) => openFrom(page, NEWS), at: '#modal [title="Закрыть"]',
    effect: { closed: 1, focus: 'Новости' } },
  { control: 'the backdrop over the volume', storage: READY, setup: (page) => openFrom(page, NEWS), over: '#vol', gestures: POINTER,
    effect: { closed: 1, focus: 'Новости' } },
  { control: 'the backdrop over «Серверы»', storage: READY, setup: (page) => openFrom(page, NEWS), over: SERVERS, gestures: POINTER,
    effect: { closed: 1, focus: 'Новости' } },
  { control: 'Play', storage: READY, at: PLAY, effect: { opened: 1, selected: true, focus: 'Закрыть' } },
  { control: 'the nickname field', storage: READY, at: '#nickname', gestures: ['Enter held'],
    effect: { opened: 1, selected: true, focus: 'Закрыть' } },
  { control: 'the gear', storage: READY, at: GEAR, effect: { opened: 1, focus: 'Закрыть' } },
  { control: 'the star', storage: READY, at: '#star', effect: { stored: { obtFav: '1' }, focus: '#star' } },
  // A touch moves the range without focusing it; a mouse or a pen press focuses it.
  { control: 'the volume range', storage: READY, at: '#vol', fx: 0.75, gestures: POINTER,
    effect: { volume: 1, focus: { mouse: '#vol', pen: '#vol', touch: 'nothing' } } },
  { control: 'the listen button', storage: READY, at: '#listen', effect: { playing: true, focus: '#listen' } },
];

// Counts the dialog's openings and closings and the range's changes from now on.
function watch(page) {
  return page.evaluate(() => {
    window.__seen = { opened: 0, closed: 0, volume: 0 };
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.oldValue === null && modal.open) window.__seen.opened++;
        if (r.oldValue !== null && !modal.open) window.__seen.closed++;
      }
    }).observe(modal, { attributes: true, attributeFilter: ['open'], attributeOldValue: true });
    byId('vol').addEventListener('input', () => window.__seen.volume++);
  });
}

// What the gesture changed: the dialog's openings and closings, the range's changes and value,
// the pick, the music, where the focus is, and storage.
function seen(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const focus = !el || el === document.body ? 'nothing' : el.id ? '#' + el.id : el.title || el.textContent.trim();
    return {
      opened: window.__seen.opened, closed: window.__seen.closed, volume: window.__seen.volume,
      value: byId('vol').value, selected: byId('status').textContent === '✓ Выбран', playing: !byId('track').paused, focus,
    };
  });
}

// Every row at every size, each gesture after a fresh load of the page. A held key repeats on
// whatever has the focus, wherever it lies, so the keys run at the first size only. The page's
// clock stands still: the demo counter, its one timer, would otherwise store a new count in the
// middle of a gesture that a loaded machine stretches past its 21 s.
for (const [i, size] of SIZES.entries()) {
  test.describe(`at ${size.width} x ${size.height}`, () => {
    for (const row of ROWS) {
      const gestures = (row.gestures || Object.keys(GESTURES)).filter((g) => i === 0 || KINDS[g] !== 'key');
      if (!gestures.length) continue;
      test(`every gesture on ${row.control} has the one effect of its first activation`, async ({ page }) => {
        const io = input(page, await page.context().newCDPSession(page));
        for (const gesture of gestures) {
          await open(page, { storage: row.storage, viewport: size, clock: true });
          if (row.setup) await row.setup(page);
          let at;
          if (row.over) {
            at = await pointOf(page, row.over, 0.5);
            const box = await page.locator('#modal').boundingBox();
            expect(at.x < box.x || at.x > box.x + box.width || at.y < box.y || at.y > box.y + box.height, `${row.over} lies beside the dialog`).toBe(true);
          } else {
            at = await pointOf(page, row.at, row.fx);
            if (KINDS[gesture] === 'key') await page.locator(row.at).focus();
          }
          const before = await stored(page);
          await watch(page);
          await GESTURES[gesture](io, at);
          const { value, ...after } = await seen(page);
          const { effect } = row;
          const focus = typeof effect.focus === 'object' ? effect.focus[KINDS[gesture]] : effect.focus;
          // A change of the range stores its value.
          const storage = { ...before, ...effect.stored, ...(effect.volume ? { miravoFMVolume: value } : {}) };
          expect.soft({ ...after, stored: await stored(page) }, gesture).toEqual({
            opened: effect.opened || 0, closed: effect.closed || 0, volume: effect.volume || 0,
            selected: !!effect.selected, playing: !!effect.playing, focus, stored: storage,
          });
        }
      });
    }
  });
}

// A new gesture acts at once, with no wait: a click counted 1 right after a double-click, a tap
// after the double-tap time, a tap right after another but too far from it to continue it, a
// new press of a key after it was held. Each toggles the star again.
const AGAIN = [
  ['a mouse click right after a double-click', (io, at) => io.mouse(at, 2), (io, at) => io.mouse(at, 1)],
  ['a pen tap right after a double-tap', (io, at) => io.pen(at, 2), (io, at) => io.pen(at, 1)],
  ['a touch tap 450 ms after a double-tap', (io, at) => io.taps(at, 2), (io, at, ended) => io.taps(at, 1, ended + 0.45)],
  ['a touch tap 80 ms after a tap, 30 px from it', (io, at) => io.taps(at, 1), (io, at, ended) => io.taps({ x: at.x + 30, y: at.y }, 1, ended + 0.08)],
  ['a new press of Enter after it was held', (io) => io.hold('Enter'), (io, at, ended, page) => page.keyboard.press('Enter')],
  ['a new press of Space after it was held', (io) => io.hold('Space'), (io, at, ended, page) => page.keyboard.press('Space')],
];

test.describe('a new gesture right after one', () => {
  for (const [name, first, next] of AGAIN) {
    test(`${name} toggles the star again`, async ({ page }) => {
      const io = input(page, await page.context().newCDPSession(page));
      await open(page);
      const at = await pointOf(page, '#star', 0.25);
      await page.locator('#star').focus();
      const ended = await first(io, at);
      expect((await stored(page)).obtFav).toBe('1');
      await next(io, at, ended, page);
      expect((await stored(page)).obtFav).toBe('0');
      await expect(page.locator('#star')).toHaveClass('square');
    });
  }
});

// Where a gesture's rest still acts: in the text field it began in, as the field's own text
// editing. The word, the line, or the spaces typed, with nothing else started.
const EDITS = [
  ['a mouse double-click selects the word', (io, at) => io.mouse(at, 2), { selection: 'Alexander_01' }],
  ['a mouse triple-click selects the line', (io, at) => io.mouse(at, 3), { selection: 'Alexander_01 Bob_2' }],
  ['a pen double-tap selects the word', (io, at) => io.pen(at, 2), { selection: 'Alexander_01' }],
  ['a touch double-tap selects the word', (io, at) => io.taps(at, 2), { selection: 'Alexander_01' }],
  ['Space held types a space for each press and repeat', (io) => io.hold('Space'), { value: 'Alexander_01 Bob_2      ' }],
];

test.describe('in the text field it began in', () => {
  for (const [name, gesture, result] of EDITS) {
    test(`${name}`, async ({ page }) => {
      const io = input(page, await page.context().newCDPSession(page));
      await open(page, { storage: { ...READY, obtNick: 'Alexander_01 Bob_2' } });
      const at = await pointOf(page, '#nickname', 0.15);
      await page.locator('#nickname').evaluate((f) => { f.focus(); f.setSelectionRange(f.value.length, f.value.length); });
      await watch(page);
      await gesture(io, at);
      const field = await page.locator('#nickname').evaluate((f) => ({
        selection: f.value.slice(f.selectionStart, f.selectionEnd) || undefined, value: f.value,
      }));
      expect(field).toEqual({ selection: undefined, value: 'Alexander_01 Bob_2', ...result });
      expect(await seen(page)).toMatchObject({ opened: 0, closed: 0, selected: false, focus: '#nickname' });
    });
  }
});
