// The launcher page's behaviour: stored state, nickname, server card and counter, dialogs, game folder, Play and music.
// A classic script on purpose: the onclick attributes of the markup call these top-level names.
// Nothing typed or stored is ever spliced into markup; such values go in as text or properties.
// Every declaration comes first; the start-up statements run together, in order, at the end.

// Element handles, bound once at start-up.
var user, avatar, city, number, stats, star, cards, modal, titleBox, content, field, warning;
var music, volume, listen, tri;

// Server flags, the simulated online count and the stored game folder name.
var fav, selected, online, folderName;

// The nickname as start-up reads it from storage: undefined when storage cannot be read.
var storedNick;

// Whether the press of the click now under way went down on the backdrop of the open dialog.
var pressedOutside = false;

// One gesture of the player: the element it began on, the touch now down (where on the screen
// it came down, what it is so far, and the value of the range it came down on), where on the
// screen the last tap came down and when it ended, and where the key now held went down.
var gestureStart = null;
var touchDown = null;
var lastTap = null;
var keyStart = null;
// Chromium's figures for touch, in px on the screen, which a pinch zoom does not change: a touch
// that moves more than 15 px from where it came down is no tap, and a tap that comes down within
// 400 ms of the last tap's end and within 20 px of where that one came down is its next tap.
var TAP_SLOP = 15;
var TAP_TIME = 400;
var TAP_SPAN = 20;

function byId(id) {
  return document.getElementById(id);
}

// The outline icons by name; start-up draws one into every element that names it in data-icon.
var icons = {
  gear: 'M10 2h4l.7 2.7 2 .9 2.5-1.1 2.1 3.6-2 2v3.8l2 2-2.1 3.6-2.5-1.1-2 .9L14 22h-4l-.7-2.7-2-.9-2.5 1.1-2.1-3.6 2-2v-3.8l-2-2 2.1-3.6 2.5 1.1 2-.9ZM15.5 12a3.5 3.5 0 1 1-7 0 3.5 3.5 0 1 1 7 0',
  full: 'M3 9V3H9M15 3H21V9M21 15V21H15M9 21H3V15',
  star: 'M12 2l3.1 6.5 7.1 1-5.2 5 1.3 7-6.3-3.4-6.3 3.4 1.3-7-5.2-5 7.1-1Z',
  arrow: 'M8 6l6 6-6 6',
  close: 'M5 5l14 14M19 5L5 19'
};
function icon(k) {
  return '<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round"><path d="' + icons[k] + '"/></svg>';
}

// Local storage may be disabled or full; a failed write simply keeps nothing, and a failed
// read gives undefined (a missing key gives null), so that each reader keeps its default.
function save(k, v) {
  try {
    localStorage.setItem(k, v);
  } catch (e) {}
}
function load(k) {
  try {
    return localStorage.getItem(k);
  } catch (e) {}
}
// The stored online count, or null when storage cannot be read.
function localStorageSafe() {
  var v = load('obtCount');
  return v === undefined ? null : v;
}

// An error line shows its message, or hides when there is none. A screen reader speaks the line
// at each change, so it is written only when its message changes: a held key or a keystroke that
// leaves the message as it was changes nothing.
function showMessage(line, text) {
  if (line.textContent !== text) {
    line.textContent = text;
  }
  if (line.hidden !== !text) {
    line.hidden = !text;
  }
}

// Nickname: the rule shared by the hero field, the settings dialog and Play.
function validate(input, msg, required) {
  var name = input.value.trim();
  var text = '';
  if (!name && required) {
    text = 'Введите ник в лаунчере, чтобы продолжить.';
  }
  if (name && (/[^A-Za-z0-9_]/.test(name) || !/[A-Za-z]/.test(name))) {
    text = 'Ник должен быть на английском языке. Используйте латинские буквы. Можно добавить цифры и знак подчёркивания.';
  }
  showMessage(msg, text);
  if (text) {
    input.setAttribute('aria-invalid', 'true');
  } else {
    input.removeAttribute('aria-invalid');
  }
  return !text;
}

// The header and storage follow the field only while its nickname is acceptable.
function profile() {
  var name = field.value.trim();
  if (!validate(field, warning, false)) {
    return;
  }
  user.textContent = name || 'Гость';
  avatar.textContent = name ? name[0].toUpperCase() : 'Г';
  save('obtNick', name);
}

function nicknameKeyDown(e) {
  if (e.key === 'Enter' && !e.isComposing) {
    play();
  }
}

