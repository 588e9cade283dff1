// The style sheet in a real browser: band edges, every component's base look, the layout and the state looks.
const { test, expect } = require('./script-fixture');
const { openPage, openDialog } = require('./style-markup');
const { computed, normalised, declared, expectStyle } = require('./style-probe');

// Window size (and the media emulated, if any), element, property, value as the sheet would
// declare it, pseudo-element. Every declaration of every band is a row here, read where the band
// applies, together with the values at the band edges that show where each band begins.
const bands = [
  // The heading: 14vh or 10vw, the 77px floor, the 150px cap and the short band's 76px.
  ['1280x800', '#city', 'font-size', '112px'],
  ['1280x761', '#city', 'font-size', '106.54px'],
  ['1280x760', '#city', 'font-size', '76px'],
  ['790x700', '#city', 'font-size', '79px'],
  ['791x700', '#city', 'font-size', '76px'],
  ['700x900', '#city', 'font-size', '77px'],
  ['360x740', '#city', 'font-size', '77px'],
  ['1700x1100', '#city', 'font-size', '150px'],
  // Header height: clamp(72px,10vh,96px).
  ['1280x720', 'header', 'height', '72px'],
  ['1280x800', 'header', 'height', '80px'],
  ['1280x960', 'header', 'height', '96px'],
  // The player's name leaves the header at 1150 px and below.
  ['1150x800', '#user', 'display', 'none'],
  ['1151x800', '#user', 'display', 'block'],
  ['1280x800', '#user', 'max-width', '192px'],
  // Header spacing: base, then up to 1150 px; nothing more changes until 910 px.
  ['1151x800', 'header', 'column-gap', '14px'],
  ['1151x800', 'nav', 'column-gap', '23.02px'],
  ['1151x800', 'nav', 'margin-left', '34.53px'],
  ['1000x800', 'header', 'column-gap', '9px'],
  ['1000x800', 'nav', 'column-gap', '15.5px'],
  ['1000x800', 'nav', 'margin-left', '15px'],
  ['911x800', '.brand', 'font-size', '26px'],
  ['911x800', '#folderButton', 'padding-left', '12px'],
  ['910x800', '.brand', 'font-size', '22px'],
  ['910x800', '.wordmark img', 'width', '39px'],
  ['910x800', '#folderButton', 'padding-left', '7px'],
  ['910x800', '#folderButton', 'padding', '0 7px'],
  ['910x800', '.wordmark', 'gap', '7px'],
  ['910x800', '.wordmark img', 'height', '39px'],
  ['910x800', 'nav', 'font-size', '13px'],
  // Navigation text: 15px body size, 13px up to 910 px, then clamp(11px,3vw,15px) up to 790 px.
  ['911x800', 'nav button', 'font-size', '15px'],
  ['850x800', 'nav button', 'font-size', '13px'],
  ['850x800', '#folderButton', 'font-size', '13px'],
  ['791x800', 'nav button', 'font-size', '13px'],
  ['790x800', 'nav button', 'font-size', '15px'],
  ['600x800', 'nav button', 'font-size', '15px'],
  ['400x800', 'nav button', 'font-size', '12px'],
  ['400x800', '#folderButton', 'font-size', '12px'],
  ['366x800', 'nav button', 'font-size', '11px'],
  // The card tightens up to 850 px and shrinks up to 790 px.
  ['851x800', 'article', 'column-gap', '14px'],
  ['850x800', 'article', 'column-gap', '0px'],
  ['850x800', '.pick>span:nth-child(2)', 'font-size', '15px'],
  ['850x800', '.cards', 'gap', '8px'],
  ['791x800', 'article', 'height', '94px'],
  ['790x800', 'article', 'height', '82px'],
  ['790x800', '#radio', 'height', '82px'],
  ['790x800', '#radio', 'padding-left', '12px'],
  ['790x800', '.cover', 'width', '49px'],
  ['790x800', '.dock', 'flex-direction', 'column'],
  ['790x800', 'nav', 'height', '50px'],
  ['790x800', '#folderButton', 'height', '35px'],
  ['790x800', '#folderButton', 'column-gap', '5px'],
  ['790x800', '.pick>span:first-child', 'font-size', '21px'],
  // The header wraps into two rows, the navigation alone on the second, 9px apart as up to 1150 px.
  ['790x800', 'header', 'flex-wrap', 'wrap'],
  ['790x800', 'header', 'height', 'auto'],
  ['790x800', 'header', 'padding-top', '12px'],
  ['790x800', 'header', 'row-gap', '9px'],
  ['790x800', 'nav', 'order', '5'],
  ['790x800', 'nav', 'width', '100%'],
  ['790x800', 'nav', 'justify-content', 'space-between'],
  ['790x800', 'nav', 'margin', '0 0 0 1.5vw'],
  // The dock stacks the server panel over the music widget, both full width.
  ['790x800', '.dock', 'align-items', 'stretch'],
  ['790x800', '.dock', 'gap', '14px'],
  ['790x800', '.serverPanel', 'width', '100%'],
  ['790x800', '#radio', 'width', '100%'],
  ['790x800', '.cards', 'grid-template-columns', '1fr'],
  ['790x800', 'article', 'padding', '12px'],
  ['790x800', '#radio', 'padding', '12px'],
  ['790x800', '.cover', 'height', '49px'],
  ['790x800', '.pick', 'gap', '8px'],
  ['790x800', '.pick>span:first-child', 'min-width', '36px'],
  ['790x800', '.fav', 'padding', '5px'],
  // Up to 680 px: hero, headings, small texts, dialog.
  ['681x800', 'section', 'padding-top', '26px'],
  ['680x800', 'section', 'padding-top', '34px'],
  ['680x800', '.serverPanel .line', 'column-gap', '4px'],
  ['680x800', '.pick>span:nth-child(2)', 'font-size', '17px'],
  ['680x800', 'footer', 'font-size', '9px'],
  ['681x800', '#titleBox', 'font-size', '34px'],
  ['681x800', 'dialog', 'padding-top', '30px'],
  ['680x800', '#titleBox', 'font-size', '28px'],
  ['680x800', 'dialog', 'padding-top', '20px'],
  ['680x800', 'dialog', 'padding-left', '20px'],
  ['680x800', 'section', 'padding', '34px 0'],
  ['680x800', '.serverPanel .line', 'gap', '4px'],
  ['680x800', 'dialog .line', 'gap', '4px'],
  ['681x800', '.serverPanel .push', 'margin-left', '20px'],
  ['680x800', '.serverPanel .push', 'margin-left', 'auto'],
  ['680x800', '#cards small', 'margin-top', '3px'],
  ['680x800', 'dialog', 'padding', '20px'],
  // Up to 460 px the folder icon goes; padding and gap stay.
  ['461x800', '#folderButton svg', 'display', 'block'],
  ['460x800', '#folderButton svg', 'display', 'none'],
  ['400x800', '#folderButton', 'padding-left', '7px'],
  ['400x800', 'nav', 'column-gap', '6.2px'],
  // Short band: at most 760 px tall and at least 791 px wide.
  ['1280x700', 'section', 'padding-top', '18px'],
  ['1280x700', '.entry', 'margin-top', '17px'],
  ['1280x700', '.actions .play', 'height', '56px'],
  ['1280x700', '#star', 'height', '56px'],
  ['1280x700', '#star', 'width', '66px'],
  ['1280x700', 'article', 'height', '83px'],
  ['1280x700', '#radio', 'height', '83px'],
  ['1280x700', 'footer', 'padding-top', '13px'],
  ['790x700', '.actions .play', 'height', '66px'],
  ['790x700', 'section', 'padding-top', '26px'],
  ['1280x761', '.actions .play', 'height', '66px'],
  ['1280x700', 'section', 'padding', '18px 0'],
  ['1280x700', 'footer', 'padding', '13px 0'],
  // Aspect bands: the scene's crop and the overlay.
  ['1280x800', '#carScene', 'object-position', '88% 55%'],
  ['1599x800', '#carScene', 'object-position', '88% 55%'],
  ['1600x800', '#carScene', 'object-position', '75% 71%'],
  ['1000x800', '#carScene', 'object-position', '73% center'],
  ['800x800', '#carScene', 'object-position', '73% center'],
  ['360x740', '#carScene', 'object-position', '73% center'],
  ['1001x800', '#carScene', 'object-position', '88% 55%'],
  // Base widths: the entry and the Play row are 331px, the Play button 331 - 10 - 66.
  ['1280x800', '.entry', 'width', '331px'],
  ['1280x800', '.actions', 'width', '331px'],
  ['1280x800', '.actions .play', 'width', '255px'],
  // Narrower than 331px they shrink with the hero (90% of the 345 px beside the page's scrollbar),
  // the Play button taking the rest.
  ['360x740', '.entry', 'width', '310.5px'],
  ['360x740', '.actions .play', 'width', '234.5px'],
  // Forced colours: the buttons drawn only by their background get an edge, the heading a normal
  // line height, the panels, the dialog and the server list button a canvas plate, the current
  // tab a highlight bar.
  ['1280x800 forced-colors', '.actions .play', 'border', '2px solid ButtonText'],
  ['1280x800 forced-colors', '#listen', 'border', '2px solid ButtonText'],
  ['1280x800 forced-colors', '#city', 'line-height', 'normal'],
  ['1280x800 forced-colors', '#cards article', 'background', 'Canvas'],
  ['1280x800 forced-colors', '#radio', 'background', 'Canvas'],
  ['1280x800 forced-colors', 'dialog', 'background', 'Canvas'],
  ['1280x800 forced-colors', 'nav button:first-child', 'background', 'Highlight', '::after'],
  ['1280x800 forced-colors', 'nav button:first-child', 'outline', '1px solid Canvas', '::after'],
  ['1280x800 forced-colors', '#star svg', 'color', 'ButtonText'],
  ['1280x800 forced-colors', '.serverPanel .push', 'background', 'Canvas'],
  // Reduced motion: no element eases (nor animates: the opened dialog is a state row); the Play
  // shine, a pseudo-element, keeps its sweep.
  ['1280x800 reduced-motion', 'nav button:nth-child(2)', 'transition', 'none'],
  ['1280x800 reduced-motion', '.actions .play', 'transition', 'transform .65s', '::after'],
];

