// One gesture, one effect: the rest of a multi-click, of a double-tap or of a held key never acts
// again, neither on the control it started on nor on whatever its first activation uncovered.
// Real input through the browser: mouse and pen presses carrying their click count, touches with
// their own time stamps (Chromium counts the taps itself), keys held with a desktop's repeat timing.
const { test, expect, open, stored, TEXT } = require('./script-fixture');

const SIZES = [{ width: 1280, height: 800 }, { width: 390, height: 844 }, { width: 360, height: 640 }];
const READY = { obtFolderName: 'Vexmoor', obtNick: 'Alex_01' };

// A gesture's later presses drift a little from the first, as a hand does: within the browser's
// own distance for counting them as one multi-click or multi-tap.
const MOUSE_DRIFT = 2;
const TOUCH_DRIFT = 8;

// Input through the DevTools protocol, so that a pen is a pen and a touch a touch. Every press
// and touch goes down at a point it records, in order, in `points`.
function input(page, cdp) {
  const points = [];
  const mouseEvent = (type, at, more) => cdp.send('Input.dispatchMouseEvent', { type, ...at, ...more });
  const touchEvent = (type, at, timestamp) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: at ? [at] : [], timestamp });
  const mouse = (pointerType) => async ({ x, y }, count) => {
    for (let n = 1; n <= count; n++) {
      const at = { x: x + (n - 1) * MOUSE_DRIFT, y, pointerType };
      points.push(at);
      await mouseEvent('mouseMoved', at);
      await mouseEvent('mousePressed', at, { button: 'left', buttons: 1, clickCount: n });
      await mouseEvent('mouseReleased', at, { button: 'left', buttons: 0, clickCount: n });
    }
  };
  return {
    points,
    mouse: mouse('mouse'),
    pen: mouse('pen'),
    // Taps 30 ms long, 80 ms apart, the first at `start` (in seconds); returns when the last one
    // ended. The time stamps are the touches' own, so a loaded machine cannot stretch a
    // double-tap into two taps.
    async taps({ x, y }, count, start = Date.now() / 1000) {
      let t = start;
      for (let n = 0; n < count; n++) {
        if (n) t += 0.08;
        points.push({ x: x + n * TOUCH_DRIFT, y });
        await touchEvent('touchStart', { x: x + n * TOUCH_DRIFT, y }, t);
        t += 0.03;
        await touchEvent('touchEnd', null, t);
      }
      return t;
    },
    // A touch that comes down at `from` at `start`, moves to `to` in ten steps 10 ms apart and
    // lifts there; returns when it ended.
    async drag(from, to, start) {
      points.push(from);
      await touchEvent('touchStart', from, start);
      for (let n = 1; n <= 10; n++) {
        await touchEvent('touchMove', { x: from.x + ((to.x - from.x) * n) / 10, y: from.y + ((to.y - from.y) * n) / 10 }, start + n * 0.01);
      }
      await touchEvent('touchEnd', null, start + 0.12);
      return start + 0.12;
    },
    // A touch that comes down at `at` and that the system cancels 30 ms later, as it does when it
    // takes the touch for a gesture of its own.
    async cancelled(at, start) {
      points.push(at);
      await touchEvent('touchStart', at, start);
      await touchEvent('touchCancel', null, start + 0.03);
      return start + 0.03;
    },
    // A mouse press the browser counts `count` that moves to `to` in ten steps before it is let go.
    async mouseDrag(from, to, count) {
      points.push(from);
      await mouseEvent('mouseMoved', from);
      await mouseEvent('mousePressed', from, { button: 'left', buttons: 1, clickCount: count });
      for (let n = 1; n <= 10; n++) {
        await mouseEvent('mouseMoved', { x: from.x + ((to.x - from.x) * n) / 10, y: from.y + ((to.y - from.y) * n) / 10 }, { button: 'left', buttons: 1 });
      }
      await mouseEvent('mouseReleased', to, { button: 'left', buttons: 0, clickCount: count });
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
// closed, nothing stored, the volume and the music untouched, the server not picked, the hero's
// nickname field's selection as it was (a new value puts it at its end); a row runs at every
// size unless it names some.
const ROWS = [
  { control: 'the pick in «Серверы»', storage: READY, setup: (page) => openFrom(page, SERVERS), at: '#content .pick',
    effect: { closed: 1, selected: true, focus: '#nickname' } },
  { control: '«Сохранить» in the settings', storage: READY, at: '#prefs .play',
    setup: async (page) => { await openFrom(page, GEAR); await page.locator('#nick').fill('Neo_7'); },
    effect: { closed: 1, stored: { obtNick: 'Neo_7' }, focus: 'Настройки', selection: [5, 5] } },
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
  // The settings dialog leaves the hero's nickname field uncovered only in a wide window. The
  // field is no text field the gesture began in: its rest neither focuses it nor selects a word.
  { control: 'the backdrop over the nickname field', storage: READY, setup: (page) => openFrom(page, GEAR), over: '#nickname', gestures: POINTER,
    sizes: [0], effect: { closed: 1, focus: 'Настройки' } },
  { control: 'Play', storage: READY, at: PLAY, effect: { opened: 1, selected: true, focus: 'Закрыть' } },
  { control: 'the nickname field', storage: READY, at: '#nickname', gestures: ['Enter held'],
    effect: { opened: 1, selected: true, focus: 'Закрыть' } },
  { control: 'the gear', storage: READY, at: GEAR, effect: { opened: 1, focus: 'Закрыть' } },
  { control: 'the star', storage: READY, at: '#star', effect: { stored: { obtFav: '1' }, focus: '#star' } },
  // The range is the control these gestures began on, and it keeps what pointing at it again
  // does: each press sets it where it lands, so the gesture leaves the value its last press alone
  // gives, having changed it once for each press that gave another value. A touch moves the range
  // without focusing it; a mouse or a pen press focuses it.
  { control: 'the volume range, which each press sets', storage: READY, at: '#vol', fx: 0.75, gestures: POINTER,
    effect: { value: 'each press', focus: { mouse: '#vol', pen: '#vol', touch: 'nothing' } } },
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
// the pick, the music, where the focus is, and the hero's nickname field's selection.
function seen(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const focus = !el || el === document.body ? 'nothing' : el.id ? '#' + el.id : el.title || el.textContent.trim();
    return {
      opened: window.__seen.opened, closed: window.__seen.closed, volume: window.__seen.volume,
      value: byId('vol').value, selected: byId('status').textContent === '✓ Выбран', playing: !byId('track').paused, focus,
      selection: [byId('nickname').selectionStart, byId('nickname').selectionEnd],
    };
  });
}

// The values the range takes from presses at these points when each is a gesture of its own
// (a click counted 1, a tap a second after the last), on a fresh load of the page with these
// options: the presses of a multi-click or multi-tap on the range must give the same.
async function rangeValues(page, cdp, options, points, kind) {
  await open(page, options);
  await pointOf(page, '#vol');
  const io = input(page, cdp);
  const values = [];
  let t = Date.now() / 1000;
  for (const at of points) {
    if (kind === 'touch') t = (await io.taps(at, 1, t)) + 1;
    else await (kind === 'pen' ? io.pen : io.mouse)(at, 1);
    values.push(await page.locator('#vol').inputValue());
  }
  return values;
}

// Every row at every size, each gesture after a fresh load of the page. A held key repeats on
// whatever has the focus, wherever it lies, so the keys run at the first size only. The page's
// clock stands still: the demo counter, its one timer, would otherwise store a new count in the
// middle of a gesture that a loaded machine stretches past its 21 s.
for (const [i, size] of SIZES.entries()) {
  test.describe(`at ${size.width} x ${size.height}`, () => {
    for (const row of ROWS) {
      if (row.sizes && !row.sizes.includes(i)) continue;
      const gestures = (row.gestures || Object.keys(GESTURES)).filter((g) => i === 0 || KINDS[g] !== 'key');
      if (!gestures.length) continue;
      test(`every gesture on ${row.control} has the one effect of its first activation`, async ({ page }) => {
        const cdp = await page.context().newCDPSession(page);
        const io = input(page, cdp);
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
          const { selection } = await seen(page);
          io.points.length = 0;
          await GESTURES[gesture](io, at);
          const { value, ...after } = await seen(page);
          const outcome = { ...after, stored: await stored(page) };
          const { effect } = row;
          const focus = typeof effect.focus === 'object' ? effect.focus[KINDS[gesture]] : effect.focus;
          // A change of the range stores its value.
          const storage = { ...before, ...effect.stored, ...(effect.volume || effect.value ? { miravoFMVolume: value } : {}) };
          const expected = {
            opened: effect.opened || 0, closed: effect.closed || 0, volume: effect.volume || 0,
            selected: !!effect.selected, playing: !!effect.playing, focus, selection: effect.selection || selection, stored: storage,
          };
          if (effect.value === 'each press') {
            // What each press alone gives, from the range's first value on.
            const values = await rangeValues(page, cdp, { storage: row.storage, viewport: size }, io.points, KINDS[gesture]);
            expected.volume = values.filter((v, n) => v !== (n ? values[n - 1] : '35')).length;
            expected.value = values[values.length - 1];
            outcome.value = value;
          }
          expect.soft(outcome, gesture).toEqual(expected);
        }
      });
    }
  });
}

