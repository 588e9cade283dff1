// The page document as built: its byte form, the inlined assets, the static markup tree, and how
// it loads in Chromium from its file URL with the machine offline.
const fs = require('fs');
const path = require('path');
const { test, expect, open } = require('./script-fixture');
const { pagePath, pageUrl, pageVersion } = require('./env');

const root = path.resolve(__dirname, '../..');
const fontDir = path.join(root, 'node_modules/@expo-google-fonts/oswald');
const TAIL = '</script></html>';
const TITLE = 'VexmoorRP • ОБТ';
const NOSCRIPT = 'Для запуска скачайте файл и откройте его в Edge или Chrome с включённым JavaScript.';

// The inlined assets: the file each data URI must decode to, and its prefix.
const ASSETS = {
  EMBLEM: { file: path.join(root, 'page/assets/emblem.png'), mime: 'image/png' },
  SCENE: { file: path.join(root, 'page/assets/scene.png'), mime: 'image/png' },
  TRACK: { file: path.join(root, 'page/assets/track.mp3'), mime: 'audio/mpeg' },
  FONT: { file: path.join(fontDir, '700Bold/Oswald_700Bold.ttf'), mime: 'font/ttf' },
};
for (const a of Object.values(ASSETS)) a.uri = `data:${a.mime};base64,` + fs.readFileSync(a.file).toString('base64');

const bytes = fs.readFileSync(pagePath);
const doc = bytes.toString('utf8');

// A data URI as the page reports it back: long values are compared by prefix, length and ends.
function summary(value) {
  return value && value.startsWith('data:') && value.length > 200
    ? `${value.slice(0, value.indexOf(',') + 1)}[${value.length}]${value.slice(-40)}` : value;
}