// The media a band key names after its window size.
const media = { 'forced-colors': { forcedColors: 'active' }, 'reduced-motion': { reducedMotion: 'reduce' } };

const baseOverlay = 'linear-gradient(90deg,rgba(9,7,23,.94),rgba(17,9,29,.57) 24%,transparent 55%),linear-gradient(#0c0819c9,transparent 23%,transparent 70%,#090716e8 100%)';
const tallOverlay = 'linear-gradient(90deg,#090716db,transparent 88%),linear-gradient(#090716ac,transparent 55%,#090716ed)';
const overlays = [['1280x800', baseOverlay], ['1600x800', baseOverlay], ['1000x800', tallOverlay], ['800x800', tallOverlay], ['360x740', tallOverlay]];

function size(text) {
  const [width, height] = text.split('x').map(Number);
  return { width, height };
}

const bySize = new Map();
for (const row of bands) bySize.set(row[0], [...(bySize.get(row[0]) || []), row.slice(1)]);
for (const [s, o] of overlays) bySize.set(s, [...(bySize.get(s) || []), ['body', 'background-image', o, '::after']]);

test.describe('bands', () => {
  for (const [key, rows] of bySize) {
    test(`at ${key}`, async ({ page }) => {
      const [viewport, emulated] = key.split(' ');
      if (emulated) await page.emulateMedia(media[emulated]);
      await openPage(page, size(viewport));
      const got = await declared(page, rows);
      rows.forEach(([selector, prop, value, pseudo], i) => {
        const label = `${selector}${pseudo || ''} ${prop}: ${value} at ${key}`;
        expect.soft(got[i].error, label).toBeUndefined();
        expect.soft(got[i].now, label).toEqual(got[i].want);
      });
    });
  }
});

