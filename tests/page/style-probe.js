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

// Rows of selector, property, declared value and pseudo-element (optional). For each, every
// longhand of the declaration is read twice: as the element computes it now, and as it computes
// with that declaration alone. The second reading is made on the element itself, the declaration
// set inline and important, so that em, % and auto resolve in the element's own context, and its
// inline style is then put back; transitions are held off meanwhile (on pseudo-elements too), so
// that none starts. A pseudo-element cannot carry an inline style: its element is marked for a
// moment and the declaration set, important, on that mark's pseudo-element instead.
async function declared(page, rows) {
  return page.evaluate((rows) => {
    const longhands = (prop, value) => {
      const decl = document.createElement('div').style;
      decl.setProperty(prop, value);
      return [...decl];
    };
    const read = (names, target, pseudo = null) => Object.fromEntries(names.map((n) => [n, getComputedStyle(target, pseudo).getPropertyValue(n)]));
    const now = rows.map(([selector, prop, value, pseudo]) => {
      const el = document.querySelector(selector);
      return el && read(longhands(prop, value), el, pseudo);
    });
    const hold = document.createElement('style');
    hold.textContent = '*,::before,::after{transition:none!important}';
    document.head.append(hold);
    const out = rows.map(([selector, prop, value, pseudo], i) => {
      const el = document.querySelector(selector);
      const names = longhands(prop, value);
      if (!el) return { error: `no element ${selector}` };
      if (!names.length) return { error: `invalid ${prop}: ${value}` };
      if (pseudo) {
        el.setAttribute('data-probe', '');
        const rule = document.createElement('style');
        rule.textContent = `[data-probe]${pseudo}{${prop}:${value}!important}`;
        document.head.append(rule);
        const want = read(names, el, pseudo);
        rule.remove();
        el.removeAttribute('data-probe');
        read(names, el, pseudo);
        return { now: now[i], want };
      }
      const inline = el.getAttribute('style');
      el.style.setProperty(prop, value, 'important');
      const took = el.style.getPropertyValue(names[0]) !== '';
      const want = read(names, el);
      if (inline === null) el.removeAttribute('style'); else el.setAttribute('style', inline);
      read(names, el);
      return took ? { now: now[i], want } : { error: `${selector} takes no ${prop}: ${value}` };
    });
    read(['color'], document.body);
    hold.remove();
    return out;
  }, rows);
}

// Waits out transitions: polls until the property settles on the expected declared value.
async function expectStyle(page, selector, prop, value, pseudo = null) {
  const want = await normalised(page, prop, value);
  await expect.poll(() => computed(page, selector, prop, pseudo), { message: `${selector}${pseudo || ''} ${prop}` })
    .toBe(want);
}

module.exports = { computed, normalised, declared, expectStyle };