// The one modal dialog: a title as text, a body as markup, opened only if it is closed.
// A late notice may replace the body that holds the focus; the focus then goes to the close
// button, where an opening puts it, rather than falling out of the dialog to the page.
function show(title, html) {
  var held = modal.open && content.contains(document.activeElement);
  titleBox.textContent = title;
  content.innerHTML = html;
  if (!modal.open) {
    pressedOutside = false;
    modal.showModal();
  } else if (held) {
    titleBox.nextElementSibling.focus();
  }
}

// A press or click on the backdrop reaches the dialog itself at a point outside its padding box.
function outsideDialog(e) {
  return e.target === modal && (e.offsetX < 0 || e.offsetX > modal.clientWidth || e.offsetY < 0 || e.offsetY > modal.clientHeight);
}

// Only a click that pressed and let go on the backdrop closes the dialog. A press inside that is
// let go outside (a text selection dragged out) and a press made before this opening of the
// dialog leave it open. A press counts whether the device reports it as a pointer press, a
// mouse press, or both.
function dialogPress(e) {
  pressedOutside = modal.open && outsideDialog(e);
}
function dialogClick(e) {
  var close = pressedOutside && outsideDialog(e);
  pressedOutside = false;
  if (close) {
    modal.close();
  }
}
// A press recorded for one opening of the dialog never counts for the next.
function dialogClosed() {
  pressedOutside = false;
}

// One gesture, one effect. A gesture of the player is a click with the rest of its multi-click,
// a tap with the rest of its multi-tap, or a key held down, and only its first activation acts.
// Its rest is what the browser counts as such: the presses it counts 2 or more, the taps that
// come down soon after the last one and close to it, a key's repeats. A drag, a swipe or a scroll
// is never a tap, so a touch counts as a rest only once it is let go as a tap; until then it does
// what it does alone. Whatever the first activation opened, closed, uncovered or changed, the
// rest does nothing, on the control it started on or on whatever now lies under it or has the
// focus: it is stopped at the window before any handler of the page sees it, with the browser's
// own action cancelled too (the focus, the range's move, a form's submission, a button's click).
// The control the gesture began on keeps what pointing at it again does: in a text field the rest
// edits the text (a double-click selects a word, a held Space types spaces), and on the volume
// range each press sets the value where it lands.
function stopRest(e) {
  e.preventDefault();
  e.stopImmediatePropagation();
}
// Whether the rest of a gesture that began on `start` acts on `el`: the same text field or range.
function keepsRest(el, start) {
  return el === start && el.localName === 'input' && (el.type === 'text' || el.type === 'range');
}
// How far apart on the screen a pointer event and a point taken from an earlier one are.
function screenDistance(e, at) {
  return Math.hypot(e.screenX - at.x, e.screenY - at.y);
}

// A mouse or pen press carries its click count in the detail of its mouse events (a touch's
// compatibility mouse events too): 2 or more is the rest of a multi-click, 1 a new gesture.
function gestureMouse(e) {
  if (e.detail < 2) {
    if (e.type === 'mousedown') {
      gestureStart = e.target;
    }
  } else if (!keepsRest(e.target, gestureStart)) {
    stopRest(e);
  }
}

// A touch's own events carry no count, and the browser acts on some before it knows what the
// touch is: a range moves on the touch itself, the page scrolls when it moves. A touch that comes
// down where and when the next tap of a multi-tap would may still become a drag, so it is let
// through, and only what it would do as a rest is held back: a range under it that the gesture
// did not begin on keeps its value while the touch is down, and if the touch ends as that tap
// nothing of the tap follows.
function gesturePointerDown(e) {
  if (e.pointerType !== 'touch' || !e.isPrimary) {
    return;
  }
  var next = !!lastTap && e.timeStamp - lastTap.time <= TAP_TIME && screenDistance(e, lastTap) <= TAP_SPAN;
  if (!next) {
    gestureStart = e.target;
  }
  touchDown = { x: e.screenX, y: e.screenY, tap: true, rest: next && !keepsRest(e.target, gestureStart), target: e.target, value: e.target.value, up: false };
}
// A touch that moves further than a tap may is a drag or a swipe, and so no rest of a tap.
function gesturePointerMove(e) {
  if (touchDown && e.pointerType === 'touch' && e.isPrimary && screenDistance(e, touchDown) > TAP_SLOP) {
    touchDown.tap = false;
    touchDown.rest = false;
  }
}
// The range under a touch that may be a rest puts back its value on each move it makes.
function gestureInput(e) {
  if (touchDown && touchDown.rest && e.target === touchDown.target && e.target.type === 'range') {
    e.target.value = touchDown.value;
    e.stopImmediatePropagation();
  }
}
// A touch let go near where it came down was a tap, and the next touch may continue it; one that
// moved further, or that the browser cancelled for a scroll or a gesture of its own, was none.
function gesturePointerUp(e) {
  if (e.pointerType !== 'touch' || !e.isPrimary || !touchDown) {
    return;
  }
  var tapped = e.type === 'pointerup' && touchDown.tap && screenDistance(e, touchDown) <= TAP_SLOP;
  lastTap = tapped ? { x: touchDown.x, y: touchDown.y, time: e.timeStamp } : null;
  if (tapped) {
    touchDown.up = true;
  } else {
    touchDown = null;
  }
}
// Cancelling the touchend of a tap that is a rest cancels its compatibility mouse events and click.
function gestureTouchEnd(e) {
  if (touchDown && touchDown.up) {
    if (touchDown.rest) {
      stopRest(e);
    }
    touchDown = null;
  }
}