// Base looks: each component's own values in the base layout, on the main screen and in every
// dialog body. Selector, property, value as the sheet would declare it, and the pseudo-element;
// EMBLEM stands for the emblem's data URI, as the page carries it.
const body = '15px "Segoe UI",Arial,sans-serif';
const square = (el) => [
  [el, 'width', '44px'], [el, 'height', '44px'], [el, 'border-radius', '13px'], [el, 'border', '1px solid #ffffff35'],
  [el, 'background-color', '#15102370'], [el, 'backdrop-filter', 'blur(14px)'], [el, 'display', 'grid'], [el, 'place-items', 'center'],
];
const glass = (el) => [
  [el, 'background-image', 'linear-gradient(115deg,#231a35d6,#130e21da)'], [el, 'border', '1px solid #ffffff3d'],
  [el, 'box-shadow', '0 12px 40px #09071844'], [el, 'border-radius', '18px'], [el, 'backdrop-filter', 'blur(21px)'],
  [el, 'height', '94px'], [el, 'padding', '16px 20px'],
];
const icon = (el, size = '21px') => [[el, 'width', size], [el, 'height', size], [el, 'flex-shrink', '0']];
const paragraph = (el) => [[el, 'line-height', '1.55'], [el, 'color', '#c3bdd2']];
// The text inputs of the settings and folder dialogs.
const textInput = (el) => [
  [el, 'width', '100%'], [el, 'padding', '14px'], [el, 'border', '1px solid #ffffff42'], [el, 'background-color', '#100d1c'],
  [el, 'border-radius', '10px'], [el, 'margin', '10px 0 15px'], [el, 'font', body], [el, 'color', '#fff'], [el, 'accent-color', 'var(--pink)'],
];
// The main button of the settings dialog, the folder dialog and the access notice.
const dialogPlay = (el) => [
  [el, 'width', '100%'], [el, 'height', '54px'], [el, 'margin-top', '22px'], [el, 'font', '19px O'], [el, 'text-transform', 'uppercase'],
  [el, 'letter-spacing', '1px'], [el, 'border-radius', '14px'], [el, 'background-image', 'linear-gradient(105deg,#ff458f,#ff8265)'],
  [el, 'color', '#210d20'], [el, 'box-shadow', '0 8px 34px #ff468e44'], [el, 'content', 'none', '::after'],
];
// The dialog itself, its backdrop and its header line, whatever body it shows.
const dialogFrame = [
  ['dialog', 'background-color', '#181426'], ['dialog', 'color', '#fff'], ['dialog', 'border', '1px solid #ffffff30'],
  ['dialog', 'border-radius', '23px'], ['dialog', 'width', 'min(510px,94vw)'], ['dialog', 'padding', '30px'],
  ['dialog', 'box-shadow', '0 25px 90px #07041288'],
  ['dialog', 'background-color', '#0b0716aa', '::backdrop'], ['dialog', 'backdrop-filter', 'blur(9px)', '::backdrop'],
  ['dialog .line', 'display', 'flex'], ['dialog .line', 'align-items', 'center'], ['dialog .line', 'gap', '14px'], ['dialog .line', 'margin-bottom', '16px'],
  ['#titleBox', 'font', '34px/1.13 O'], ['#titleBox', 'text-transform', 'uppercase'], ['#titleBox', 'letter-spacing', '-.04em'],
  ['#titleBox', 'transform', 'skew(-8deg)'], ['#titleBox', 'margin', '0 auto 0 3px'], ['#titleBox', 'color', '#fff'],
  ...square('dialog .square'), ['dialog .square', 'color', '#e4dae8'], ['dialog .square', 'font-weight', '500'], ['dialog .square', 'margin-left', '0'],
  ...icon('dialog .square svg'),
  ['#content', 'padding', '0'], ['#content', 'margin', '0'], ['#content', 'border', 'none'], ['#content', 'display', 'block'],
];

