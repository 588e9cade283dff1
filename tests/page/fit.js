// What sticks out of the page's boxes as laid out now, and every dialog body: shared by the Chromium and Firefox tiers, run in the page.

// The page's faults of fit, each a line: the document wider than its window (a sideways
// scrollbar), the open dialog's content wider than its box, a control of the screen now in reach
// (the open dialog's, else the page's) reaching past the window's sides, and anything inside a
// panel of that screen reaching past its box: the server card and the music widget on either
// side or at the top or bottom, the dialog on either side (it scrolls down on its own). Passed to
// page.evaluate as it is.
function faults() {
  const out = [];
  const root = document.documentElement;
  const dialog = document.getElementById('modal');
  const name = (el) => `${el.tagName.toLowerCase()}${el.id ? '#' + el.id : ''}${el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\s+/).join('.') : ''}`
    + ` «${el.textContent.trim().slice(0, 16)}»`;
  const box = (el) => el.getBoundingClientRect();
  if (root.scrollWidth > root.clientWidth) out.push(`the page is ${root.scrollWidth} px wide in a window of ${root.clientWidth}`);
  if (dialog.open && dialog.scrollWidth > dialog.clientWidth) out.push(`the dialog's content is ${dialog.scrollWidth} px wide in ${dialog.clientWidth}`);
  const scope = dialog.open ? dialog : document.querySelector('main');
  for (const el of scope.querySelectorAll('button, input')) {
    if (!el.checkVisibility()) continue;
    const r = box(el);
    if (r.left < -0.5 || r.right > root.clientWidth + 0.5) out.push(`${name(el)} spans ${Math.round(r.left)} to ${Math.round(r.right)} in a window of ${root.clientWidth}`);
  }
  const panels = dialog.open ? [...[...dialog.querySelectorAll('article')].map((el) => [el, true]), [dialog, false]]
    : [...document.querySelectorAll('main article, #radio')].map((el) => [el, true]);
  for (const [panel, vertical] of panels) {
    if (!panel.checkVisibility()) continue;
    const p = box(panel);
    for (const el of panel.querySelectorAll('*')) {
      if (!el.checkVisibility()) continue;
      const range = document.createRange();
      range.selectNodeContents(el);
      const rects = el.children.length ? [box(el)] : [box(el), ...range.getClientRects()];
      const past = Math.max(...rects.filter((r) => r.width || r.height).map((r) => Math.max(p.left - r.left, r.right - p.right,
        ...(vertical ? [p.top - r.top, r.bottom - p.bottom] : []))));
      if (past > 0.5) out.push(`${name(el)} reaches ${Math.round(past)} px past ${name(panel)}`);
    }
  }
  return out;
}

// Every body the dialog shows, by its title, opened by the page's own functions, in a page
// whose storage holds a nickname and a folder. The two notices show only when the browser
// fails, so it is made to fail.
const bodies = [
  ['Серверы', () => servers()],
  ['Настройки', () => settings()],
  ['Новости', () => news()],
  ['Папка Vexmoor', () => folderDialog()],
  ['Доступ закрыт', () => play()],
  ['Полный экран', () => {
    Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('refused'));
    fullscreen();
  }],
  ['Miravo FM', () => {
    HTMLMediaElement.prototype.play = () => Promise.reject(new DOMException('no audio', 'NotSupportedError'));
    toggleRadio();
  }],
];

// A window size in every width band (and the narrowest phone), and short windows in which the
// taller bodies scroll inside the dialog, so that its own scrollbar takes its width too.
const bandSizes = [[1280, 800], [1000, 800], [900, 800], [820, 800], [700, 800], [600, 800], [390, 844], [360, 640],
  [1280, 560], [700, 480], [360, 480]];

module.exports = { faults, bodies, bandSizes };
