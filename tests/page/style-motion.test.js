// Animations and transitions of the style sheet, with and without the reduced-motion preference.
const { test, expect } = require('./script-fixture');
const { openPage } = require('./style-markup');
const { computed, normalised } = require('./style-probe');

const resting = ['.25', '.55', '.9', '.55', '.25'];
// Bar, duration, delay of the `bars` cycle while the music plays.
const timing = [['.62s', '0s'], ['.42s', '-.37s'], ['.62s', '-.5s'], ['.42s', '-.37s'], ['.62s', '0s']];

async function playing(page) {
  await page.evaluate(() => musicState(true));
  await expect(page.locator('#radio')).toHaveClass(/\bactive\b/);
}

function bars(page) {
  return page.locator('.cover span').evaluateAll((spans) => spans.map((s) => {
    const cs = getComputedStyle(s);
    return { transform: cs.transform, name: cs.animationName, duration: cs.animationDuration, delay: cs.animationDelay,
      easing: cs.animationTimingFunction, count: cs.animationIterationCount, direction: cs.animationDirection,
      running: s.getAnimations().length };
  }));
}

async function scaleY(page, value) {
  return normalised(page, 'transform', `scaleY(${value})`);
}

test.describe('normal motion', () => {
  test('the cover bars rest at their scales, and run `bars` out of step while the widget is active', async ({ page }) => {
    await openPage(page);
    const still = await bars(page);
    for (const [i, bar] of still.entries()) {
      expect(bar.transform, `bar ${i + 1} at rest`).toBe(await scaleY(page, resting[i]));
      expect(bar.running).toBe(0);
    }
    await playing(page);
    const moving = await bars(page);
    for (const [i, bar] of moving.entries()) {
      expect(bar, `bar ${i + 1}`).toMatchObject({ name: 'bars', easing: 'ease-in-out', count: 'infinite', direction: 'alternate', running: 1 });
      expect(bar.duration).toBe(`${parseFloat(timing[i][0])}s`);
      expect(bar.delay).toBe(`${parseFloat(timing[i][1])}s`);
    }
    const keyframes = await page.locator('.cover span').first().evaluate((s) => s.getAnimations()[0].effect.getKeyframes().map((k) => k.transform));
    expect(keyframes).toEqual(['scaleY(0.18)', 'scaleY(1.2)']);
    // Removing the class puts the bars back at once: they have no transition.
    await page.evaluate(() => document.getElementById('radio').classList.remove('active'));
    expect((await bars(page)).map((b) => b.transform)).toEqual(still.map((b) => b.transform));
  });

  test('the dialog appears once over .23s, not again when its body is replaced', async ({ page }) => {
    await openPage(page);
    // Read in the same task as the opening: on a busy machine .23s can pass before the next call.
    const first = await page.evaluate(() => {
      window.news();
      return document.getElementById('modal').getAnimations().map((a) => ({
        name: a.animationName, duration: a.effect.getTiming().duration, iterations: a.effect.getTiming().iterations,
        easing: getComputedStyle(a.effect.target).animationTimingFunction,
        keyframes: a.effect.getKeyframes().map((k) => [k.opacity, k.transform]),
      }));
    });
    expect(first).toEqual([{ name: 'appear', duration: 230, iterations: 1, easing: 'ease-out', keyframes: [['0', 'translateY(9px)'], ['1', 'none']] }]);
    await page.evaluate(() => Promise.all(document.getElementById('modal').getAnimations().map((a) => a.finished)));
    const again = await page.evaluate(() => { window.settings(); return document.getElementById('modal').getAnimations().length; });
    expect(again).toBe(0);
    expect(await computed(page, 'dialog', 'opacity')).toBe('1');
  });

  test('the Play shine sweeps across on hover in .65s and back when the pointer leaves', async ({ page }) => {
    await openPage(page);
    const play = page.locator('.actions .play');
    const width = await play.evaluate((b) => b.getBoundingClientRect().width);
    const shift = () => play.evaluate((b) => new DOMMatrix(getComputedStyle(b, '::after').transform).m41);
    expect(await shift()).toBeCloseTo(-1.1 * width, 1);
    await play.hover();
    await expect.poll(shift).toBeCloseTo(1.1 * width, 1);
    await page.mouse.move(5, 5);
    await expect.poll(shift).toBeCloseTo(-1.1 * width, 1);
  });
});

test.describe('reduced motion', () => {
  test.beforeEach(async ({ page }) => {
    await page.emulateMedia({ reducedMotion: 'reduce' });
  });

  test('the cover bars stay at their resting scales while the music plays', async ({ page }) => {
    await openPage(page);
    await playing(page);
    const still = await bars(page);
    for (const [i, bar] of still.entries()) {
      expect(bar.transform, `bar ${i + 1}`).toBe(await scaleY(page, resting[i]));
      expect(bar.running, `bar ${i + 1} animations`).toBe(0);
    }
  });

  test('the dialog opens without its animation', async ({ page }) => {
    await openPage(page, { storage: { obtFolderName: 'Vexmoor' } });
    await page.fill('#nickname', 'Alex_01');
    const running = await page.evaluate(() => {
      play();
      return document.getElementById('modal').getAnimations().length;
    });
    expect(await page.locator('#titleBox').textContent()).toBe('Доступ закрыт');
    expect(running).toBe(0);
    expect(await computed(page, 'dialog', 'opacity')).toBe('1');
    expect(await computed(page, 'dialog', 'transform')).toBe('none');
  });

  test('a pressed button shrinks without easing, and the Play shine still sweeps', async ({ page }) => {
    await openPage(page);
    const play = page.locator('.actions .play');
    // Animations start frozen, so a slow machine cannot finish the sweep before it is read.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Animation.enable');
    await cdp.send('Animation.setPlaybackRate', { playbackRate: 0 });
    await play.hover();
    // The button itself changes at once; its ::after still eases its sweep over .65s.
    const sweep = await play.evaluate((b) => b.getAnimations({ subtree: true }).map((a) => ({
      target: a.effect.pseudoElement || 'button', property: a.transitionProperty, duration: a.effect.getTiming().duration,
    })));
    expect(sweep).toEqual([{ target: '::after', property: 'transform', duration: 650 }]);
    const width = await play.evaluate((b) => b.getBoundingClientRect().width);
    // Halfway through the sweep the shine stands between its two ends.
    const midway = await play.evaluate((b) => {
      const [sweep] = b.getAnimations({ subtree: true });
      sweep.pause();
      sweep.currentTime = 325;
      return new DOMMatrix(getComputedStyle(b, '::after').transform).m41;
    });
    expect(midway).toBeGreaterThan(-1.1 * width + 1);
    expect(midway).toBeLessThan(1.1 * width - 1);
    expect(await computed(page, '.actions .play', 'translate')).toBe('0px -2px');

    await page.hover('header .square:last-child');
    await page.mouse.down();
    expect(await computed(page, 'header .square:last-child', 'transform')).toBe(await normalised(page, 'transform', 'scale(.97)'));
    expect(await page.locator('header .square:last-child').evaluate((b) => b.getAnimations().length)).toBe(0);
    await page.mouse.up();
  });
});