const mainScreen = [
  // Tokens, page, layers and the main column.
  ['body', '--pink', '#ff589d'], ['body', '--mint', '#56f9ca'],
  ['body', 'margin', '0'], ['body', 'background-color', '#0b0917'], ['body', 'color', '#fff'], ['body', 'font', body],
  ['#carScene', 'position', 'fixed'], ['#carScene', 'inset', '0'], ['#carScene', 'width', '100%'], ['#carScene', 'height', '100%'],
  ['#carScene', 'object-fit', 'cover'], ['#carScene', 'z-index', '0'], ['#carScene', 'pointer-events', 'none'], ['#carScene', 'user-select', 'none'],
  ['body', 'content', '""', '::after'], ['body', 'position', 'fixed', '::after'], ['body', 'inset', '0', '::after'],
  ['body', 'z-index', '1', '::after'], ['body', 'pointer-events', 'none', '::after'],
  ['main', 'position', 'relative'], ['main', 'z-index', '2'], ['main', 'width', '90%'], ['main', 'margin', '0 auto'],
  ['main', 'min-height', '100svh'], ['main', 'display', 'flex'], ['main', 'flex-direction', 'column'],
  // Element defaults: a plain button, the live dot, the box model.
  ['nav button:nth-child(2)', 'background', 'none'], ['nav button:nth-child(2)', 'border', 'none'], ['nav button:nth-child(2)', 'padding', '0'],
  ['nav button:nth-child(2)', 'cursor', 'pointer'], ['nav button:nth-child(2)', 'justify-content', 'center'], ['nav button:nth-child(2)', 'font-weight', '700'],
  ['nav button:nth-child(2)', 'font-family', '"Segoe UI",Arial,sans-serif'], ['nav button:nth-child(2)', 'transition', 'all .18s'],
  ['nav button:nth-child(2)', 'display', 'flex'], ['nav button:nth-child(2)', 'align-items', 'center'], ['nav button:nth-child(2)', 'gap', '14px'],
  ['#stats i', 'display', 'inline-block'], ['#stats i', 'width', '8px'], ['#stats i', 'height', '8px'], ['#stats i', 'background-color', 'var(--mint)'],
  ['#stats i', 'border-radius', '50%'], ['#stats i', 'box-shadow', '0 0 11px #56f9ca95'],
  ['header', 'box-sizing', 'border-box'], ['#nickname', 'box-sizing', 'border-box'], ['.cover span', 'box-sizing', 'border-box'],
  // Header.
  ['header', 'display', 'flex'], ['header', 'align-items', 'center'], ['header', 'gap', '14px'], ['header', 'border-bottom', '1px solid #ffffff27'],
  ['.wordmark', 'display', 'flex'], ['.wordmark', 'align-items', 'center'], ['.wordmark', 'gap', '11px'],
  ['.wordmark img', 'width', '49px'], ['.wordmark img', 'height', '49px'], ['.wordmark img', 'filter', 'drop-shadow(0 3px 12px #fb4f912f)'],
  ['.brand', 'font', '26px O'], ['.brand', 'letter-spacing', '-.7px'], ['.brand', 'transform', 'skew(-9deg)'], ['.brand', 'white-space', 'nowrap'],
  ['.brand b', 'color', 'var(--pink)'], ['.brand b', 'font-weight', '700'],
  ['nav', 'display', 'flex'], ['nav', 'align-items', 'center'], ['nav', 'margin-left', '3vw'], ['nav', 'height', '100%'], ['nav', 'gap', '2vw'],
  ['nav button:nth-child(2)', 'height', '100%'], ['nav button:nth-child(2)', 'color', '#dfdbea'], ['nav button:nth-child(2)', 'position', 'relative'],
  ['nav button:nth-child(2)', 'white-space', 'nowrap'], ['nav button:first-child', 'color', '#fff'],
  ['nav button:first-child', 'content', '""', '::after'], ['nav button:first-child', 'position', 'absolute', '::after'],
  ['nav button:first-child', 'background-color', 'var(--pink)', '::after'], ['nav button:first-child', 'border-radius', '4px', '::after'],
  ['#folderButton', 'white-space', 'nowrap'], ['#folderButton', 'gap', '8px'], ['#folderButton', 'height', '40px'], ['#folderButton', 'padding', '0 12px'],
  ['#folderButton', 'border-radius', '11px'], ['#folderButton', 'border-width', '1px'], ['#folderButton', 'border-style', 'solid'],
  ...icon('#folderButton svg'),
  ['#folderBadge', 'width', '17px'], ['#folderBadge', 'border-radius', '50%'], ['#folderBadge', 'font', 'bold 13px/17px Arial'],
  ['header .push', 'margin-left', 'auto'], ['header .push', 'gap', '14px'],
  ['.avatar', 'width', '44px'], ['.avatar', 'height', '44px'], ['.avatar', 'border-radius', '50%'], ['.avatar', 'border', '1px solid #ffffff35'],
  ['.avatar', 'background-image', 'linear-gradient(140deg,#ffc175,#fc4698 60%,#9547ff)'], ['.avatar', 'color', '#231327'],
  ['.avatar', 'font', '20px O'], ['.avatar', 'display', 'grid'], ['.avatar', 'place-items', 'center'],
  ['#user', 'max-width', '15vw'], ['#user', 'overflow', 'hidden'], ['#user', 'text-overflow', 'ellipsis'], ['#user', 'white-space', 'nowrap'],
  ...square('header .square'), ...icon('header .square svg'),
  // Hero.
  ['section', 'display', 'flex'], ['section', 'flex-direction', 'column'], ['section', 'justify-content', 'center'],
  ['section', 'flex-grow', '1'], ['section', 'padding', '26px 0'],
  ['.eyebrow', 'display', 'flex'], ['.eyebrow', 'align-items', 'center'], ['.eyebrow', 'gap', '12px'], ['.eyebrow', 'font', 'bold 12px Arial'],
  ['.eyebrow', 'letter-spacing', '2.6px'], ['.eyebrow', 'text-transform', 'uppercase'], ['.eyebrow', 'color', '#ffbfd8'],
  ['.eyebrow', 'content', '""', '::before'], ['.eyebrow', 'width', '38px', '::before'], ['.eyebrow', 'height', '3px', '::before'],
  ['.eyebrow', 'background-color', 'var(--pink)', '::before'],
  ['#city', 'font', 'clamp(77px,min(10vw,14vh),150px)/1.13 O'], ['#city', 'text-transform', 'uppercase'], ['#city', 'letter-spacing', '-.04em'],
  ['#city', 'transform', 'skew(-8deg)'], ['#city', 'margin', '5px 0 15px'], ['#city', 'padding-right', '10px'],
  ['#city', 'background-image', 'linear-gradient(white 52%,#ffd1e1)'], ['#city', 'background-clip', 'text'], ['#city', 'color', 'transparent'],
  ['#city', 'filter', 'drop-shadow(0 6px 21px #f8518d30)'],
  ['#stats', 'display', 'flex'], ['#stats', 'align-items', 'center'], ['#stats', 'gap', '10px'], ['#stats', 'font-weight', '500'],
  ['#stats', 'letter-spacing', '.25px'], ['#stats', 'color', '#fff'],
  ['.entry', 'width', 'min(331px,100%)'], ['.entry', 'margin-top', '24px'],
  ['.entry label', 'font-size', '14px'], ['.entry label', 'font-weight', '700'], ['.entry label', 'color', '#ddd3e5'], ['.entry label', 'margin', '0'],
  ['.entry label', 'display', 'block'],
  ['.nickbox', 'position', 'relative'], ['.nickbox', 'margin-top', '8px'],
  ['.nickbox svg', 'position', 'absolute'], ['.nickbox svg', 'left', '16px'], ['.nickbox svg', 'top', '50%'], ['.nickbox svg', 'transform', 'translateY(-50%)'],
  ['.nickbox svg', 'width', '18px'], ['.nickbox svg', 'height', '21px'], ['.nickbox svg', 'color', '#e2cbdc'],
  ['#nickname', 'width', '100%'], ['#nickname', 'padding', '16px 15px 16px 46px'], ['#nickname', 'border', '1px solid #ffffff42'],
  ['#nickname', 'border-radius', '13px'], ['#nickname', 'background-color', '#140f20cf'], ['#nickname', 'margin', '0'],
  ['#nickname', 'font', body], ['#nickname', 'color', '#fff'], ['#nickname', 'accent-color', 'var(--pink)'],
  ['#nickname', 'color', '#a397b1', '::placeholder'],
  ['#error', 'font-weight', '700'], ['#error', 'font-size', '14px'], ['#error', 'color', '#ffafbb'], ['#error', 'margin', '10px 0 0'],
  ['#error', 'background-color', '#300e20e6'], ['#error', 'border-radius', '9px'], ['#error', 'padding', '10px 12px'],
  ['#error', 'display', 'none'],
  ['.actions', 'display', 'flex'], ['.actions', 'gap', '10px'], ['.actions', 'margin-top', '16px'], ['.actions', 'width', 'min(331px,100%)'],
  ['.actions .play', 'flex', '1 1 0%'], ['.actions .play', 'height', '66px'], ['.actions .play', 'border-radius', '14px'],
  ['.actions .play', 'background-image', 'linear-gradient(108deg,#ff4b98,#ff8465)'], ['.actions .play', 'color', '#210d20'],
  ['.actions .play', 'font', '23px O'], ['.actions .play', 'text-transform', 'uppercase'], ['.actions .play', 'letter-spacing', '1px'],
  ['.actions .play', 'box-shadow', '0 8px 34px #ff468e44'], ['.actions .play', 'position', 'relative'], ['.actions .play', 'overflow', 'hidden'],
  ['.actions .play', 'content', '""', '::after'], ['.actions .play', 'position', 'absolute', '::after'], ['.actions .play', 'inset', '0', '::after'],
  ['.actions .play', 'background-image', 'linear-gradient(115deg,transparent 34%,#ffffff59,transparent 66%)', '::after'],
  ['.actions .play', 'transition', 'transform .65s', '::after'],
  ['.actions .play svg', 'color', 'var(--mint)'], ['.actions .play svg', 'margin-left', '14px'], ...icon('.actions .play svg'),
  ['#star svg', 'color', 'var(--mint)'], ['#star svg', 'margin-left', '14px'], ...icon('#star svg'),
  ...square('#star').filter(([, prop]) => !['width', 'height', 'background-color'].includes(prop)),
  ['#star', 'width', '66px'], ['#star', 'height', '66px'], ['#star', 'background-color', '#28213d9e'],
  // Dock: server panel with the card, music widget.
  ['.dock', 'display', 'flex'], ['.dock', 'align-items', 'flex-end'], ['.dock', 'justify-content', 'space-between'], ['.dock', 'gap', '20px'],
  ['.serverPanel', 'width', 'min(400px,100%)'],
  ['.serverPanel .line', 'display', 'flex'], ['.serverPanel .line', 'align-items', 'center'], ['.serverPanel .line', 'justify-content', 'space-between'],
  ['.serverPanel .line', 'gap', '14px'], ['.serverPanel .line', 'margin-bottom', '10px'],
  ['.serverPanel h3', 'font', '16px O'], ['.serverPanel h3', 'text-transform', 'uppercase'], ['.serverPanel h3', 'letter-spacing', '1px'],
  ['.serverPanel h3', 'margin', '0'],
  ['.serverPanel .push', 'font-size', '14px'], ['.serverPanel .push', 'font-weight', '500'], ['.serverPanel .push', 'color', '#e4dae8'],
  ['.serverPanel .push', 'gap', '5px'], ['.serverPanel .push', 'margin-left', '20px'], ...icon('.serverPanel .push svg'),
  ['.cards', 'display', 'grid'], ['.cards', 'grid-template-columns', 'minmax(0,420px)'], ['.cards', 'gap', '16px'],
  ...glass('#cards article'), ['#cards article', 'display', 'flex'], ['#cards article', 'align-items', 'center'], ['#cards article', 'gap', '14px'],
  ['#cards article', 'position', 'relative'],
  ['.pick', 'flex', '1 1 0%'], ['.pick', 'justify-content', 'flex-start'], ['.pick', 'text-align', 'left'], ['.pick', 'gap', '14px'],
  ['.pick', 'content', '""', '::before'], ['.pick', 'position', 'absolute', '::before'], ['.pick', 'inset', '0', '::before'],
  ['.pick', 'border-radius', '16px', '::before'], ['.pick', 'background', 'none', '::before'],
  ['.pick>span:first-child', 'font', 'italic 26px O'], ['.pick>span:first-child', 'color', 'var(--pink)'], ['.pick>span:first-child', 'letter-spacing', '-1px'],
  ['.pick>span:first-child', 'background-color', '#ff66ab1a'], ['.pick>span:first-child', 'display', 'grid'], ['.pick>span:first-child', 'place-items', 'center'],
  ['.pick>span:first-child', 'min-width', '52px'], ['.pick>span:first-child', 'height', '52px'], ['.pick>span:first-child', 'border-radius', '12px'],
  ['.pick>span:first-child', 'padding-right', '4px'],
  ['.pick>span:nth-child(2)', 'flex', '1 1 0%'], ['.pick>span:nth-child(2)', 'font-size', '18px'], ['.pick>span:nth-child(2)', 'font-weight', '700'],
  ['#cards small', 'color', '#d4cbdd'], ['#cards small', 'white-space', 'nowrap'], ['#cards small', 'display', 'block'],
  ['#cards small', 'font', '13px Arial'], ['#cards small', 'margin-top', '8px'],
  ['#cards small i', 'width', '6px'], ['#cards small i', 'height', '6px'], ['#cards small i', 'margin-right', '6px'],
  ['#cards .count', 'color', 'var(--mint)'], ['#cards .count', 'font-variant-numeric', 'tabular-nums'],
  ['#status', 'color', 'var(--mint)'], ['#status', 'font-size', '13px'],
  ['#cards .fav', 'padding', '8px'], ['#cards .fav', 'position', 'relative'], ...icon('#cards .fav svg'),
  ...glass('#radio'), ['#radio', 'width', '300px'], ['#radio', 'display', 'flex'], ['#radio', 'align-items', 'center'], ['#radio', 'gap', '16px'],
  ['.cover', 'width', '58px'], ['.cover', 'height', '58px'], ['.cover', 'border-radius', '12px'], ['.cover', 'background-size', 'cover,cover'],
  ['.cover', 'background-image', 'linear-gradient(transparent,#1a073370),url(EMBLEM)'],
  ['.cover', 'background-position', 'center,center'], ['.cover', 'display', 'flex'], ['.cover', 'justify-content', 'center'],
  ['.cover', 'align-items', 'center'], ['.cover', 'gap', '3px'],
  ['.cover span', 'width', '3px'], ['.cover span', 'height', '20px'], ['.cover span', 'background-color', '#fff'], ['.cover span', 'border-radius', '3px'],
  ['.cover span', 'box-shadow', '0 1px 5px #160824'],
  ['.tune', 'flex', '1 1 0%'],
  ['.fm', 'font', 'bold 10px Arial'], ['.fm', 'letter-spacing', '2px'], ['.fm', 'color', '#ff8db8'], ['.fm', 'margin-bottom', '3px'],
  ['.tune strong', 'font-size', '16px'], ['.tune strong', 'font-weight', '700'],
  ['#vol', 'display', 'block'], ['#vol', 'width', '100%'], ['#vol', 'margin', '10px 0 0'], ['#vol', 'height', '5px'], ['#vol', 'cursor', 'pointer'],
  ['#vol', 'accent-color', 'var(--pink)'],
  ['#listen', 'width', '42px'], ['#listen', 'height', '42px'], ['#listen', 'border-radius', '50%'], ['#listen', 'background-color', '#fffc'],
  ['#listen', 'color', '#170e26'],
  // Footer.
  ['footer', 'display', 'flex'], ['footer', 'justify-content', 'space-between'], ['footer', 'align-items', 'center'], ['footer', 'gap', '14px'],
  ['footer', 'font', 'bold 10px Arial'], ['footer', 'letter-spacing', '1.6px'], ['footer', 'text-transform', 'uppercase'], ['footer', 'color', '#c3bdd2'],
  ['footer', 'padding', '18px 0'],
];