// Enter and Space repeat while held, on whatever has the focus by then.
function gestureKeyDown(e) {
  if (e.key !== 'Enter' && e.key !== ' ') {
    return;
  }
  if (!e.repeat) {
    keyStart = e.target;
  } else if (e.key === 'Enter' || !keepsRest(e.target, keyStart)) {
    stopRest(e);
  }
}
// Runs after the page's own handlers. A key press whose handler has moved the focus (Enter in the
// nickname field opening a dialog) has acted where it went down; its default action, a keypress
// with a click or a form's submission, would otherwise fall on what has the focus now.
function gestureKeyDone(e) {
  if ((e.key === 'Enter' || e.key === ' ') && !e.repeat && document.activeElement !== e.target) {
    e.preventDefault();
  }
}

function home() {
  modal.close();
  scrollTo(0, 0);
}

// The body stays empty here: render() puts its copy of the card in while this title is showing.
function servers() {
  show('Серверы', '');
  render();
}

function settings() {
  show('Настройки', '<form id="prefs"><label>Ник игрока<input id="nick" aria-describedby="nickError" maxlength="24" placeholder="Например, Alex_01" autocomplete="off"></label><div id="nickError" role="alert" hidden></div><p>Ник сохраняется только на этом устройстве.</p><button class="play">Сохранить</button></form>');
  byId('nick').value = field.value;
  function check() {
    return validate(byId('nick'), byId('nickError'), false);
  }
  byId('nick').oninput = check;
  check();
  byId('prefs').onsubmit = function (e) {
    e.preventDefault();
    if (!check()) {
      byId('nick').focus();
      return;
    }
    field.value = byId('nick').value.trim();
    profile();
    modal.close();
  };
}

function news() {
  show('Новости', '<p class="tag">Обновление 1.6</p><h3>Открытое бета-тестирование</h3><p>В списке серверов доступен ОБТ. Укажите папку Vexmoor, выберите сервер, введите ник и нажмите «Играть».</p><p>Это демоверсия лаунчера.</p>');
}

// A refusal, a throw or a missing API in either direction ends in the F11 hint.
async function fullscreen() {
  try {
    if (document.fullscreenElement) {
      await document.exitFullscreen();
    } else {
      await document.documentElement.requestFullscreen();
    }
  } catch (e) {
    show('Полный экран', '<p>Для перехода в полноэкранный режим нажмите F11.</p>');
  }
}

// Game folder: only its name is kept, and the header button shows whether one is set.
function folderStatus() {
  var button = byId('folderButton');
  button.classList.toggle('needsFolder', !folderName);
  byId('folderBadge').textContent = folderName ? '✓' : '!';
  button.title = folderName ? 'Выбрана папка «' + folderName + '»' : 'Укажите корневую папку Vexmoor';
}

