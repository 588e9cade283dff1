// In-page readers for the style tests: computed values, and declared values normalised by
// the browser so that a table can name `#ffcb6d` or `73% center` as the sheet writes them.
const { expect } = require('@playwright/test');

// The computed value of one property of the first element matching selector (or its pseudo).
async function computed(page, selector, prop, pseudo = null) {
  return page.evaluate(({ selector, prop, pseudo }) => {
    const el = document.querySelector(selector);
    if (!el) return `(no element ${selector})`;
    return getComputedStyle(el, pseudo).getPropertyValue(prop);
  }, { selector, prop, pseudo });
}

// What the browser computes for a declared value on a plain element: the form computed() returns.
async function normalised(page, prop, value) {
  return page.evaluate(({ prop, value }) => {
    const probe = document.createElement('div');
    probe.style.setProperty(prop, value);
    if (!probe.style.getPropertyValue(prop)) return `(invalid ${prop}: ${value})`;
    document.body.append(probe);
    const out = getComputedStyle(probe).getPropertyValue(prop);
    probe.remove();
    return out;
  }, { prop, value });
}

// Waits out transitions: polls until the property settles on the expected declared value.
async function expectStyle(page, selector, prop, value, pseudo = null) {
  const want = await normalised(page, prop, value);
  await expect.poll(() => computed(page, selector, prop, pseudo), { message: `${selector}${pseudo || ''} ${prop}`, timeout: 3000 })
    .toBe(want);
}

module.exports = { computed, normalised, expectStyle };