// Screen, stored state, the dialog opened (by its kind in style-markup.js), rows.
const baseLooks = [
  ['main screen', {}, null, mainScreen],
  ['dialog frame', {}, 'news', dialogFrame],
  ['server list dialog', {}, 'servers', [
    ...glass('#content article'), ['#content article', 'margin-top', '12px'],
    ['#content .pick>span:last-child', 'color', 'var(--mint)'], ['#content .pick>span:last-child', 'font-size', '13px']]],
  ['settings dialog', {}, 'settings', [
    ['#prefs label', 'display', 'block'], ['#prefs label', 'margin', '15px 0'], ...textInput('#nick'),
    ['#nickError', 'color', '#ffafbb'], ['#nickError', 'line-height', '1.55'], ['#nickError', 'background-color', 'transparent'],
    ['#nickError', 'border', 'none'], ['#nickError', 'padding', '0'], ['#nickError', 'display', 'none'],
    ...paragraph('#prefs p'), ...dialogPlay('#prefs .play')]],
  ['news dialog', {}, 'news', [
    ['#content .tag', 'font', 'bold 12px Arial'], ['#content .tag', 'letter-spacing', '2px'], ['#content .tag', 'text-transform', 'uppercase'],
    ['#content .tag', 'color', 'var(--pink)'],
    ['#content h3', 'font', '21px O'], ['#content h3', 'text-transform', 'uppercase'], ['#content h3', 'margin', '0'],
    ...paragraph('#content p:not(.tag)'), ...paragraph('#content p:last-child')]],
  ['folder dialog', { obtFolderName: 'Vexmoor' }, 'folder', [
    ...paragraph('#folderForm p'),
    ['#browseFolder', 'width', '100%'], ['#browseFolder', 'border', '1px dashed #ff79a9aa'], ['#browseFolder', 'border-radius', '12px'],
    ['#browseFolder', 'padding', '15px'], ['#browseFolder', 'background-color', '#ff589d13'], ['#browseFolder', 'font-weight', '700'],
    ['#browseFolder', 'color', '#fff'],
    ['#folderForm label', 'display', 'block'], ['#folderForm label', 'margin', '15px 0 0'],
    ...textInput('#folderInput'),
    ['#folderError', 'color', '#ffadb6'], ['#folderError', 'margin', '0 0 12px'], ['#folderError', 'line-height', '1.45'],
    ['#folderError', 'display', 'none'],
    ['#folderForm small', 'display', 'block'], ['#folderForm small', 'font-size', '13px'], ['#folderForm small', 'font-family', 'Arial'],
    ['#folderForm small', 'font-weight', '400'], ['#folderForm small', 'color', '#c3bdd2'], ['#folderForm small', 'line-height', '1.45'],
    ['#folderForm small', 'margin', '0'],
    ...dialogPlay('#folderForm .play'),
    ['#forgetFolder', 'margin', '18px auto 0'], ['#forgetFolder', 'color', '#ffadb6'], ['#forgetFolder', 'font-size', '14px'],
    ['#forgetFolder', 'font-weight', '700'], ['#forgetFolder', 'background', 'none'], ['#forgetFolder', 'border', 'none']]],
  ['access notice', { obtFolderName: 'Vexmoor' }, 'access', [
    ['.notice', 'text-align', 'center'],
    ['.lock', 'width', '84px'], ['.lock', 'height', '84px'], ['.lock', 'border-radius', '50%'], ['.lock', 'margin', '18px auto'],
    ['.lock', 'color', '#ff75a9'], ['.lock', 'background-color', '#ff559521'], ['.lock', 'border', '1px solid #ff589d55'],
    ['.lock', 'display', 'grid'], ['.lock', 'place-items', 'center'], ...icon('.lock svg', '42px'),
    ['.notice h3', 'font', '700 22px Arial'], ['.notice h3', 'text-transform', 'none'], ['.notice h3', 'margin', '0'],
    ['.notice p', 'margin', '12px auto'], ['.notice p', 'max-width', '340px'], ...paragraph('.notice p'),
    ...dialogPlay('.notice .play')]],
  ['fullscreen notice', {}, 'notice', paragraph('#content p')],
  ['music error notice', {}, 'music', paragraph('#content p')],
];