function folderDialog(required = false) {
  show('Папка Vexmoor', '<form id="folderForm"><p>' + (required ? 'Чтобы продолжить, укажите корневую папку Vexmoor.' : 'Выберите корневую папку игры или введите её название вручную.') + '</p><button type="button" id="browseFolder">Выбрать папку на компьютере</button><label for="folderInput">Название папки или путь</label><input id="folderInput" autocomplete="off" placeholder="Например, Vexmoor" aria-describedby="folderError"><div id="folderError" role="alert" hidden></div><small>В демо сохраняется только название папки. Лаунчер не проверяет и не загружает файлы игры.</small><button class="play">Сохранить</button><button type="button" id="forgetFolder" hidden>Сбросить выбор</button></form>');
  var input = byId('folderInput');
  var error = byId('folderError');
  var forget = byId('forgetFolder');
  input.value = folderName;
  forget.hidden = !folderName;
  function notify(text) {
    showMessage(error, text);
    input.focus();
  }
  // Hiding the line leaves its text, so that the same message shows again as a change.
  function hide() {
    if (!error.hidden) {
      error.hidden = true;
    }
  }
  input.oninput = hide;
  // The picker answers late; it writes into the input of this opening of the dialog.
  byId('browseFolder').onclick = async function () {
    if (typeof window.showDirectoryPicker !== 'function') {
      notify('Выбор папки здесь недоступен. Введите название вручную.');
      return;
    }
    var folder;
    try {
      folder = await window.showDirectoryPicker({ mode: 'read' });
    } catch (e) {
      // AbortError is the player dismissing the picker: nothing to report.
      if (!e || e.name !== 'AbortError') {
        notify('Не удалось выбрать папку. Введите её название вручную.');
      }
      return;
    }
    input.value = folder.name;
    hide();
  };
  forget.onclick = function () {
    folderName = '';
    save('obtFolderName', '');
    folderStatus();
    modal.close();
  };
  byId('folderForm').onsubmit = function (e) {
    e.preventDefault();
    // The last piece of a typed path is the name; pieces are tested for emptiness before
    // their own spaces go, so "C:\Games\   \" yields an empty name, not "Games".
    var value = input.value.trim();
    if (value.startsWith('"')) {
      value = value.slice(1);
    }
    if (value.endsWith('"')) {
      value = value.slice(0, -1);
    }
    var pieces = value.split(/[\\/]+/).filter(function (piece) {
      return piece !== '';
    });
    var name = pieces.length ? pieces[pieces.length - 1].trim() : '';
    if (!name || name === '.' || name === '..' || /[<>:"|?*]/.test(name)) {
      notify('Укажите название папки, например Vexmoor.');
      return;
    }
    folderName = name;
    save('obtFolderName', name);
    folderStatus();
    modal.close();
    field.focus();
  };
}

// Server card: the one server, its selection, favourite flag and simulated online count.
function card() {
  return '<article class="' + (selected ? 'selected' : '') + '"><button class="pick" aria-pressed="' + selected + '" onclick="selectServer()"><span style="--c:var(--pink)">01</span><span>ОБТ<small title="Демонстрационный онлайн"><i></i> Онлайн <b class="count">' + online + '</b> / 2500</small></span><span id="status">' + (selected ? '✓ Выбран' : 'Выбрать') + '</span></button><button class="fav' + (fav ? ' on' : '') + '" title="' + star.title + '" onclick="favorite()">' + icon('star') + '</button></article>';
}

function render() {
  number.textContent = 'Сервер 01   /   Roleplay';
  city.textContent = 'ОБТ';
  star.innerHTML = icon('star');
  star.classList.toggle('on', fav);
  star.title = fav ? 'Убрать из избранного' : 'В избранное';
  cards.innerHTML = card();
  // The dialog's copy carries no id, so that "status" stays unique in the page.
  if (modal.open && titleBox.textContent === 'Серверы') {
    content.innerHTML = card().replace(' id="status"', ' style="color:var(--mint);font-size:13px"');
  }
}

// The redraw replaces the cards, and with them a focused favourite button: the focus goes to
// the new button of the same copy, so that a keyboard player can press it again.
function favorite() {
  var focused = document.activeElement;
  var copy = focused && focused.matches('article .fav') ? (cards.contains(focused) ? cards : content) : null;
  fav = !fav;
  save('obtFav', fav ? '1' : '0');
  render();
  if (copy) {
    copy.querySelector('.fav').focus();
  }
}

function selectServer() {
  selected = true;
  if (modal.open) {
    modal.close();
  }
  render();
  field.focus();
}

// The count drifts by 1 or 2 every 21 to 56 seconds, leaning back towards the middle, 32.5.
// Only this function schedules the next change, so there is exactly one timer at any time.
function updateCount() {
  save('obtCount', String(online));
  document.querySelectorAll('.count').forEach(function (el) {
    el.textContent = online;
  });
  setTimeout(function () {
    var up = online === 16 ? true : online === 49 ? false : Math.random() < 0.5 + (32.5 - online) * 0.004;
    var step = Math.random() < 0.83 ? 1 : 2;
    online = Math.min(49, Math.max(16, online + (up ? 1 : -1) * step));
    updateCount();
  }, 21000 + Math.floor(Math.random() * 35001));
}

// Play: folder first, then the server, then a required nickname; the demo always ends refused.
function play() {
  if (!folderName) {
    folderDialog(true);
    return;
  }
  selected = true;
  render();
  profile();
  if (!validate(field, warning, true)) {
    field.focus();
    return;
  }
  show('Доступ закрыт', '<div class="notice"><div class="lock"><svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round"><rect x="4" y="10" width="16" height="12" rx="3"/><path d="M7 10V7a5 5 0 0 1 10 0v3M12 15v3"/><circle cx="12" cy="15" r="1"/></svg></div><h3>Вы не участвуете в ОБТ</h3><p>Для вашего ника нет доступа к серверу.</p><button class="play" onclick="modal.close()">Понятно</button></div>');
}

// Music: the widget's look follows the element's own play and pause events.
function musicState(on) {
  var label = on ? 'Пауза' : 'Включить музыку';
  byId('radio').classList.toggle('active', on);
  listen.innerHTML = on ? '<svg viewBox="0 0 24 24" fill="currentColor"><path d="M6 4h4v16H6zM14 4h4v16h-4z"/></svg>' : tri;
  listen.title = label;
  listen.setAttribute('aria-label', label);
}

async function toggleRadio() {
  if (!music.paused) {
    music.pause();
    return;
  }
  try {
    await music.play();
  } catch (e) {
    musicState(false);
    // A press during a pending start pauses the element and rejects that start with
    // AbortError: that is the player's own pause, not a failure to report.
    if (e && e.name === 'AbortError' && music.paused) {
      return;
    }
    show('Miravo FM', '<p>Браузер не смог открыть аудиодорожку.</p>');
  }
}

function volumeInput() {
  music.volume = volume.value / 100;
  save('miravoFMVolume', volume.value);
}

// Start-up: runs once, when the parser reaches the script, in this order.

// Bind the element handles of the header, hero, card and dialog.
user = byId('user');
avatar = byId('avatar');
city = byId('city');
number = byId('number');
stats = byId('stats');
star = byId('star');
cards = byId('cards');
modal = byId('modal');
titleBox = byId('titleBox');
content = byId('content');

// Draw each data-icon element's icon.
document.querySelectorAll('[data-icon]').forEach(function (el) {
  el.innerHTML = icon(el.getAttribute('data-icon'));
});

// Bind the nickname field and its error line; no favourite, no selection and no folder yet.
field = byId('nickname');
warning = byId('error');
fav = false;
selected = false;
folderName = '';

// Restore the nickname and the favourite flag; a nickname that cannot be read leaves the flag unread too.
storedNick = load('obtNick');
if (storedNick !== undefined) {
  field.value = storedNick || '';
  fav = load('obtFav') === '1';
}

// Restore the online count, kept only as an integer from 16 to 49 (a missing or unreadable key reads as 0).
online = Number(localStorageSafe());
if (!Number.isInteger(online) || online < 16 || online > 49) {
  online = 24 + Math.floor(Math.random() * 17);
}

// Wire the nickname field: each change is checked and, when acceptable, shown and stored; Enter starts Play.
field.oninput = profile;
field.onkeydown = nicknameKeyDown;

// Wire the dialog's press and click handlers that close it on a click on the backdrop.
modal.onpointerdown = dialogPress;
modal.onmousedown = dialogPress;
modal.onclick = dialogClick;
modal.onclose = dialogClosed;

// Wire one gesture, one effect at the window, capturing, so that it comes before every handler
// of the page; the touchend listener must be able to cancel.
['mousedown', 'mouseup', 'click', 'dblclick'].forEach(function (type) {
  addEventListener(type, gestureMouse, true);
});
addEventListener('pointerdown', gesturePointerDown, true);
addEventListener('pointermove', gesturePointerMove, true);
addEventListener('input', gestureInput, true);
addEventListener('pointerup', gesturePointerUp, true);
addEventListener('pointercancel', gesturePointerUp, true);
addEventListener('touchend', gestureTouchEnd, { capture: true, passive: false });
addEventListener('keydown', gestureKeyDown, true);
addEventListener('keydown', gestureKeyDone);

// Restore the game folder name and show it on the header's folder button.
folderName = load('obtFolderName') || '';
folderStatus();

// Draw the header's name, the hero and the card, and start the online counter's timer.
profile();
render();
updateCount();

// Bind the music handles, restore the volume and wire the range and the music element.
music = byId('track');
volume = byId('vol');
listen = byId('listen');
tri = listen.innerHTML;
// The range itself sanitises what it is given: clamped to 0..100, rounded to a whole step,
// and a text that is no number becomes 50. A stored "0" is not empty and restores silence.
volume.value = load('miravoFMVolume') || '35';
music.volume = volume.value / 100;
volume.oninput = volumeInput;
music.onplay = function () {
  musicState(true);
};
music.onpause = function () {
  musicState(false);
};