// A new gesture acts at once, with no wait: a click counted 1 right after a double-click, a tap
// after the double-tap time, a tap right after another but too far from it to continue it, a tap
// right after a touch the system cancelled (which was no tap, and so continues none), a new press
// of a key after it was held. Each toggles the star again.
const AGAIN = [
  ['a mouse click right after a double-click', (io, at) => io.mouse(at, 2), (io, at) => io.mouse(at, 1)],
  ['a pen tap right after a double-tap', (io, at) => io.pen(at, 2), (io, at) => io.pen(at, 1)],
  ['a touch tap 450 ms after a double-tap', (io, at) => io.taps(at, 2), (io, at, ended) => io.taps(at, 1, ended + 0.45)],
  ['a touch tap 80 ms after a tap, 30 px from it', (io, at) => io.taps(at, 1), (io, at, ended) => io.taps({ x: at.x + 30, y: at.y }, 1, ended + 0.08)],
  ['a touch tap 80 ms after a touch cancelled right after a tap, the three within 5 px', (io, at) => io.taps(at, 1),
    async (io, at, ended) => io.taps({ x: at.x + 5, y: at.y }, 1, (await io.cancelled({ x: at.x + 3, y: at.y }, ended + 0.05)) + 0.08)],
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

// A drag, a swipe or a scroll is never the rest of a tap or a click, however soon after it and
// however near it a player's hand makes it, and the range a gesture began on is set by pointing
// at it again: the second input does what it does alone. Each case: a first tap or click, then
// the second input as soon after it as the case says or, alone, a second later (for a click, as
// a press counted 1); the range must end as it does alone, having moved from where the first
// input left it, and the dialog must have closed as often.
const RANGE = [
  { name: 'a touch tap on the range, then 150 ms later a grab 5 px from it dragged to 90 %', sizes: [SIZES[1], SIZES[0]],
    async act(io, at, alone, mark) {
      const from = await at(0.3);
      const ended = await io.taps(from, 1);
      await mark();
      await io.drag({ x: from.x + 5, y: from.y }, await at(0.9), ended + (alone ? 1 : 0.15));
    } },
  { name: 'a touch tap on the range, then 200 ms later a tap 15 px further along', sizes: [SIZES[1]],
    async act(io, at, alone, mark) {
      const from = await at(0.3);
      const ended = await io.taps(from, 1);
      await mark();
      await io.taps({ x: from.x + 15, y: from.y }, 1, ended + (alone ? 1 : 0.2));
    } },
  { name: 'a mouse click on the range, then a press within the double-click time dragged to 90 %', sizes: [SIZES[0]],
    async act(io, at, alone, mark) {
      const from = await at(0.3);
      await io.mouse(from, 1);
      await mark();
      await io.mouseDrag({ x: from.x + 2, y: from.y }, await at(0.9), alone ? 1 : 2);
    } },
  // The tap closes the dialog: the drag that follows is no rest of it, so the range follows it.
  { name: 'a touch tap on the backdrop over the range, then 150 ms later a drag from 4 px away to 90 %', sizes: [SIZES[1], SIZES[0]],
    setup: (page) => openFrom(page, NEWS), beside: true,
    async act(io, at, alone, mark) {
      const from = await at(0.3);
      const ended = await io.taps(from, 1);
      await mark();
      await io.drag({ x: from.x + 4, y: from.y }, await at(0.9), ended + (alone ? 1 : 0.15));
    } },
];

// The range, what is stored and played, and the dialog's closings after the case's inputs, on a
// fresh load; and the range's value between its first input and its second.
async function rangeCase(page, cdp, c, size, alone) {
  const io = input(page, cdp);
  await open(page, { storage: READY, viewport: size });
  if (c.setup) await c.setup(page);
  if (c.beside) {
    const [at, box] = [await pointOf(page, '#vol', 0.3), await page.locator('#modal').boundingBox()];
    expect(at.y < box.y || at.y > box.y + box.height, 'the range lies beside the dialog').toBe(true);
  }
  await watch(page);
  let between;
  const mark = async () => { between = await page.locator('#vol').inputValue(); };
  await c.act(io, (fx) => pointOf(page, '#vol', fx), alone, mark);
  const after = await page.evaluate(() => ({
    value: byId('vol').value, volume: byId('track').volume, closed: window.__seen.closed, stored: localStorage.getItem('miravoFMVolume'),
  }));
  return { after, between };
}

test.describe('a drag, a swipe or a second tap right after a tap or click', () => {
  for (const c of RANGE) {
    test(`${c.name} sets the range as it does alone`, async ({ page }) => {
      const cdp = await page.context().newCDPSession(page);
      for (const size of c.sizes) {
        const where = `at ${size.width} x ${size.height}`;
        const soon = await rangeCase(page, cdp, c, size, false);
        const { after: alone } = await rangeCase(page, cdp, c, size, true);
        expect.soft(soon.after, where).toEqual(alone);
        expect.soft(alone.value, `${where}: the second input moves the range from where the first left it`).not.toBe(soon.between);
        expect.soft(alone, `${where}: what is stored and played`).toMatchObject({ stored: alone.value, volume: Number(alone.value) / 100, closed: c.setup ? 1 : 0 });
      }
    });
  }
});

test('at 360 x 640 a swipe up 150 ms after a tap on the status line, 4 px from it, scrolls the page', async ({ page }) => {
  const io = input(page, await page.context().newCDPSession(page));
  await open(page, { storage: READY, viewport: SIZES[2] });
  const bottom = await page.evaluate(() => document.documentElement.scrollHeight - innerHeight);
  expect(bottom, 'the page scrolls at this size').toBeGreaterThan(100);
  const at = await pointOf(page, '#stats');
  const ended = await io.taps(at, 1);
  await io.drag({ x: at.x + 4, y: at.y }, { x: at.x + 4, y: at.y - 250 }, ended + 0.15);
  await expect.poll(() => page.evaluate(() => scrollY)).toBe(bottom);
});

// Under a pinch zoom the browser measures the distance between taps on the screen, where a CSS
// px at page scale 2 is 2 px: two taps 16 CSS px apart are two taps, 8 apart one double-tap.
const PINCH = [
  ['16 CSS px apart, 32 px on the screen, are two taps', 16, '0'],
  ['8 CSS px apart, 16 px on the screen, are one double-tap', 8, '1'],
];

for (const [name, apart, fav] of PINCH) {
  test(`pinch-zoomed to page scale 2, two touch taps on the star 80 ms apart and ${name}`, async ({ page }) => {
    const cdp = await page.context().newCDPSession(page);
    const io = input(page, cdp);
    await open(page, { viewport: SIZES[1] });
    const centre = await pointOf(page, '#star');
    await cdp.send('Input.synthesizePinchGesture', { ...centre, scaleFactor: 2 });
    await page.waitForFunction(() => Math.abs(visualViewport.scale - 2) < 0.01);
    // The protocol's touches are placed in CSS px from the visual viewport's corner.
    const at = await page.evaluate(({ x, y }) => ({ x: x - visualViewport.offsetLeft, y: y - visualViewport.offsetTop }), centre);
    const ended = await io.taps({ x: at.x - apart / 2, y: at.y }, 1);
    await io.taps({ x: at.x + apart / 2, y: at.y }, 1, ended + 0.08);
    await expect.poll(() => page.evaluate(() => localStorage.getItem('obtFav'))).toBe(fav);
    await expect(page.locator('#star')).toHaveClass(fav === '1' ? 'square on' : 'square');
  });
}

// An error line (role "alert") is written only when its message changes: a screen reader speaks
// at each write, so a held key, or a keystroke that leaves the message as it was, must not make
// it speak again. Counted as the changes of the line, its text and its attributes, while the
// input goes on, with a refused nickname stored. Each case: what brings the line into view, the
// field, the line, the input, and the message the line keeps.
const ALERTS = [
  ['Enter held in the nickname field, the nickname refused', {}, '#nickname', '#error', (io) => io.hold('Enter'), TEXT.nickLatin],
  ['a letter typed into the nickname field, the nickname still refused', {}, '#nickname', '#error', (io, page) => page.keyboard.type('я'), TEXT.nickLatin],
  ['Enter held in the settings field, the nickname refused', { setup: (page) => openFrom(page, GEAR) }, '#nick', '#nickError', (io) => io.hold('Enter'), TEXT.nickLatin],
  ['a letter typed into the settings field, the nickname still refused', { setup: (page) => openFrom(page, GEAR) }, '#nick', '#nickError', (io, page) => page.keyboard.type('я'), TEXT.nickLatin],
  ['Enter held in the folder field, the name refused again',
    { setup: async (page) => { await openFrom(page, '#folderButton'); await page.locator('#folderInput').fill('..'); await page.keyboard.press('Enter'); } },
    '#folderInput', '#folderError', (io) => io.hold('Enter'), TEXT.folderBad],
];

test.describe('an error line changes only when its message does', () => {
  for (const [name, { setup }, field, line, act, message] of ALERTS) {
    test(`${name} leaves the line as it was`, async ({ page }) => {
      const io = input(page, await page.context().newCDPSession(page));
      await open(page, { storage: { ...READY, obtNick: 'Вася' } });
      if (setup) await setup(page);
      await page.locator(field).evaluate((f) => { f.focus(); f.setSelectionRange(f.value.length, f.value.length); });
      await expect(page.locator(line)).toHaveText(message);
      await expect(page.locator(line)).toBeVisible();
      await page.locator(line).evaluate((el) => {
        window.__writes = [];
        new MutationObserver((records) => window.__writes.push(...records.map((r) => r.type + ' ' + (r.attributeName || ''))))
          .observe(el, { childList: true, characterData: true, subtree: true, attributes: true });
      });
      await act(io, page);
      await expect(page.locator(line)).toHaveText(message);
      await expect(page.locator(line)).toBeVisible();
      expect(await page.evaluate(() => window.__writes)).toEqual([]);
    });
  }

  // The same watch sees a change: a keystroke that makes the nickname acceptable hides the line.
  test('a keystroke that makes the nickname acceptable changes the line', async ({ page }) => {
    await open(page, { storage: { ...READY, obtNick: 'Вася' } });
    await page.locator('#nickname').focus();
    await page.locator('#error').evaluate((el) => {
      window.__writes = 0;
      new MutationObserver((records) => { window.__writes += records.length; }).observe(el, { childList: true, characterData: true, subtree: true, attributes: true });
    });
    await page.keyboard.press('Control+A');
    await page.keyboard.type('N');
    await expect(page.locator('#error')).toBeHidden();
    await expect.poll(() => page.evaluate(() => window.__writes)).toBeGreaterThan(0);
  });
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