test.describe('base looks', () => {
  for (const [screen, storage, dialog, rows] of baseLooks) {
    test(screen, async ({ page }) => {
      await openPage(page, { storage });
      if (dialog) await openDialog(page, dialog);
      const emblem = await page.locator('.wordmark img').getAttribute('src');
      const got = await declared(page, rows.map(([selector, prop, value, pseudo]) => [selector, prop, value.replace('EMBLEM', emblem), pseudo]));
      rows.forEach(([selector, prop, value, pseudo], i) => {
        const label = `${selector}${pseudo || ''} ${prop}: ${value}`;
        expect.soft(got[i].error, label).toBeUndefined();
        expect.soft(got[i].now, label).toEqual(got[i].want);
      });
    });
  }
});

async function rect(page, selector) {
  return page.locator(selector).first().evaluate((el) => el.getBoundingClientRect().toJSON());
}

test.describe('layout', () => {
  test('the header has two rows at 790 px, the navigation alone on the second, and one row at 791 px', async ({ page }) => {
    await openPage(page, { width: 790, height: 800 });
    const header = await rect(page, 'header');
    const nav = await rect(page, 'nav');
    const full = await rect(page, 'header > .square:last-child');
    const wordmark = await rect(page, '.wordmark');
    expect(nav.top).toBeGreaterThanOrEqual(full.bottom);
    expect(nav.height).toBe(50);
    expect(nav.left).toBeCloseTo(header.left + 790 * 0.015, 1);
    expect(nav.right).toBeCloseTo(header.right, 1);
    expect(full.top).toBeLessThan(nav.top);
    expect(wordmark.top).toBeLessThan(nav.top);

    await page.setViewportSize({ width: 791, height: 800 });
    const nav1 = await rect(page, 'nav');
    const full1 = await rect(page, 'header > .square:last-child');
    const header1 = await rect(page, 'header');
    expect(nav1.top).toBeCloseTo(header1.top, 1);
    expect(nav1.bottom).toBeGreaterThan(full1.top);
    expect(header1.height).toBe(80);
  });

  test('between 911 and 1150 px wide the page looks the same at every width', async ({ page }) => {
    const looks = [];
    for (const width of [911, 1000, 1150]) {
      await openPage(page, { width, height: 800 });
      // The heading's size follows 10vw here by its own formula, not by a band.
      looks.push(await page.evaluate(() => [...document.querySelectorAll('main *:not(#city)')].map((el) => {
        const s = getComputedStyle(el);
        return [el.tagName, s.display, s.fontSize, s.padding, s.flexDirection, s.flexWrap, s.gridTemplateColumns, s.columnGap.endsWith('px') && el.tagName !== 'NAV' ? s.columnGap : ''].join();
      }).join('|')));
    }
    expect(looks[1]).toBe(looks[0]);
    expect(looks[2]).toBe(looks[0]);
  });

  test('the current-tab bar lies under the first navigation button over the header line', async ({ page }) => {
    await openPage(page);
    const bar = await page.locator('nav button').first().evaluate((el) => {
      const s = getComputedStyle(el, '::after');
      return { bottom: s.bottom, height: s.height, width: s.width, own: el.getBoundingClientRect().width, shadow: s.boxShadow };
    });
    expect(bar).toMatchObject({ bottom: '-1px', height: '3px' });
    expect(parseFloat(bar.width)).toBeCloseTo(bar.own, 2);
    expect(bar.shadow).toBe(await normalised(page, 'box-shadow', '0 0 15px #ff589d'));
    expect(await page.locator('nav button:not(:first-child)').evaluateAll((els) => els.map((el) => getComputedStyle(el, '::after').content)))
      .toEqual(['none', 'none', 'none']);
  });

  test('a long player name ends in an ellipsis at 15vw', async ({ page }) => {
    await openPage(page);
    await page.fill('#nickname', 'Alexander_Longname_2024');
    await expect(page.locator('#user')).toHaveText('Alexander_Longname_2024');
    const name = await page.locator('#user').evaluate((el) => ({ width: el.getBoundingClientRect().width, full: el.scrollWidth, overflow: getComputedStyle(el).textOverflow }));
    expect(name.width).toBeCloseTo(192, 1);
    expect(name.full).toBeGreaterThan(192);
    expect(name.overflow).toBe('ellipsis');
  });

  test('a click on the card away from its favourite button lands on the pick button', async ({ page }) => {
    await openPage(page);
    const card = await rect(page, '#cards article');
    const fav = await rect(page, '#cards .fav');
    const hit = (x, y) => page.evaluate(([x, y]) => {
      const el = document.elementFromPoint(x, y);
      return el.closest('.fav') ? 'fav' : el.closest('.pick') ? 'pick' : el.tagName;
    }, [x, y]);
    expect(await hit(card.left + 10, card.top + 10)).toBe('pick');
    expect(await hit(card.right - 10, card.top + 8)).toBe('pick');
    expect(await hit(card.left + card.width / 2, card.bottom - 8)).toBe('pick');
    expect(await hit(fav.left + fav.width / 2, fav.top + fav.height / 2)).toBe('fav');
    // A real press and release on the card's edge, outside the pick button's own box, selects.
    await page.mouse.click(card.left + 10, card.top + 10);
    await expect(page.locator('#cards article')).toHaveClass('selected');
  });

  test('the folder dialog keeps a hidden forget button out of the layout', async ({ page }) => {
    await openPage(page);
    await openDialog(page, 'folder');
    expect(await computed(page, '#forgetFolder', 'display')).toBe('none');
    const last = await page.evaluate(() => [...document.querySelectorAll('#folderForm > *')]
      .filter((el) => getComputedStyle(el).display !== 'none').pop().textContent);
    expect(last).toBe('Сохранить');

    await openPage(page, { storage: { obtFolderName: 'Vexmoor' } });
    await openDialog(page, 'folder');
    expect(await computed(page, '#forgetFolder', 'display')).toBe('flex');
    const save = await rect(page, '#folderForm .play');
    const forget = await rect(page, '#forgetFolder');
    expect(forget.top - save.bottom).toBeCloseTo(18, 0);
    expect(forget.left + forget.width / 2).toBeCloseTo(save.left + save.width / 2, 0);
  });

  test('in the server list dialog the card copy shrinks with the window like the dock card', async ({ page }) => {
    for (const [width, gap, height] of [[851, '14px', '94px'], [850, '0px', '94px'], [790, '0px', '82px']]) {
      await openPage(page, { width, height: 800 });
      await openDialog(page, 'servers');
      for (const selector of ['#cards article', '#content article']) {
        expect(await computed(page, selector, 'column-gap'), `${selector} gap at ${width}`).toBe(gap);
        expect(await computed(page, selector, 'height'), `${selector} height at ${width}`).toBe(height);
      }
      expect(await computed(page, '#content article', 'margin-top')).toBe('12px');
    }
  });
});