test.describe('byte form', () => {
  test('UTF-8 without BOM, LF only, the fixed head and the closing tail after a line feed', () => {
    expect(Buffer.from(doc, 'utf8').equals(bytes), 'valid UTF-8').toBe(true);
    expect(bytes.subarray(0, 3).equals(Buffer.from([0xef, 0xbb, 0xbf]))).toBe(false);
    expect(bytes.includes(0x0d)).toBe(false);
    expect(doc.startsWith('<!doctype html><html lang="ru"><meta charset="utf-8">'
      + '<meta name="viewport" content="width=device-width, initial-scale=1">'
      + `<title>${TITLE}</title>\n<!--\n`)).toBe(true);
    expect(bytes.subarray(-16).toString('latin1')).toBe(TAIL);
    expect(doc.endsWith('\n' + TAIL)).toBe(true);
  });

  test('the pieces stand in their order, each line break where the document names one', () => {
    // Everything outside the licence comment, the style text and the script text, with the
    // data URIs folded: each line of it, by what opens and what closes it.
    const styleOpen = doc.indexOf('<style>\n') + 8, styleClose = doc.indexOf('\n</style>\n');
    const scriptOpen = doc.lastIndexOf('<script>\n') + 9;
    const outside = (doc.slice(0, doc.indexOf('<!--\n')) + '<!---->'
      + doc.slice(doc.indexOf('\n\n-->') + 5, styleOpen) + 'STYLE\n' + doc.slice(styleClose + 1, scriptOpen) + 'SCRIPT')
      .replace(/data:[a-z]+\/[a-z]+;base64,[A-Za-z0-9+/=]*/g, 'URI');
    const LINES = [
      ['<!doctype html><html lang="ru"><meta charset="utf-8">', `<title>${TITLE}</title>`],
      ['<!---->', '<!---->'],
      ['<link rel="icon" href="URI">', '<style>'],
      ['STYLE', 'STYLE'],
      ['</style>', '</style>'],
      ['<noscript>', 'onclick="fullscreen()"></button></header>'],
      ['<section>', 'Открытое бета-тестирование</div>'],
      ['<div class="entry">', 'onclick="favorite()"></button></div></section>'],
      ['<div class="dock"><div class="serverPanel">', '<div id="cards" class="cards"></div></div>'],
      ['<aside id="radio"><div class="cover">', '<span></span></div>'],
      ['<div class="tune">', '<strong>After Sunset</strong>'],
      ['<input aria-label="Громкость музыки"', 'value="35"></div>'],
      ['<button id="listen"', '</svg></button></aside></div>'],
      ['<audio id="track"', '</span></footer></main>'],
      ['<dialog id="modal">', '<div id="content"></div></dialog>'],
      ['<script>', '<script>'],
      ['SCRIPT', 'SCRIPT'],
    ];
    const lines = outside.split('\n');
    expect(lines.map((l, n) => {
      const [open, close] = LINES[n] || ['', ''];
      return l.startsWith(open) && l.endsWith(close) ? LINES[n] : [l.slice(0, 40), l.slice(-40)];
    })).toEqual(LINES);
    // No tab, no run of spaces and no space next to a tag outside the texts that carry one.
    expect(outside).not.toMatch(/\t| {2}/);
    expect(outside.match(/> | </g)).toEqual(['> ', ' <']);  // the status row's and the list button's space
  });

  test('each data URI decodes to its committed file and stands where the page uses it', () => {
    const found = [...doc.matchAll(/(href="|src="|url\()data:([a-z]+\/[a-z]+);base64,([A-Za-z0-9+/]*={0,2})(.)/g)]
      .map(m => [m[1] + '…' + m[4], m[2], m[3]]);
    const byUri = uri => Object.keys(ASSETS).find(k => ASSETS[k].uri === uri) || `unknown ${uri.slice(0, 40)}`;
    expect(found.map(([where, mime, b64]) => [where, byUri(`data:${mime};base64,${b64}`)])).toEqual([
      ['href="…"', 'EMBLEM'], // the icon link
      ['url(…)', 'FONT'], // the font-face rule that opens the style sheet
      ['url(…)', 'EMBLEM'], // the music widget's cover
      ['src="…"', 'SCENE'],
      ['src="…"', 'EMBLEM'], // the wordmark
      ['src="…"', 'TRACK'],
    ]);
    // Every "data:" of the document is one of these; none is broken by a line feed.
    expect(doc.split('data:').length - 1).toBe(found.length);
    for (const [, , b64] of found) expect(Buffer.from(b64, 'base64').toString('base64')).toBe(b64);
    expect(doc.split(ASSETS.EMBLEM.uri).length - 1).toBe(3);
  });

  test('the asset files are of the kinds and sizes the page is drawn for', () => {
    const png = file => {
      const b = fs.readFileSync(file);
      return { signature: b.subarray(0, 8).toString('hex'), width: b.readUInt32BE(16), height: b.readUInt32BE(20),
        depth: b[24], colour: b[25], interlace: b[28] };
    };
    const sig = '89504e470d0a1a0a';
    expect(png(ASSETS.EMBLEM.file)).toEqual({ signature: sig, width: 256, height: 256, depth: 8, colour: 6, interlace: 0 });
    expect(png(ASSETS.SCENE.file)).toEqual({ signature: sig, width: 1672, height: 941, depth: 8, colour: 2, interlace: 0 });
    // The scene is most of the page's weight; its detail has to stay within this.
    expect(fs.statSync(ASSETS.SCENE.file).size).toBeLessThan(1_100_000);
    const mp3 = fs.readFileSync(ASSETS.TRACK.file);
    expect(mp3.subarray(0, 4).toString('latin1')).toBe('ID3\x04');
    const tagEnd = 10 + ((mp3[6] << 21) | (mp3[7] << 14) | (mp3[8] << 7) | mp3[9]);
    // First frame header (the encoder's info frame, which carries the delay and padding that a
    // gapless decoder trims): sync, MPEG-1 Layer III, a real bit rate (neither free nor invalid),
    // 44,100 Hz, joint stereo.
    expect(mp3[tagEnd]).toBe(0xff);
    expect(mp3[tagEnd + 1] & 0xfe).toBe(0xfa);
    expect(mp3[tagEnd + 2] >> 4).toBeGreaterThan(0);
    expect(mp3[tagEnd + 2] >> 4).toBeLessThan(15);
    expect((mp3[tagEnd + 2] >> 2) & 3).toBe(0);
    expect(mp3[tagEnd + 3] >> 6).toBe(1);
    const side = tagEnd + 4 + 32;  // MPEG-1 stereo side information is 32 bytes
    expect(mp3.subarray(side, side + 4).toString('latin1')).toMatch(/^(Xing|Info)$/);
    expect(fs.statSync(ASSETS.FONT.file).size).toBe(87600);
  });

  test('the licence comment carries the font package notice and licence, line for line', () => {
    const start = doc.indexOf('\n<!--\n') + 1;
    const end = doc.indexOf('\n-->\n', start) + 4;
    const lines = doc.slice(start, end).split('\n');
    const licence = fs.readFileSync(path.join(fontDir, 'LICENSE_FONT'), 'utf8').replace(/\r\n/g, '\n').replace(/\n+$/, '');
    expect(lines).toEqual(['<!--', ...licence.split('\n'), '', '-->']);
    // What the licence text itself must hold, in this order.
    const inner = lines.slice(1, -1);
    expect(inner[0]).toMatch(/^Copyright \d{4} The Oswald Project Authors \(https:\/\/github\.com\/googlefonts\/OswaldFont\)$/);
    expect(inner.slice(1, 8)).toEqual(['',
      'This Font Software is licensed under the SIL Open Font License, Version 1.1.',
      'This license is copied below, and is also available with a FAQ at:',
      'https://scripts.sil.org/OFL', '', '',
      '-----------------------------------------------------------']);
    expect(inner.slice(8, 10)).toEqual(['SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007', inner[7]]);
    const order = ['PREAMBLE', 'DEFINITIONS', 'PERMISSION & CONDITIONS', '1) ', '2) ', '3) ', '4) ', '5) ', 'TERMINATION', 'DISCLAIMER'];
    const at = order.map(head => inner.findIndex(l => l.startsWith(head)));
    expect(at.every((i, n) => i > 9 && (n === 0 || i > at[n - 1])), `headings at ${at}`).toBe(true);
    expect(inner[inner.length - 2]).toBe('OTHER DEALINGS IN THE FONT SOFTWARE.');
    expect(inner[inner.length - 1]).toBe('');
  });
});

// The static markup: selector (one element, or `count` of them), attributes (the full set),
// text content, and the tags of its children. `$NAME` stands for an asset's data URI.
const TREE = [
  ['head > meta:nth-of-type(1)', { charset: 'utf-8' }],
  ['head > meta:nth-of-type(2)', { name: 'viewport', content: 'width=device-width, initial-scale=1' }],
  ['head > title', {}, TITLE],
  ['head > link', { rel: 'icon', href: '$EMBLEM' }],
  ['body > img#carScene', { id: 'carScene', alt: '', 'aria-hidden': 'true', fetchpriority: 'high', src: '$SCENE' }, '', []],
  ['body > main', {}, null, ['header', 'section', 'div', 'audio', 'footer']],
  ['main > header', {}, null, ['div', 'nav', 'button', 'button', 'button']],
  ['header > div.wordmark', { class: 'wordmark' }, 'VexmoorRP', ['img', 'div']],
  ['.wordmark > img', { alt: '', src: '$EMBLEM' }],
  ['.wordmark > div.brand', { class: 'brand' }, 'VexmoorRP', ['b']],
  ['.brand > b', {}, 'RP', []],
  ['header > nav', {}, null, ['button', 'button', 'button', 'button']],
  ['nav > button:nth-child(1)', { onclick: 'home()' }, 'Главная', []],
  ['nav > button:nth-child(2)', { onclick: 'servers()' }, 'Серверы', []],
  ['nav > button:nth-child(3)', { onclick: 'news()' }, 'Новости', []],
  ['nav > button#folderButton:nth-child(4)', { id: 'folderButton', class: 'needsFolder', onclick: 'folderDialog()' }, 'Папка Vexmoor!', ['svg', 'span']],
  ['#folderButton > span#folderBadge', { id: 'folderBadge' }, '!', []],
  ['header > button.push:nth-child(3)', { class: 'push', title: 'Профиль', onclick: 'settings()' }, '', ['span', 'span']],
  ['.push > span#avatar', { id: 'avatar', class: 'avatar' }, '', []],
  ['.push > span#user', { id: 'user' }, '', []],
  ['header > button:nth-child(4)', { class: 'square', 'data-icon': 'gear', title: 'Настройки', onclick: 'settings()' }, '', []],
  ['header > button:nth-child(5)', { class: 'square', 'data-icon': 'full', title: 'Во весь экран', onclick: 'fullscreen()' }, '', []],
  ['main > section', {}, null, ['div', 'h1', 'div', 'div', 'div']],
  ['section > div#number:nth-child(1)', { class: 'eyebrow', id: 'number' }, '', []],
  ['section > h1#city', { id: 'city' }, '', []],
  ['section > div#stats', { class: 'row', id: 'stats' }, ' Открытое бета-тестирование', ['i']],
  ['#stats > i', {}, '', []],
  ['section > div.entry', { class: 'entry' }, null, ['label', 'div', 'div']],
  ['.entry > label', { for: 'nickname' }, 'Ник игрока', []],
  ['.entry > div.nickbox', { class: 'nickbox' }, '', ['svg', 'input']],
  ['.nickbox > input#nickname', { id: 'nickname', type: 'text', placeholder: 'Например, Alex_01', maxlength: '24',
    autocomplete: 'off', spellcheck: 'false', 'aria-describedby': 'error' }],
  ['.entry > div#error', { id: 'error', role: 'alert', hidden: '' }, 'Введите ник в лаунчере, чтобы продолжить.', []],
  ['section > div.row.actions', { class: 'row actions' }, 'Играть', ['button', 'button']],
  ['.actions > button.play', { class: 'play', onclick: 'play()' }, 'Играть', ['svg']],
  ['.actions > button#star', { class: 'square', id: 'star', onclick: 'favorite()' }, '', []],
  ['main > div.dock', { class: 'dock' }, null, ['div', 'aside']],
  ['.dock > div.serverPanel', { class: 'serverPanel' }, 'СерверСписок серверов ', ['div', 'div']],
  ['.serverPanel > div.line', { class: 'line' }, null, ['h3', 'button']],
  ['.serverPanel h3', {}, 'Сервер', []],
  ['.serverPanel .line > button', { class: 'push', onclick: 'servers()' }, 'Список серверов ', ['span']],
  ['.serverPanel .line > button > span', { 'data-icon': 'arrow' }, '', []],
  ['.serverPanel > div#cards', { id: 'cards', class: 'cards' }, '', []],
  ['.dock > aside#radio', { id: 'radio' }, null, ['div', 'div', 'button']],
  ['#radio > div.cover', { class: 'cover' }, '', ['span', 'span', 'span', 'span', 'span']],
  ['.cover > span', {}, '', [], 5],
  ['#radio > div.tune', { class: 'tune' }, 'MIRAVO FMAfter Sunset\n', ['div', 'strong', 'input']],
  ['.tune > div.fm', { class: 'fm' }, 'MIRAVO FM', []],
  ['.tune > strong', {}, 'After Sunset', []],
  ['.tune > input#vol', { 'aria-label': 'Громкость музыки', type: 'range', id: 'vol', min: '0', max: '100', value: '35' }],
  ['#radio > button#listen', { id: 'listen', 'aria-label': 'Включить музыку', title: 'Включить музыку', onclick: 'toggleRadio()' }, '', ['svg']],
  ['main > audio#track', { id: 'track', preload: 'none', loop: '', src: '$TRACK' }, '', []],
  ['main > footer', {}, null, ['span', 'span']],
  ['footer > span:nth-child(1)', {}, `VexmoorRP \u00a0 / \u00a0 v${pageVersion}`, []],
  ['footer > span:nth-child(2)', {}, 'Демо-режим', []],
  ['body > dialog#modal', { id: 'modal' }, '', ['div', 'div']],
  ['#modal > div.line', { class: 'line' }, '', ['h2', 'button']],
  ['#modal .line > h2#titleBox', { id: 'titleBox' }, '', []],
  ['#modal .line > button', { class: 'square', 'data-icon': 'close', title: 'Закрыть', onclick: 'modal.close()' }, '', []],
  ['#modal > div#content', { id: 'content' }, '', []],
  ['body > script', {}],
];

// The four inline icons: where each stands (always its container's first child), the attributes
// of its svg element, and its shapes.
const ICONS = [
  ['#folderButton', { viewBox: '0 0 24 24', fill: 'none', stroke: 'currentColor', 'stroke-width': '1.8', 'stroke-linejoin': 'round' },
    [['path', { d: 'M2 7V5a1 1 0 011-1h6l3 3h9a1 1 0 011 1v10a2 2 0 01-2 2H4a2 2 0 01-2-2ZM2 10h20' }]]],
  ['.nickbox', { viewBox: '0 0 24 24', fill: 'none', stroke: 'currentColor', 'stroke-width': '1.8' },
    [['circle', { cx: '12', cy: '7', r: '4' }], ['path', { d: 'M4 21v-2a6 6 0 016-6h4a6 6 0 016 6v2' }]]],
  ['.actions > .play', { viewBox: '0 0 24 24' },
    [['path', { d: 'M5 3 Q5 1 7 2 L21 11 Q22 12 21 13 L7 22 Q5 23 5 21Z', fill: 'currentColor' }]]],
  ['#listen', { viewBox: '0 0 24 24', fill: 'currentColor' }, [['path', { d: 'M6 3L21 12L6 21Z' }]]],
];

const IDS = ['carScene', 'folderButton', 'folderBadge', 'avatar', 'user', 'number', 'city', 'stats', 'nickname', 'error',
  'star', 'cards', 'radio', 'vol', 'listen', 'track', 'modal', 'titleBox', 'content'];
const CLASSES = ['wordmark', 'brand', 'needsFolder', 'push', 'avatar', 'square', 'eyebrow', 'row', 'entry', 'nickbox',
  'actions', 'play', 'dock', 'serverPanel', 'line', 'cards', 'cover', 'tune', 'fm'];
const CLICKS = ['home()', 'servers()', 'news()', 'folderDialog()', 'settings()', 'settings()', 'fullscreen()', 'play()',
  'favorite()', 'servers()', 'toggleRadio()', 'modal.close()'];
// Every text node of white space alone, by the element (or comment) right before it.
const BREAKS = ['title', '#comment', 'style', 'header', 'div#stats', 'section', 'div.serverPanel', 'div.cover', 'strong',
  'div.tune', 'div.dock', 'main', 'dialog#modal'];

test.describe('static markup, scripts off', () => {
  test.use({ javaScriptEnabled: false });
  test.beforeEach(async ({ context }) => { await context.setOffline(true); });

  test('every element of the tree with its attributes, texts and children', async ({ page }) => {
    await open(page);
    const got = await page.evaluate(rows => rows.map(([sel]) => {
      const els = [...document.querySelectorAll(sel)];
      return els.map(el => ({
        attrs: Object.fromEntries(el.getAttributeNames().map(n => {
          const v = el.getAttribute(n);
          return [n, v.startsWith('data:') && v.length > 200 ? `${v.slice(0, v.indexOf(',') + 1)}[${v.length}]${v.slice(-40)}` : v];
        })),
        text: el.textContent,
        kids: [...el.children].map(k => k.localName),
      }));
    }), TREE);
    TREE.forEach(([sel, attrs, text, kids, count = 1], n) => {
      expect(got[n].length, `${sel}: elements`).toBe(count);
      const want = Object.fromEntries(Object.entries(attrs).map(([k, v]) => [k, v.startsWith('$') ? summary(ASSETS[v.slice(1)].uri) : v]));
      for (const el of got[n]) {
        expect(el.attrs, `${sel}: attributes`).toEqual(want);
        if (text != null) expect(el.text, `${sel}: text`).toBe(text);
        if (kids) expect(el.kids, `${sel}: children`).toEqual(kids);
      }
    });
  });

  test('ids, classes, click handlers, icon slots, the head and the body in document order', async ({ page }) => {
    await open(page);
    const got = await page.evaluate(() => {
      const all = [...document.querySelectorAll('*')];
      return {
        head: [...document.head.children].map(e => e.localName),
        body: [...document.body.children].map(e => e.localName),
        ids: all.filter(e => e.id).map(e => e.id),
        classes: [...new Set(all.flatMap(e => [...e.classList]))],
        clicks: all.filter(e => e.hasAttribute('onclick')).map(e => e.getAttribute('onclick')),
        handlers: all.flatMap(e => e.getAttributeNames().filter(n => n.startsWith('on') && n !== 'onclick')),
        icons: [...document.querySelectorAll('[data-icon]')].map(e => [e.dataset.icon, e.childNodes.length]),
        svgs: document.querySelectorAll('svg').length,
        dialog: [modal.open, modal.hasAttribute('open'), titleBox.childNodes.length, content.childNodes.length],
      };
    });
    expect(got.head).toEqual(['meta', 'meta', 'title', 'link', 'style', 'noscript']);
    expect(got.body).toEqual(['img', 'main', 'dialog', 'script']);
    expect(got.ids).toEqual(IDS);
    expect(got.classes.sort()).toEqual([...CLASSES].sort());
    expect(got.clicks).toEqual(CLICKS);
    expect(got.handlers).toEqual([]);
    expect(got.icons).toEqual([['gear', 0], ['full', 0], ['arrow', 0], ['close', 0]]);
    expect(got.svgs).toBe(ICONS.length);
    expect(got.dialog).toEqual([false, false, 0, 0]);
  });

  test('the four inline icons, first in their containers, with exact attributes and path data', async ({ page }) => {
    await open(page);
    const got = await page.evaluate(sels => sels.map(sel => {
      const box = document.querySelector(sel), svg = box.firstChild;
      const attrs = el => Object.fromEntries(el.getAttributeNames().map(n => [n, el.getAttribute(n)]));
      return svg.localName === 'svg' ? [attrs(svg), [...svg.childNodes].map(s => [s.localName, attrs(s)])] : svg.nodeName;
    }), ICONS.map(i => i[0]));
    ICONS.forEach(([sel, attrs, shapes], n) => expect(got[n], sel).toEqual([attrs, shapes]));
  });

  test('white space between elements only at the named line breaks; style and script text framed by line feeds', async ({ page }) => {
    await open(page);
    const got = await page.evaluate(() => {
      const label = n => n.nodeType === 8 ? '#comment'
        : n.localName + (n.id ? '#' + n.id : n.classList.length ? '.' + n.classList[0] : '');
      const walker = document.createTreeWalker(document, NodeFilter.SHOW_TEXT);
      const breaks = [], odd = [];
      for (let t; (t = walker.nextNode());) {
        if (t.parentNode.closest('style,script')) continue;
        if (/^\s+$/.test(t.data)) breaks.push(t.data === '\n' && t.previousSibling ? label(t.previousSibling) : JSON.stringify(t.data));
        else if (/[\n\t\r]|  /.test(t.data)) odd.push(t.data);
      }
      const style = document.querySelector('style').textContent, script = document.querySelector('script').textContent;
      const comments = document.createTreeWalker(document, NodeFilter.SHOW_COMMENT);
      let count = 0;
      while (comments.nextNode()) count++;
      return { breaks, odd, comments: count,
        style: [style[0], style.slice(1, 55), style.slice(-1)], script: [script[0], script.slice(-1)],
        body: document.body.firstChild.nodeType === 3 ? document.body.firstChild.data : null };
    });
    expect(got.breaks).toEqual(BREAKS);
    expect(got.odd).toEqual([]);
    expect(got.comments).toBe(1);
    expect(got.style).toEqual(['\n', '@font-face{font-family:O;src:url(data:font/ttf;base64,', '\n']);
    expect(got.script).toEqual(['\n', '\n']);
    // Without scripts the parser moves the noscript text out of the head: it is what the page shows.
    expect(got.body).toBe(NOSCRIPT);
    expect(doc).toContain(`<noscript>${NOSCRIPT}</noscript>`);
    expect(doc).toContain(`<span>VexmoorRP &nbsp; / &nbsp; v${pageVersion}</span>`);
  });
});

test.describe('in the browser, offline', () => {
  test.beforeEach(async ({ context }) => { await context.setOffline(true); });

  test('loads with no request but the document, no console error, the title and a closed dialog', async ({ page }) => {
    const requests = [], errors = [];
    page.on('request', r => requests.push(r.url()));
    page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', e => errors.push(String(e)));
    await open(page);
    // Whatever the page could still ask for after its load (its images and its font) has come:
    // the images decoded, the fonts ready, and a frame painted with them.
    await page.evaluate(async () => {
      await Promise.all([...document.images].map(i => i.decode()));
      await document.fonts.ready;
      await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
    });
    expect(requests).toEqual([pageUrl]);
    expect(errors).toEqual([]);
    expect(await page.title()).toBe(TITLE);
    expect(await page.evaluate(() => document.querySelector('noscript').textContent)).toBe(NOSCRIPT);
    expect(await page.evaluate(() => [modal.open, titleBox.textContent, content.innerHTML])).toEqual([false, '', '']);
  });

  test('the font face O is loaded, declares nothing but its family and source, and draws Cyrillic', async ({ page }) => {
    await open(page);
    const got = await page.evaluate(async () => {
      await document.fonts.load('40px O', 'ВексморРП');
      await document.fonts.ready;
      const rule = document.styleSheets[0].cssRules[0];
      const faces = [...document.fonts].filter(f => f.family === 'O' || f.family === '"O"');
      const ctx = document.createElement('canvas').getContext('2d');
      const width = (font, text) => { ctx.font = font; return ctx.measureText(text).width; };
      const cyr = 'Открытое бета-тестирование ЁЖЩЮЯ', lat = 'VexmoorRP After Sunset';
      return {
        rule: rule instanceof CSSFontFaceRule && [...rule.style].sort(),
        faces: faces.map(f => [f.status, f.weight, f.style]),
        check: document.fonts.check('40px O', cyr),
        widths: [cyr, lat].map(t => [width('40px O, serif', t), width('40px O, monospace', t), width('40px serif', t), width('40px monospace', t)]),
      };
    });
    expect(got.rule).toEqual(['font-family', 'src']);
    expect(got.faces).toEqual([['loaded', 'normal', 'normal']]);
    expect(got.check).toBe(true);
    for (const [withSerif, withMono, serif, mono] of got.widths) {
      // Both fallbacks give one width, so every glyph came from O, and it is neither fallback's.
      expect(withSerif).toBeCloseTo(withMono, 3);
      expect(Math.abs(withSerif - serif)).toBeGreaterThan(5);
      expect(Math.abs(withSerif - mono)).toBeGreaterThan(5);
    }
  });

  test('the images decode at their sizes and the track at about forty seconds', async ({ page }) => {
    await open(page);
    const got = await page.evaluate(async () => {
      const size = async img => { await img.decode(); return [img.naturalWidth, img.naturalHeight]; };
      const audio = new Audio(track.src);
      audio.preload = 'metadata';
      const duration = await new Promise(done => { audio.onloadedmetadata = () => done(audio.duration); audio.onerror = () => done(-1); });
      return { scene: await size(carScene), emblem: await size(document.querySelector('.wordmark img')), duration };
    });
    expect(got.scene).toEqual([1672, 941]);
    expect(got.emblem).toEqual([256, 256]);
    expect(got.duration).toBeGreaterThan(39.5);
    expect(got.duration).toBeLessThan(40.5);
  });

  test('the label "Ник игрока" focuses the field, which takes at most 24 characters', async ({ page }) => {
    await open(page);
    await page.getByText('Ник игрока', { exact: true }).click();
    await expect(page.locator('#nickname')).toBeFocused();
    await page.keyboard.type('A'.repeat(30));
    await expect(page.locator('#nickname')).toHaveValue('A'.repeat(24));
  });
});
