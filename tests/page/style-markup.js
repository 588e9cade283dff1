// The markup the page script generates (icons, server card, dialog bodies), for style tests
// that must not wait for the script, and the helpers that put it into the loaded page.
const { pageUrl } = require('./env');

const icons = {
  gear: 'M10 2h4l.7 2.7 2 .9 2.5-1.1 2.1 3.6-2 2v3.8l2 2-2.1 3.6-2.5-1.1-2 .9L14 22h-4l-.7-2.7-2-.9-2.5 1.1-2.1-3.6 2-2v-3.8l-2-2 2.1-3.6 2.5 1.1 2-.9ZM15.5 12a3.5 3.5 0 1 1-7 0 3.5 3.5 0 1 1 7 0',
  full: 'M3 9V3H9M15 3H21V9M21 15V21H15M9 21H3V15',
  star: 'M12 2l3.1 6.5 7.1 1-5.2 5 1.3 7-6.3-3.4-6.3 3.4 1.3-7-5.2-5 7.1-1Z',
  arrow: 'M8 6l6 6-6 6',
  close: 'M5 5l14 14M19 5L5 19',
};
const icon = (k) => `<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="${icons[k]}"/></svg>`;

function card({ selected = false, fav = false, online = 31, copy = false } = {}) {
  const status = copy ? 'style="color:var(--mint);font-size:13px"' : 'id="status"';
  const title = fav ? 'Убрать из избранного' : 'В избранное';
  return `<article class="${selected ? 'selected' : ''}"><button class="pick" aria-pressed="${selected}" onclick="selectServer()">`
    + `<span style="--c:var(--pink)">01</span><span>ОБТ<small title="Демонстрационный онлайн"><i></i> Онлайн <b class="count">${online}</b> / 2500</small></span>`
    + `<span ${status}>${selected ? '✓ Выбран' : 'Выбрать'}</span></button>`
    + `<button class="fav${fav ? ' on' : ''}" title="${title}" onclick="favorite()">${icon('star')}</button></article>`;
}

// Each dialog body by the title it is shown under.
const dialogs = {
  servers: ['Серверы', card({ copy: true })],
  settings: ['Настройки', '<form id="prefs"><label>Ник игрока<input id="nick" aria-describedby="nickError" maxlength="24" placeholder="Например, Alex_01" autocomplete="off"></label>'
    + '<div id="nickError" role="alert" hidden></div><p>Ник сохраняется только на этом устройстве.</p><button class="play">Сохранить</button></form>'],
  news: ['Новости', '<p class="tag">Обновление 1.6</p><h3>Открытое бета-тестирование</h3>'
    + '<p>В списке серверов доступен ОБТ. Укажите папку Vexmoor, выберите сервер, введите ник и нажмите «Играть».</p><p>Это демоверсия лаунчера.</p>'],
  folder: ['Папка Vexmoor', '<form id="folderForm"><p>Выберите корневую папку игры или введите её название вручную.</p>'
    + '<button type="button" id="browseFolder">Выбрать папку на компьютере</button><label for="folderInput">Название папки или путь</label>'
    + '<input id="folderInput" autocomplete="off" placeholder="Например, Vexmoor" aria-describedby="folderError"><div id="folderError" role="alert" hidden></div>'
    + '<small>В демо сохраняется только название папки. Лаунчер не проверяет и не загружает файлы игры.</small>'
    + '<button class="play">Сохранить</button><button type="button" id="forgetFolder" hidden>Сбросить выбор</button></form>'],
  access: ['Доступ закрыт', '<div class="notice"><div class="lock"><svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round">'
    + '<rect x="4" y="10" width="16" height="12" rx="3"/><path d="M7 10V7a5 5 0 0 1 10 0v3M12 15v3"/><circle cx="12" cy="15" r="1"/></svg></div>'
    + '<h3>Вы не участвуете в ОБТ</h3><p>Для вашего ника нет доступа к серверу.</p><button class="play" onclick="modal.close()">Понятно</button></div>'],
  notice: ['Полный экран', '<p>Для перехода в полноэкранный режим нажмите F11.</p>'],
};

// Fills what the script would have drawn at start-up, where it has not (yet) been drawn.
async function fillStatic(page, state = {}) {
  await page.evaluate(({ icons, cardHtml, state }) => {
    const icon = (k) => `<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="${icons[k]}"/></svg>`;
    const $ = (id) => document.getElementById(id);
    for (const el of document.querySelectorAll('[data-icon]')) if (!el.innerHTML) el.innerHTML = icon(el.dataset.icon);
    if (!$('star').innerHTML) { $('star').innerHTML = icon('star'); $('star').title = 'В избранное'; }
    if (!$('number').textContent) $('number').textContent = 'Сервер 01   /   Roleplay';
    if (!$('city').textContent) $('city').textContent = 'ОБТ';
    if (!$('user').textContent) { $('user').textContent = state.nick || 'Гость'; $('avatar').textContent = (state.nick || 'Гость')[0].toUpperCase(); }
    if (!$('cards').innerHTML) $('cards').innerHTML = cardHtml;
  }, { icons, cardHtml: card(state), state });
}

// Loads the built page at a window size, with local storage seeded before the first load
// (a fixed online count and, when asked, a stored folder), and waits for the display font.
let seeds = 0;
async function openPage(page, { width = 1280, height = 800, storage = {} } = {}) {
  await page.setViewportSize({ width, height });
  // Each call seeds once, on its own first load; a later openPage on the same page starts afresh.
  const once = `seeded${++seeds}`;
  await page.addInitScript(({ storage, once }) => {
    if (sessionStorage.getItem(once)) return;
    sessionStorage.setItem(once, '1');
    localStorage.clear();
    for (const [k, v] of Object.entries({ obtCount: '31', ...storage })) localStorage.setItem(k, v);
  }, { storage, once });
  await page.goto(pageUrl);
  await page.evaluate(() => document.fonts.ready);
  await fillStatic(page);
}

// Opens one dialog body: through the page's own entry points where the script has them
// (the access notice through Play with a folder and a valid nickname), else by injection;
// unless told not to, waits until it has finished appearing.
async function openDialog(page, kind, { settle = true } = {}) {
  const [title, html] = dialogs[kind];
  await page.evaluate(({ kind, title, html }) => {
    const real = { servers: 'servers', settings: 'settings', news: 'news', folder: 'folderDialog', access: 'play' }[kind];
    if (real && typeof window[real] === 'function') {
      if (kind === 'access') {
        window.folderName = 'Vexmoor';
        document.getElementById('nickname').value = 'Alex_01';
      }
      return window[real]();
    }
    if (typeof window.show === 'function') return window.show(title, html);
    document.getElementById('titleBox').textContent = title;
    document.getElementById('content').innerHTML = html;
    const modal = document.getElementById('modal');
    if (!modal.open) modal.showModal();
  }, { kind, title, html });
  await page.waitForFunction((title) => document.getElementById('modal').open
    && document.getElementById('titleBox').textContent === title, title);
  // The appearing animation moves the dialog for .23s; measure it where it comes to rest.
  if (settle) await page.evaluate(() => Promise.all(document.getElementById('modal').getAnimations().map((a) => a.finished)));
}

module.exports = { icon, card, dialogs, fillStatic, openPage, openDialog };