test.describe('states', () => {
  test('the star beside Play is mint whether on or not, and filled only with on', async ({ page }) => {
    await openPage(page);
    const mint = await normalised(page, 'color', '#56f9ca');
    await expect(page.locator('#star')).not.toHaveClass(/\bon\b/);
    expect(await computed(page, '#star svg', 'color')).toBe(mint);
    expect(await computed(page, '#star svg', 'fill')).toBe('none');

    await page.evaluate(() => window.favorite());
    await expect(page.locator('#star')).toHaveClass(/\bon\b/);
    await expectStyle(page, '#star', 'color', '#ffcb6d');
    expect(await computed(page, '#star svg', 'color')).toBe(mint);
    expect(await computed(page, '#star svg', 'fill')).toBe(mint);
    // The card's own star is gold and filled while on, and pink under the pointer.
    await expectStyle(page, '#cards .fav', 'color', '#ffcb6d');
    expect(await computed(page, '#cards .fav svg', 'fill')).toBe(await normalised(page, 'color', '#ffcb6d'));
    await page.hover('#cards .fav');
    await expectStyle(page, '#cards .fav', 'color', '#ff589d');
  });

  test('a selected card keeps its pink border under the pointer; an unselected one turns white', async ({ page }) => {
    await openPage(page);
    await page.hover('#cards article');
    await expectStyle(page, '#cards article', 'border-top-color', '#fff');
    await page.evaluate(() => window.selectServer());
    await expect(page.locator('#cards article')).toHaveClass('selected');
    await page.mouse.move(0, 0);
    await page.hover('#cards article');
    expect(await page.locator('#cards article').evaluate((el) => el.matches(':hover'))).toBe(true);
    await expectStyle(page, '#cards article', 'border-top-color', '#ff589d');
    await expectStyle(page, '#cards article', 'background-image', 'linear-gradient(110deg,#672447b3,#291934d9)');
  });

  test('the focused nickname field shows the invalid outline while invalid, else the focus outline', async ({ page }) => {
    await openPage(page);
    await page.fill('#nickname', 'Alex_01');
    await page.focus('#nickname');
    await expectStyle(page, '#nickname', 'outline', '2px solid #ff83b7');
    await page.fill('#nickname', 'Вася');
    await expect(page.locator('#nickname')).toHaveAttribute('aria-invalid', 'true');
    await page.focus('#nickname');
    await expectStyle(page, '#nickname', 'outline', '2px solid #ff667e');
    await page.locator('#nickname').blur();
    await expectStyle(page, '#nickname', 'outline', '2px solid #ff667e');
  });

  test('the settings input shows the invalid outline when marked invalid', async ({ page }) => {
    await openPage(page);
    await page.fill('#nickname', 'Вася');
    await openDialog(page, 'settings');
    await expect(page.locator('#nick')).toHaveAttribute('aria-invalid', 'true');
    await expectStyle(page, '#nick', 'outline', '2px solid #ff667e');
    expect(await computed(page, '#nickError', 'color')).toBe(await normalised(page, 'color', '#ffafbb'));
  });

  // Looks under the pointer and the focus by the screen they are read on (dialog, stored state,
  // emulated media), then each element as a player reaches it (hovered, unless pressed, clicked
  // or focused) with the looks it then shows, unchanged values included, and the pseudo-element.
  const reached = [
    [null, {}, null, [
      ['nav button:first-child', [['nav button:first-child', 'color', '#fff']]],
      ['nav button:nth-child(2)', [['nav button:nth-child(2)', 'color', '#ff589d']]],
      ['#folderButton', [['#folderButton', 'filter', 'brightness(1.25)'], ['#folderButton', 'color', '#ffabb2']]],
      ['header .push', [['#user', 'color', '#ff589d'], ['.avatar', 'color', '#231327']]],
      ['header .square', [['header .square', 'background-color', '#5226439c'], ['header .square', 'border-top-color', '#ff82b4'], ['header .square', 'color', '#ff589d']]],
      ['#star', [['#star', 'background-color', '#5226439c'], ['#star', 'border-top-color', '#ff82b4'], ['#star svg', 'color', '#56f9ca']]],
      ['.actions .play', [['.actions .play', 'color', '#200e21'], ['.actions .play', 'filter', 'brightness(1.13)'], ['.actions .play', 'translate', '0 -2px'],
        ['.actions .play', 'transform', 'translateX(110%)', '::after']]],
      ['.serverPanel .push', [['.serverPanel .push', 'color', '#fff']]],
      ['#cards .pick', [['#cards .pick>span:nth-child(2)', 'color', '#ff589d'], ['#cards article small', 'color', '#d4cbdd'], ['#status', 'color', '#56f9ca'], ['#cards article', 'border-top-color', '#fff']]],
      ['#cards .fav', [['#cards .fav', 'color', '#ff589d']]],
      ['#listen', [['#listen', 'background-color', '#ff8db8'], ['#listen', 'color', '#170e26']]],
      // Last, as its release selects the server: the pick button keeps its size under a press.
      ['#cards .pick', [['#cards .pick', 'transform', 'none']], 'press'],
    ]],
    ['settings', {}, null, [
      ['dialog .square', [['dialog .square', 'color', '#fff'], ['dialog .square', 'background-color', '#5226439c'], ['dialog .square', 'border-top-color', '#ff82b4']]],
      ['dialog .play', [['dialog .play', 'color', '#200e21'], ['dialog .play', 'filter', 'brightness(1.13)'], ['dialog .play', 'translate', '0 -2px']]],
    ]],
    ['folder', { obtFolderName: 'Vexmoor' }, null, [
      ['#forgetFolder', [['#forgetFolder', 'color', '#ffadb6']]],
      ['#browseFolder', [['#browseFolder', 'color', '#ff589d'], ['#browseFolder', 'font-weight', '700']]],
      ['#folderInput', [['#folderInput', 'outline', '2px solid #ff83b7']], 'focus'],
    ]],
    [null, {}, 'forced-colors', [
      ['#cards .pick', [['#cards article', 'border', '3px double Highlight'], ['#cards article', 'background', 'Canvas']], 'click'],
    ]],
    [null, {}, 'reduced-motion', [
      ['nav button:nth-child(3)', [['dialog', 'animation', 'none']], 'click'],
    ]],
  ];
  const reach = {
    hover: (page, target) => page.hover(target),
    press: async (page, target) => { await page.hover(target); await page.mouse.down(); },
    click: (page, target) => page.click(target),
    focus: (page, target) => page.focus(target),
  };
  for (const [dialog, storage, emulated, targets] of reached) {
    test(`pointer and focus looks${dialog ? ` in the ${dialog} dialog` : ' on the main screen'}${emulated ? ` in ${emulated}` : ''}`, async ({ page }) => {
      if (emulated) await page.emulateMedia(media[emulated]);
      await openPage(page, { storage });
      if (dialog) await openDialog(page, dialog);
      for (const [target, looks, how = 'hover'] of targets) {
        await reach[how](page, target);
        // Read where the buttons' eased changes end, so that a value meant to stay is not read
        // before it has had time to move.
        await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
        const got = await declared(page, looks);
        looks.forEach(([selector, prop, value, pseudo], i) => {
          const label = `${selector}${pseudo || ''} ${prop}: ${value} with ${target} ${how === 'hover' ? 'hovered' : how === 'press' ? 'pressed' : how + 'ed'}`;
          expect.soft(got[i].error, label).toBeUndefined();
          expect.soft(got[i].now, label).toEqual(got[i].want);
        });
        if (how === 'press') await page.mouse.up();
      }
    });
  }

  test('the folder button is red while a folder is needed and mint once one is chosen', async ({ page }) => {
    const looks = {
      needsFolder: { color: '#ffabb2', 'background-color': '#661724a6', 'border-top-color': '#ff536a', 'box-shadow': '0 0 18px #ff334833', badge: ['#ff5266', '#fff'] },
      chosen: { color: '#75efce', 'background-color': '#0b352fb0', 'border-top-color': '#56f9ca66', 'box-shadow': 'none', badge: ['#56f9ca', '#101424'] },
    };
    for (const [state, look] of Object.entries(looks)) {
      await openPage(page, { storage: state === 'chosen' ? { obtFolderName: 'Vexmoor' } : {} });
      await expect(page.locator('#folderButton')).toHaveClass(state === 'chosen' ? '' : 'needsFolder');
      const { badge, ...button } = look;
      for (const [prop, value] of Object.entries(button)) await expectStyle(page, '#folderButton', prop, value);
      await expectStyle(page, '#folderBadge', 'background-color', badge[0]);
      await expectStyle(page, '#folderBadge', 'color', badge[1]);
      expect(await computed(page, '#folderBadge', 'width')).toBe('17px');
      expect(await computed(page, '#folderBadge', 'height')).toBe('17px');
    }
  });

  test('pressed buttons shrink and keyboard focus draws the pink outline', async ({ page }) => {
    await openPage(page);
    await page.hover('header .square:last-child');
    await page.mouse.down();
    await expectStyle(page, 'header .square:last-child', 'transform', 'scale(.97)');
    await page.mouse.up();
    await page.focus('#listen');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    await expectStyle(page, '#listen', 'outline', '2px solid #ff88b7');
    expect(await computed(page, '#listen', 'outline-offset')).toBe('3px');
  });
});
