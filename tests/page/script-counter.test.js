// The simulated online count: its timer window, drift rule, bounds, storage and both copies of the card.
const { test, expect, open, stored, queueRandom } = require('./script-fixture');

const counts = (page) => page.$$eval('.count', (els) => els.map((el) => el.textContent));

// Math.random is asked, in order: the delay when a change is scheduled, then at the change the
// direction (not at 16 or 49), the step, and the next delay.
test.describe('first change', () => {
  const windows = [
    { draw: 0, at: 21000 },
    { draw: 0.5, at: 21000 + Math.floor(0.5 * 35001) },
    { draw: 0.9999999, at: 56000 },
  ];
  for (const { draw, at } of windows) {
    test(`with the delay drawn as ${draw} comes at ${at} ms, not before`, async ({ page }) => {
      await open(page, { storage: { obtCount: '30' }, random: [draw], clock: true });
      await page.clock.runFor(at - 1);
      expect(await counts(page)).toEqual(['30']);
      await page.clock.runFor(1);
      expect(await counts(page)).not.toEqual(['30']);
    });
  }

  test('with unseeded chance it still falls between 21 s and 56 s', async ({ page }) => {
    await open(page, { storage: { obtCount: '30' }, clock: true });
    await page.clock.runFor(20999);
    expect(await counts(page)).toEqual(['30']);
    await page.clock.runFor(35001);
    expect(await counts(page)).not.toEqual(['30']);
  });
});

// start, direction draw, step draw, count after one change
const STEPS = [
  [16, null, 0.5, 17], [16, null, 0.9, 18],
  [49, null, 0.5, 48], [49, null, 0.9, 47],
  [17, 0.99, 0.9, 16], [48, 0, 0.9, 49], [17, 0.99, 0.5, 16], [48, 0, 0.5, 49],
  [20, 0.549, 0.5, 21], [20, 0.551, 0.5, 19],
  [45, 0.449, 0.5, 46], [45, 0.451, 0.5, 44],
  [32, 0.50, 0.8299, 33], [32, 0.50, 0.83, 34], [33, 0.4979, 0.5, 34], [33, 0.4981, 0.5, 32],
];
test.describe('drift', () => {
  for (const [start, direction, step, after] of STEPS) {
    const draws = direction === null ? [step] : [direction, step];
    test(`from ${start} with draws ${draws.join(', ')} goes to ${after}`, async ({ page }) => {
      await open(page, { storage: { obtCount: String(start) }, random: [0, ...draws], clock: true });
      await page.clock.runFor(21000);
      expect(await counts(page)).toEqual([String(after)]);
      expect((await stored(page)).obtCount).toBe(String(after));
    });
  }
});

test('a long run stays within 16 to 49 and is stored after every change', async ({ page }) => {
  await open(page, { storage: { obtCount: '47' }, clock: true });
  const seen = new Set();
  for (let i = 0; i < 60; i++) {
    await page.clock.runFor(56000);
    const [shown] = await counts(page);
    const n = Number(shown);
    expect(n).toBeGreaterThanOrEqual(16);
    expect(n).toBeLessThanOrEqual(49);
    expect((await stored(page)).obtCount).toBe(shown);
    seen.add(n);
  }
  expect(seen.size).toBeGreaterThan(3);
});

test('with the server list open each change reaches both cards without rebuilding them', async ({ page }) => {
  await open(page, { storage: { obtCount: '30' }, random: [0], clock: true });
  await page.getByRole('button', { name: 'Список серверов' }).click();
  await expect(page.locator('#content article')).toHaveCount(1);
  await page.evaluate(() => document.querySelectorAll('article').forEach((a) => { a.__kept = true; }));
  for (let i = 0; i < 4; i++) {
    await queueRandom(page, 0, 0.5, 0);  // up by 1, next change after 21 s
    const before = await counts(page);
    await page.clock.runFor(21000);
    const after = await counts(page);
    expect(after).toEqual([String(Number(before[0]) + 1), String(Number(before[0]) + 1)]);
    expect((await stored(page)).obtCount).toBe(after[0]);
  }
  expect(await page.$$eval('article', (as) => as.map((a) => a.__kept === true))).toEqual([true, true]);
  expect(await page.locator('[id="status"]').count()).toBe(1);
});

test('one timer chain, whatever the page does in between', async ({ page }) => {
  await open(page, { storage: { obtCount: '30', obtFolderName: 'Vexmoor' }, random: [0], clock: true });
  // Every change: up by 1 and the next one 21 s later.
  await queueRandom(page, ...Array(12).fill([0, 0.5, 0]).flat());
  await page.getByRole('button', { name: 'Список серверов' }).click();
  await page.locator('#content .fav').click();
  await page.locator('#content .pick').click();
  await page.locator('#star').click();
  await page.locator('#nickname').fill('Alex_01');
  await page.getByRole('button', { name: 'Играть' }).click();
  await page.getByRole('button', { name: 'Понятно' }).click();
  await page.clock.runFor(3 * 21000);
  expect(await counts(page)).toEqual(['33']);
  await page.clock.runFor(20999);
  expect(await counts(page)).toEqual(['33']);
});
