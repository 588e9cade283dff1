// Writes scene.svg, the launcher's key art (a waterfront street at dusk with a sports car), and
// scene-geometry.json beside it: where the car's wheels, its body, the hotel sign, the roofs'
// edges and the palms and lamps lie.
// Usage: node scene.js OUT.svg. Every varied detail (windows, palms, lights, ripples) comes from
// seeded generators, so the same script always writes the same files.
'use strict';
const fs = require('fs');
const path = require('path');

const W = 1672, H = 941;

// ---------------------------------------------------------------------------------------------
// Camera: level, a little under knee height, looking straight across the street at the parked
// car, so the car is in true side view and every line along the street runs level. A thing d
// metres away is drawn at F / d pixels per metre; its foot stands that many eye heights under the
// horizon. The car is drawn in coordinates of its own at 180 px per metre and scaled onto the
// street by CAR_SCALE: far enough away that it stands clear of the page's dock with room behind it.
const HORIZON = 540;
const SKY_FOOT = 560;                               // the sky's gradient ends a little under the horizon
const F = 1080;
const CAR_SCALE = 56 / 68;                          // its tyres 56 px tall from axle to road
const CAR_D = 6 / CAR_SCALE;                        // the car's near side, 7.3 m off
const GROUND = 648;                                 // where its tyres meet the road
const EYE = (GROUND - HORIZON) * CAR_D / F;         // 0.73 m
const VP_X = 1230;                                  // straight ahead, on the horizon
const kAt = d => F / d;
const yAt = (d, z = 0) => HORIZON + (EYE - z) * F / d;

// The street in depth: the road, the kerb, a promenade with palms and lamps along the bay wall,
// and across the water the hotels on their quay, the towers behind them, the city on the far shore.
const KERB_D = 9.8, KERB_Z = 0.14;
const RAIL_D = 24;
const QUAY_D = 55;
const KERB_TOP = yAt(KERB_D, KERB_Z), KERB_FOOT = yAt(KERB_D);
const PROM_EDGE = yAt(RAIL_D, KERB_Z);
const QUAY_Y = yAt(QUAY_D);
// The sun sets just under the horizon, where the sky's glow stays as it was behind the page's texts.
const SUN = { x: 652, y: 556 };

// mulberry32, one stream per part of the picture, so that reworking one part leaves the others'
// random choices alone.
function rng(name) {
  let a = 2166136261;
  for (const c of name) a = Math.imul(a ^ c.charCodeAt(0), 16777619) >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
function tools(name) {
  const r = rng(name);
  const between = (a, b) => a + (b - a) * r();
  const pick = list => list[Math.floor(r() * list.length)];
  const chance = p => r() < p;
  // pick by weights: [[weight, value], ...]
  const weighted = list => {
    let t = r() * list.reduce((s, [w]) => s + w, 0);
    for (const [w, v] of list) if ((t -= w) < 0) return v;
    return list[list.length - 1][1];
  };
  return { r, between, pick, chance, weighted };
}
const n = v => (Math.round(v * 10) / 10).toString();  // one decimal keeps the file small and stable

const out = [];
const emit = s => out.push(s);

// Blurs and glows. Each use gets a filter whose region, in user space, is the shape's box grown
// by three times the widest blur, so that no glow is ever cut off where it is still visible (a
// region sized by the bounding box around a thin strip is only a few pixels tall), and no blur
// works over more of the picture than it reaches.
const FX = {
  blur2: { reach: 6, body: '<feGaussianBlur stdDeviation="2"/>' },
  blur4: { reach: 12, body: '<feGaussianBlur stdDeviation="4"/>' },
  blur10: { reach: 30, body: '<feGaussianBlur stdDeviation="10"/>' },
  blur24: { reach: 72, body: '<feGaussianBlur stdDeviation="24"/>' },
  soft: { reach: 2, body: '<feGaussianBlur stdDeviation="0.6"/>' },
  glowS: { reach: 12, body: bloom(1.2, 4, 0.8) },
  glowWin: { reach: 6, body: bloom(0.7, 1.8, 0.4) },
  glow: { reach: 27, body: bloom(2.5, 9, 0.9) },
  // Seen through tinted glass: softened, darkened and drawn towards the cabin's violet.
  tinted: { reach: 4, body: '<feGaussianBlur stdDeviation="1.1"/><feColorMatrix type="matrix" values="0.5 0 0 0 0.02  0 0.36 0 0 0.01  0 0 0.5 0 0.04  0 0 0 1 0"/>' },
};
// A light and its glow: the shape, a tight halo and a wide one.
function bloom(near, far, strength) {
  return `<feGaussianBlur in="SourceGraphic" stdDeviation="${near}" result="a"/>
    <feGaussianBlur in="SourceGraphic" stdDeviation="${far}" result="b"/>
    <feComponentTransfer in="b" result="c"><feFuncA type="linear" slope="${strength}"/></feComponentTransfer>
    <feMerge><feMergeNode in="c"/><feMergeNode in="a"/><feMergeNode in="SourceGraphic"/></feMerge>`;
}
const filters = new Map();
function fx(name, x, y, w, h) {
  const m = FX[name].reach;
  const r = [Math.floor(x - m), Math.floor(y - m), Math.ceil(w + 2 * m + 1), Math.ceil(h + 2 * m + 1)];
  const key = `${name} ${r.join(' ')}`;
  if (!filters.has(key)) filters.set(key, `f${filters.size}`);
  return `filter="url(#${filters.get(key)})"`;
}
function filterDefs() {
  const list = [];
  for (const [key, id] of filters) {
    const [name, x, y, w, h] = key.split(' ');
    list.push(`<filter id="${id}" x="${x}" y="${y}" width="${w}" height="${h}" filterUnits="userSpaceOnUse">${FX[name].body}</filter>`);
  }
  return `<defs>\n${list.join('\n')}\n</defs>`;
}

// ---------------------------------------------------------------------------------------------
// Shared definitions.
function defs() {
  emit(`<defs>
  <linearGradient id="sky" x1="0" y1="0" x2="0" y2="${SKY_FOOT}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#100a2b"/>
    <stop offset="0.3" stop-color="#27144d"/>
    <stop offset="0.56" stop-color="#5a2270"/>
    <stop offset="0.76" stop-color="#b03b7f"/>
    <stop offset="0.9" stop-color="#ff6a8e"/>
    <stop offset="1" stop-color="#ffa56c"/>
  </linearGradient>
  <radialGradient id="sunGlow" cx="${SUN.x}" cy="${SUN.y}" r="760" gradientTransform="translate(${SUN.x} ${SUN.y}) scale(1 0.5) translate(${-SUN.x} ${-SUN.y})" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#ffd9a2" stop-opacity="0.95"/>
    <stop offset="0.1" stop-color="#ffa26a" stop-opacity="0.7"/>
    <stop offset="0.36" stop-color="#ff589d" stop-opacity="0.3"/>
    <stop offset="1" stop-color="#ff589d" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="sunCore" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#fff6df"/>
    <stop offset="0.45" stop-color="#ffd38f"/>
    <stop offset="1" stop-color="#ff9a6a" stop-opacity="0"/>
  </radialGradient>
  <linearGradient id="shoreHaze" x1="0" y1="${HORIZON - 120}" x2="0" y2="${HORIZON}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#ff7f96" stop-opacity="0"/>
    <stop offset="0.7" stop-color="#ff8794" stop-opacity="0.35"/>
    <stop offset="1" stop-color="#ffa07c" stop-opacity="0.75"/>
  </linearGradient>
  <!-- Water at a low angle mirrors the bright sky just over the horizon; nearer, the higher sky. -->
  <linearGradient id="water" x1="0" y1="${HORIZON}" x2="0" y2="${n(PROM_EDGE)}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#f28a86"/>
    <stop offset="0.3" stop-color="#b5477f"/>
    <stop offset="1" stop-color="#4a1d5c"/>
  </linearGradient>
  <linearGradient id="asphalt" x1="0" y1="${n(KERB_FOOT)}" x2="0" y2="${H}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#2c1a36"/>
    <stop offset="0.35" stop-color="#1a1026"/>
    <stop offset="1" stop-color="#0e0916"/>
  </linearGradient>
  <linearGradient id="pavement" x1="0" y1="${n(PROM_EDGE)}" x2="0" y2="${n(KERB_TOP)}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#5c3450"/>
    <stop offset="1" stop-color="#2c1a34"/>
  </linearGradient>
  <linearGradient id="fadeDown" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#fff"/>
    <stop offset="0.55" stop-color="#fff" stop-opacity="0.75"/>
    <stop offset="1" stop-color="#fff" stop-opacity="0.35"/>
  </linearGradient>
  <linearGradient id="skyEdge" x1="0" y1="0" x2="1" y2="0">
    <stop offset="0" stop-color="#ff9a80" stop-opacity="0.5"/>
    <stop offset="1" stop-color="#ff9a80" stop-opacity="0"/>
  </linearGradient>
  <linearGradient id="streetSpill" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#ffb070" stop-opacity="0"/>
    <stop offset="1" stop-color="#ffb070" stop-opacity="0.32"/>
  </linearGradient>
  <radialGradient id="lampHalo" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#ffe6b8" stop-opacity="0.85"/>
    <stop offset="0.22" stop-color="#ffb56c" stop-opacity="0.4"/>
    <stop offset="1" stop-color="#ff8a6b" stop-opacity="0"/>
  </radialGradient>
  <!-- A street lamp's light on the paving: a pool round its foot, its glare drawn out towards
       us, and the warm light it throws sideways along the railing. -->
  <radialGradient id="lampPool" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#ffd49a" stop-opacity="0.9"/>
    <stop offset="0.35" stop-color="#ffb070" stop-opacity="0.45"/>
    <stop offset="1" stop-color="#ff9a6b" stop-opacity="0"/>
  </radialGradient>
  <linearGradient id="lampGlare" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#ffe0b0" stop-opacity="0.7"/>
    <stop offset="1" stop-color="#ffc890" stop-opacity="0.15"/>
  </linearGradient>
  <linearGradient id="lampRail" x1="0" y1="0" x2="1" y2="0">
    <stop offset="0" stop-color="#ffc890" stop-opacity="0"/>
    <stop offset="0.5" stop-color="#ffd8a8" stop-opacity="0.8"/>
    <stop offset="1" stop-color="#ffc890" stop-opacity="0"/>
  </linearGradient>
  <radialGradient id="pinkHalo" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#ff589d" stop-opacity="0.55"/>
    <stop offset="1" stop-color="#ff589d" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="vignette" cx="${W * 0.56}" cy="${H * 0.48}" r="${W * 0.64}" gradientTransform="translate(${W * 0.56} ${H * 0.48}) scale(1 0.72) translate(${-W * 0.56} ${-H * 0.48})" gradientUnits="userSpaceOnUse">
    <stop offset="0.6" stop-color="#07040d" stop-opacity="0"/>
    <stop offset="1" stop-color="#07040d" stop-opacity="0.5"/>
  </radialGradient>
  <!-- Rooms seen through glass: lit from the ceiling, darker where the furniture stands. -->
  <linearGradient id="roomWarm" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffe0a6"/><stop offset="0.6" stop-color="#ffbf72"/><stop offset="1" stop-color="#b8614a"/></linearGradient>
  <linearGradient id="roomAmber" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffc783"/><stop offset="0.65" stop-color="#f2914f"/><stop offset="1" stop-color="#8a3f3c"/></linearGradient>
  <linearGradient id="roomRose" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffc2c0"/><stop offset="0.6" stop-color="#f2879a"/><stop offset="1" stop-color="#7d3558"/></linearGradient>
  <linearGradient id="roomPale" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#fff1d8"/><stop offset="0.6" stop-color="#ffd9a8"/><stop offset="1" stop-color="#a86a5a"/></linearGradient>
  <linearGradient id="roomCool" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#e4efff"/><stop offset="0.6" stop-color="#a9c4f2"/><stop offset="1" stop-color="#4f5a8c"/></linearGradient>
  <linearGradient id="roomTeal" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#c9fff0"/><stop offset="0.6" stop-color="#79d8cf"/><stop offset="1" stop-color="#2f5d70"/></linearGradient>
  <linearGradient id="roomTv" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#1e2250"/><stop offset="0.7" stop-color="#4a6bd0"/><stop offset="1" stop-color="#8fb0ff"/></linearGradient>
  <linearGradient id="glassOff" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#4a2a5e"/><stop offset="0.5" stop-color="#24163a"/><stop offset="1" stop-color="#170e26"/></linearGradient>
  <linearGradient id="glassDim" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#5a3350"/><stop offset="1" stop-color="#2a1830"/></linearGradient>
  <pattern id="slats" width="8" height="3" patternUnits="userSpaceOnUse"><rect width="8" height="1.1" fill="#2a1420" opacity="0.55"/></pattern>
  <pattern id="slatsFine" width="8" height="2" patternUnits="userSpaceOnUse"><rect width="8" height="0.7" fill="#2a1420" opacity="0.5"/></pattern>
  <filter id="cloudsA" x="0" y="0" width="${W}" height="${SKY_FOOT}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.0016 0.009" numOctaves="5" seed="21"/>
    <feColorMatrix type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  3.4 0 0 0 -1.5"/>
    <feGaussianBlur stdDeviation="3"/>
    <feComposite in="SourceGraphic" operator="in"/>
  </filter>
  <filter id="cloudsB" x="0" y="0" width="${W}" height="${SKY_FOOT}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.0022 0.016" numOctaves="5" seed="34"/>
    <feColorMatrix type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  4.6 0 0 0 -2.2"/>
    <feGaussianBlur stdDeviation="1.2"/>
    <feComposite in="SourceGraphic" operator="in"/>
  </filter>
  <linearGradient id="cloudHigh" x1="0" y1="0" x2="0" y2="${SKY_FOOT}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#3a1d5c" stop-opacity="0"/>
    <stop offset="0.15" stop-color="#3e1f62" stop-opacity="0.8"/>
    <stop offset="0.45" stop-color="#6a2a78" stop-opacity="0.9"/>
    <stop offset="0.7" stop-color="#a03a7e" stop-opacity="0.5"/>
    <stop offset="0.85" stop-color="#c8457f" stop-opacity="0"/>
  </linearGradient>
  <linearGradient id="cloudLow" x1="0" y1="0" x2="0" y2="${SKY_FOOT}" gradientUnits="userSpaceOnUse">
    <stop offset="0.2" stop-color="#b34485" stop-opacity="0"/>
    <stop offset="0.4" stop-color="#e0508e" stop-opacity="0.75"/>
    <stop offset="0.62" stop-color="#ff7d8c" stop-opacity="0.85"/>
    <stop offset="0.8" stop-color="#ffaa80" stop-opacity="0.6"/>
    <stop offset="0.93" stop-color="#ffc08a" stop-opacity="0"/>
  </linearGradient>
  <!-- Reflections in the bay: torn sideways by long thin waves and smeared down. -->
  <filter id="ripple" x="-100" y="${HORIZON}" width="${W + 200}" height="${H - HORIZON}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.004 0.22" numOctaves="2" seed="7" result="waves"/>
    <feDisplacementMap in="SourceGraphic" in2="waves" scale="14" xChannelSelector="R" yChannelSelector="G" result="torn"/>
    <feGaussianBlur in="torn" stdDeviation="1.2 1.6"/>
  </filter>
  <!-- Wet asphalt: long vertical smears with a sideways wobble. -->
  <filter id="wet" x="-100" y="${n(KERB_FOOT - 40)}" width="${W + 200}" height="${n(H - KERB_FOOT + 440)}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.035 0.008" numOctaves="2" seed="3" result="grain"/>
    <feDisplacementMap in="SourceGraphic" in2="grain" scale="16" xChannelSelector="R" yChannelSelector="G" result="smear"/>
    <feGaussianBlur in="smear" stdDeviation="2.5 9"/>
  </filter>
  <!-- Where the road is wettest it mirrors fully; where it has all but dried, hardly at all. -->
  <filter id="puddleNoise" x="0" y="0" width="${W}" height="${H}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.0025 0.02" numOctaves="3" seed="5"/>
    <feColorMatrix type="matrix" values="3.6 0 0 0 -1  3.6 0 0 0 -1  3.6 0 0 0 -1  0 0 0 0 1"/>
    <feComponentTransfer><feFuncR type="linear" slope="0.86" intercept="0.14"/><feFuncG type="linear" slope="0.86" intercept="0.14"/><feFuncB type="linear" slope="0.86" intercept="0.14"/></feComponentTransfer>
  </filter>
  <mask id="puddles" maskUnits="userSpaceOnUse" x="0" y="0" width="${W}" height="${H}">
    <rect x="0" y="${n(KERB_FOOT)}" width="${W}" height="${n(H - KERB_FOOT)}" filter="url(#puddleNoise)"/>
  </mask>
  <mask id="roadFade" maskUnits="userSpaceOnUse" x="0" y="0" width="${W}" height="${H}">
    <rect x="0" y="${n(KERB_FOOT)}" width="${W}" height="${n(H - KERB_FOOT)}" fill="url(#fadeDown)"/>
  </mask>
  <clipPath id="kerbClip"><rect x="0" y="${n(KERB_TOP)}" width="${W}" height="${n(KERB_FOOT - KERB_TOP)}"/></clipPath>
  <clipPath id="roadClip"><rect x="0" y="${n(KERB_FOOT)}" width="${W}" height="${n(H - KERB_FOOT)}"/></clipPath>
  <clipPath id="waterClip"><rect x="0" y="${HORIZON}" width="${W}" height="${n(PROM_EDGE - HORIZON)}"/></clipPath>
</defs>`);
}

// ---------------------------------------------------------------------------------------------
// Neon letters: strokes in a 12 x 16 box.
const LETTERS = {
  A: 'M0 16L6 0L12 16M2.4 10H9.6', B: 'M0 16V0H7C12 0 12 8 7 8H0M7 8C13 8 13 16 7 16', C: 'M12 2.5C10.5 0.5 8.5 0 6.5 0C-2 0 -2 16 6.5 16C8.5 16 10.5 15.5 12 13.5',
  E: 'M12 0H0V16H12M0 8H9', F: 'M12 0H0V16M0 8H9', H: 'M0 0V16M12 0V16M0 8H12', L: 'M0 0V16H12',
  O: 'M6 0C-2 0 -2 16 6 16C14 16 14 0 6 0Z', R: 'M0 16V0H7C12 0 12 8 7 8H0M6 8L12 16', T: 'M0 0H12M6 0V16',
};
// A word as one path: horizontal, or stacked letter under letter.
function word(text, x, y, size, vertical = false) {
  const s = size / 16;
  return [...text].map((ch, i) => {
    const tx = vertical ? x : x + i * 17 * s, ty = vertical ? y + i * 22 * s : y;
    return `<path transform="translate(${n(tx)} ${n(ty)}) scale(${n(s * 100) / 100})" d="${LETTERS[ch]}"/>`;
  }).join('');
}
// Neon tube: coloured glow, then a pale core.
function neon(text, x, y, size, color, opts = {}) {
  const s = size / 16;
  const body = word(text, x, y, size, opts.vertical);
  const bw = opts.vertical ? 12 * s : (text.length * 17 - 5) * s, bh = opts.vertical ? (text.length * 22 - 6) * s : 16 * s;
  return `<g fill="none" stroke="${color}" stroke-width="${n(3.2 / s)}" stroke-linecap="round" stroke-linejoin="round" ${fx(opts.filter || 'glow', x - 3, y - 3, bw + 6, bh + 6)}>${body}</g>
    <g fill="none" stroke="${opts.core || '#ffe4f0'}" stroke-width="${n(1 / s)}" stroke-linecap="round" stroke-linejoin="round">${body}</g>`;
}

// ---------------------------------------------------------------------------------------------
// Sky: gradient, sun glow, stars and long clouds lit from below.
function sky() {
  const { between, r } = tools('sky');
  emit(`<g id="sky-layer">
  <rect width="${W}" height="${SKY_FOOT + 20}" fill="url(#sky)"/>
  <rect width="${W}" height="${SKY_FOOT + 20}" fill="url(#sunGlow)"/>`);
  const stars = [];
  for (let i = 0; i < 110; i++) {
    const x = between(0, W), y = Math.pow(r(), 1.8) * 240;
    stars.push(`<circle cx="${n(x)}" cy="${n(y)}" r="${n(between(0.5, 1.3))}" opacity="${n(between(0.25, 0.85) * (1 - y / 270))}"/>`);
  }
  emit(`  <g fill="#fff">${stars.join('')}</g>
  <rect width="${W}" height="${SKY_FOOT}" fill="url(#cloudHigh)" filter="url(#cloudsA)"/>
  <rect width="${W}" height="${SKY_FOOT}" fill="url(#cloudLow)" filter="url(#cloudsB)"/>
  <circle cx="${SUN.x}" cy="${SUN.y}" r="130" fill="url(#sunCore)" opacity="0.55"/>
  <circle cx="${SUN.x}" cy="${SUN.y}" r="30" fill="#ffe9c4" ${fx('blur4', SUN.x - 30, SUN.y - 30, 60, 60)}/>
</g>`);
}

// ---------------------------------------------------------------------------------------------
// The far shore, some kilometres off: hills, the city, a suspension bridge, all in haze.
const shoreLights = [];        // lights by the far waterline, mirrored in the bay
function skyline(id, { x0, x1, base, minH, maxH, fill, lightOpacity, density, seedShift }) {
  const { between, pick, chance } = tools(id);
  const parts = [], lights = [];
  let x = x0;
  while (x < x1) {
    const w = between(10, 34);
    let h = between(minH, maxH) * (0.5 + 0.5 * Math.sin((x / W) * 7 + seedShift) ** 2);
    if (chance(0.07)) h *= 1.9;
    parts.push(`M${n(x)} ${base}V${n(base - h)}H${n(x + w)}V${base}Z`);
    if (chance(0.14)) {
      parts.push(`M${n(x + w / 2 - 0.6)} ${n(base - h)}V${n(base - h - 10)}H${n(x + w / 2 + 0.6)}V${n(base - h)}Z`);
      lights.push(`<circle cx="${n(x + w / 2)}" cy="${n(base - h - 11)}" r="1.3" fill="#ff4a5e"/>`);
    }
    for (let ly = base - h + 3; ly < base - 2; ly += 3.2) {
      for (let lx = x + 2; lx < x + w - 2; lx += 3) {
        if (chance(density)) {
          const c = pick(['#ffd9a0', '#ffc27a', '#ffb0a0', '#ffe8c8', '#b8d8ff', '#ffd9a0']);
          lights.push(`<rect x="${n(lx)}" y="${n(ly)}" width="1.2" height="1.2" fill="${c}"/>`);
          if (ly > base - 10 && chance(0.5)) shoreLights.push({ x: lx, c });
        }
      }
    }
    x += w + between(-5, 2);
  }
  emit(`  <g id="${id}">
    <path d="${parts.join('')}" fill="${fill}"/>
    <g opacity="${lightOpacity}">${lights.join('')}</g>
  </g>`);
}

function bridge() {
  // Towers 150 m tall some four kilometres off; the deck 50 m over the water.
  const deck = HORIZON - 12, top = HORIZON - 50, towers = [60, 250], ends = [-60, 430];
  const cable = [];
  const hangers = [];
  const spans = [[ends[0], towers[0], 'half'], [towers[0], towers[1], 'main'], [towers[1], ends[1], 'half']];
  for (const [a, b, kind] of spans) {
    // The main cable: a parabola between tower tops, lowest at mid-span just over the deck;
    // side spans run from a tower top down to the anchorage.
    const sag = (x) => {
      if (kind === 'main') { const t = (x - a) / (b - a); return top + (deck - 3 - top) * (1 - (2 * t - 1) ** 2); }
      const t = a === ends[0] ? (b - x) / (b - a) : (x - a) / (b - a);
      return top + (deck - top) * (t ** 1.4);
    };
    let d = '';
    for (let x = a; x <= b + 0.01; x += (b - a) / 40) d += `${d ? 'L' : 'M'}${n(x)} ${n(sag(x))}`;
    cable.push(d);
    for (let x = a + 5; x < b - 2; x += 5) hangers.push(`M${n(x)} ${n(sag(x))}V${deck}`);
  }
  const lights = [];
  for (let x = -40; x < 420; x += 7) lights.push(`<circle cx="${x}" cy="${deck - 1}" r="0.9"/>`);
  emit(`  <g id="bridge" opacity="0.75">
    <path d="${hangers.join('')}" stroke="#8a4576" stroke-width="0.5" opacity="0.7"/>
    <path d="${cable.join('')}" stroke="#7a3a72" stroke-width="1.2" fill="none"/>
    <path d="M-60 ${deck}H430" stroke="#5a2663" stroke-width="2.4"/>
    <path d="M${towers[0] - 3} ${HORIZON}V${top}M${towers[0] + 3} ${HORIZON}V${top}M${towers[0] - 3} ${top + 12}H${towers[0] + 3}M${towers[0] - 3} ${deck + 5}H${towers[0] + 3}M${towers[1] - 3} ${HORIZON}V${top}M${towers[1] + 3} ${HORIZON}V${top}M${towers[1] - 3} ${top + 12}H${towers[1] + 3}M${towers[1] - 3} ${deck + 5}H${towers[1] + 3}" stroke="#5a2663" stroke-width="2"/>
    <g fill="#ffd59a">${lights.join('')}</g>
    <circle cx="${towers[0]}" cy="${top - 2}" r="1.5" fill="#ff4a5e" ${fx('glowS', towers[0] - 2, top - 4, 4, 4)}/><circle cx="${towers[1]}" cy="${top - 2}" r="1.5" fill="#ff4a5e" ${fx('glowS', towers[1] - 2, top - 4, 4, 4)}/>
  </g>`);
}

function farShore() {
  const { between, pick, chance } = tools('shore');
  emit('<g id="far-shore">');
  let hill = `M0 ${HORIZON}`;
  for (let x = 0; x <= 1100; x += 40) hill += `L${x} ${n(HORIZON - 24 - 16 * Math.sin(x / 170) - 9 * Math.sin(x / 57 + 1))}`;
  emit(`  <path d="${hill}L1100 ${HORIZON}Z" fill="#8a3a72" opacity="0.5"/>`);
  skyline('city-back', { x0: 380, x1: 1100, base: HORIZON, minH: 14, maxH: 44, fill: '#7a3470', lightOpacity: 0.5, density: 0.12, seedShift: 0.4 });
  skyline('city-front', { x0: 420, x1: 1100, base: HORIZON + 1, minH: 6, maxH: 24, fill: '#5e2866', lightOpacity: 0.85, density: 0.2, seedShift: 2.1 });
  bridge();
  emit(`  <rect x="-10" y="${HORIZON - 120}" width="1120" height="121" fill="url(#shoreHaze)"/>`);
  // The far promenade: a string of street lights right on the waterline.
  const string = [];
  for (let x = 430; x < 1100; x += between(5, 10)) {
    const c = pick(['#ffe0a8', '#ffd08a', '#ffc2a0']);
    string.push(`<circle cx="${n(x)}" cy="${HORIZON - 1}" r="0.9" fill="${c}"/>`);
    if (chance(0.55)) shoreLights.push({ x: x - 0.7, c });
  }
  emit(`  <g ${fx('glowS', 428, HORIZON - 3, 675, 4)}>${string.join('')}</g>
</g>`);
}

// ---------------------------------------------------------------------------------------------
// The bay: mirrored sky and shore, the sun's glitter path, and a motor yacht at anchor.
function yacht() {
  // Some 17 m long and 120 m off: bow to the left, a raked superstructure, a flybridge under a
  // radar arch; white hull catching the sunset, saloon windows and portholes lit.
  const d = 120, k = kAt(d), wl = yAt(d, -1.3);
  const X = 702, L = 17 / 21;
  const m = (mx, mz) => `${n(X + mx * L * k)} ${n(wl - mz * k)}`;
  const hull = `M${m(0, 2.4)}L${m(17.8, 2.0)}L${m(20.6, 1.9)}L${m(21, 0.6)}L${m(20.2, 0)}L${m(3.2, 0)}C${m(1.6, 0.5)} ${m(0.6, 1.4)} ${m(0, 2.4)}Z`;
  const deck = `M${m(4, 2.15)}L${m(6.8, 3.9)}L${m(16.2, 3.9)}L${m(18.4, 2.05)}Z`;
  const fly = `M${m(8.6, 3.9)}L${m(10.4, 5.3)}L${m(15.6, 5.3)}L${m(16.3, 3.9)}Z`;
  const arch = `M${m(11.6, 5.3)}L${m(12.6, 7.1)}L${m(14.8, 7.1)}L${m(15.1, 5.3)}`;
  const glass = `M${m(5.4, 2.45)}L${m(7.2, 3.55)}L${m(15.6, 3.55)}L${m(17, 2.45)}Z`;
  const lit = fx('glowS', X - 2, wl - 9 * k, 22 * L * k, 9 * k);
  const ports = [];
  for (let i = 0; i < 6; i++) ports.push(`<ellipse cx="${n(X + (5 + i * 1.9) * L * k)}" cy="${n(wl - 1.05 * k)}" rx="${n(0.22 * k)}" ry="${n(0.15 * k)}"/>`);
  emit(`  <g id="yacht">
    <path d="${hull}" fill="#e6c3d0"/>
    <path d="${hull}" fill="#6a2c5e" opacity="0.55" clip-path="url(#waterClip)"/>
    <path d="M${m(0.4, 2.15)}L${m(20.7, 1.65)}" stroke="#ffd3c0" stroke-width="0.8" opacity="0.9"/>
    <path d="M${m(3.4, 0.35)}L${m(20.2, 0.35)}" stroke="#3a1640" stroke-width="${n(0.5 * k)}" opacity="0.8"/>
    <path d="${deck}" fill="#f4d8dc"/>
    <path d="${glass}" fill="#2a1232"/>
    <path d="M${m(7.8, 2.6)}L${m(8.6, 3.4)}L${m(14.6, 3.4)}L${m(15.6, 2.6)}Z" fill="#ffc884" opacity="0.85" ${lit}/>
    <path d="${fly}" fill="#ecccd4"/>
    <path d="M${m(10.6, 4.1)}L${m(11.2, 4.9)}L${m(15.1, 4.9)}L${m(15.6, 4.1)}Z" fill="#2a1232"/>
    <path d="${arch}" stroke="#e0bcc8" stroke-width="1.3" fill="none"/>
    <path d="M${m(13.7, 7.1)}V${n(wl - 8.6 * k)}" stroke="#c8a4b8" stroke-width="0.7"/>
    <g fill="#ffd79a" ${lit}>${ports.join('')}</g>
    <circle cx="${n(X + 13.7 * L * k)}" cy="${n(wl - 8.8 * k)}" r="1.3" fill="#fff4d8" ${lit}/>
    <circle cx="${n(X + 0.3 * L * k)}" cy="${n(wl - 2.6 * k)}" r="1" fill="#ff4a6a" ${lit}/>
    <path d="M${m(0, 2.4)}L${m(17.8, 2.0)}" stroke="#fff0e4" stroke-width="0.6"/>
  </g>`);
  return { X, k, wl };
}

function bay() {
  const { r, between, pick } = tools('bay');
  const top = HORIZON, bottom = PROM_EDGE + 2;
  emit(`<g id="bay">
  <rect x="0" y="${top}" width="${W}" height="${n(bottom - top)}" fill="url(#water)"/>
  <g filter="url(#ripple)" opacity="0.6">
    <use href="#far-shore" transform="translate(0 ${2 * top + 1}) scale(1 -1)"/>
  </g>`);
  // Glitter: short bright dashes under the sun that widen and thicken towards us.
  const glitter = [];
  for (let i = 0; i < 240; i++) {
    const t = Math.pow(r(), 1.2);
    const y = top + 1.5 + t * (bottom - top - 4);
    const spread = 24 + t * 200;
    const x = SUN.x + (r() + r() + r() - 1.5) * spread;
    const w = between(4, 18) * (1 + t * 2.2);
    const c = t < 0.3 ? '#ffe6b8' : pick(['#ffb07a', '#ff9a94', '#ffc78e', '#ffd9a8']);
    glitter.push(`<rect x="${n(x - w / 2)}" y="${n(y)}" width="${n(w)}" height="${n(0.6 + t * 1.4)}" fill="${c}" opacity="${n(between(0.35, 0.95) * (1 - t * 0.45))}"/>`);
  }
  const columns = shoreLights.map(l => `<rect x="${n(l.x)}" y="${top + 1}" width="1.2" height="${n(between(5, 20))}" fill="${l.c}" opacity="${n(between(0.3, 0.7))}"/>`);
  emit(`  <g filter="url(#ripple)">${columns.join('')}</g>
  <g id="glitter">${glitter.join('')}</g>
  <g ${fx('blur2', 0, top, W, bottom - top)} opacity="0.7"><use href="#glitter"/></g>`);
  const y = yacht();
  // The yacht in the water: its white hull and cabin lights, broken by the waves.
  emit(`  <g filter="url(#ripple)" opacity="0.55" clip-path="url(#waterClip)">
    <use href="#yacht" transform="translate(0 ${n(2 * y.wl)}) scale(1 -1)"/>
  </g>`);
  const lines = [];
  for (let i = 0; i < 120; i++) {
    const t = r();
    const ly = top + 2 + t * (bottom - top - 4);
    const x = between(-50, W), w = between(14, 90) * (0.4 + t);
    lines.push(`<rect x="${n(x)}" y="${n(ly)}" width="${n(w)}" height="${n(0.5 + t * 0.6)}" fill="#ffc0cc" opacity="${n(between(0.06, 0.2))}"/>`);
  }
  emit(`  <g>${lines.join('')}</g>
</g>`);
}

// ---------------------------------------------------------------------------------------------
// Windows. A room's window is one of: dark (the glass shows the sky), lit in one of several
// lamp colours, lit behind blinds (fully or part-way down), lit between drawn curtains, or dark
// but for the blue of a television. Neighbouring windows of one flat share their state.
const ROOMS = ['roomWarm', 'roomWarm', 'roomAmber', 'roomPale', 'roomRose', 'roomWarm', 'roomCool', 'roomAmber', 'roomTeal'];
function roomState(t, litShare, coolShare = 0.15) {
  if (!t.chance(litShare)) return t.weighted([[0.82, { kind: 'off' }], [0.12, { kind: 'tv' }], [0.06, { kind: 'dim' }]]);
  const fill = t.chance(coolShare) ? t.pick(['roomCool', 'roomCool', 'roomTeal']) : t.pick(ROOMS.filter(c => c !== 'roomCool' && c !== 'roomTeal'));
  return t.weighted([
    [0.42, { kind: 'lit', fill }], [0.2, { kind: 'blinds', fill, drop: t.between(0.25, 1) }],
    [0.2, { kind: 'curtains', fill, gap: t.between(0.25, 0.6) }], [0.12, { kind: 'lit', fill, dim: true }],
    [0.06, { kind: 'blinds', fill, drop: 1, fine: true }],
  ]);
}
// Draws one window into the lists: glass (unlit parts), lit (glowing parts) and frames.
function windowPane(x, y, w, h, s, g) {
  const R = `x="${n(x)}" y="${n(y)}" width="${n(w)}" height="${n(h)}"`;
  switch (s.kind) {
    case 'off':
      g.glass.push(`<rect ${R} fill="url(#glassOff)"/>`);
      break;
    case 'dim':
      g.glass.push(`<rect ${R} fill="url(#glassDim)"/>`);
      break;
    case 'tv':
      g.glass.push(`<rect ${R} fill="url(#glassOff)"/><rect ${R} fill="url(#roomTv)" opacity="0.55"/>`);
      break;
    case 'lit':
      g.lit.push(`<rect ${R} fill="url(#${s.fill})"${s.dim ? ' opacity="0.6"' : ''}/>`);
      break;
    case 'blinds': {
      const bh = h * s.drop;
      g.lit.push(`<rect ${R} fill="url(#${s.fill})" opacity="${s.drop > 0.9 ? 0.75 : 1}"/>`);
      g.frames.push(`<rect x="${n(x)}" y="${n(y)}" width="${n(w)}" height="${n(bh)}" fill="url(#${s.fine ? 'slatsFine' : 'slats'})"/>`);
      if (s.drop < 0.95) g.frames.push(`<rect x="${n(x)}" y="${n(y + bh - 1)}" width="${n(w)}" height="1.2" fill="#3a2030" opacity="0.8"/>`);
      break;
    }
    case 'curtains': {
      const cw = w * (1 - s.gap) / 2;
      g.lit.push(`<rect ${R} fill="url(#${s.fill})"/>`);
      g.frames.push(`<rect x="${n(x)}" y="${n(y)}" width="${n(cw)}" height="${n(h)}" fill="#8a3a4a" opacity="0.55"/><rect x="${n(x + w - cw)}" y="${n(y)}" width="${n(cw)}" height="${n(h)}" fill="#8a3a4a" opacity="0.55"/>`);
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Shop fronts: glazing with a room behind it (lamps, shelves, people), a fascia and a sign.
function person(x, foot, k, t) {
  const hgt = t.between(1.6, 1.85) * k, head = 0.12 * k, sh = 0.22 * k;
  const lean = t.between(-0.05, 0.05) * k;
  return `<circle cx="${n(x + lean)}" cy="${n(foot - hgt + head)}" r="${n(head)}"/>` +
    `<path d="M${n(x - sh)} ${n(foot)}L${n(x - sh * 1.05)} ${n(foot - hgt * 0.62)}Q${n(x - sh)} ${n(foot - hgt * 0.84)} ${n(x + lean)} ${n(foot - hgt * 0.84)}Q${n(x + sh)} ${n(foot - hgt * 0.84)} ${n(x + sh * 1.05)} ${n(foot - hgt * 0.62)}L${n(x + sh)} ${n(foot)}Z"/>`;
}

function shopfront(x, w, base, k, kind, t) {
  const parts = [];
  const top = base - (kind === 'lobby' ? 4.6 : 4.2) * k;
  const fasciaH = 0.7 * k, glassTop = top + fasciaH + 0.3 * k, glassBot = base - 0.25 * k;
  const gx0 = x + 0.3 * k, gx1 = x + w - 0.3 * k;
  const room = { lobby: 'roomPale', cafe: 'roomAmber', bar: 'roomRose' }[kind];
  parts.push(`<rect x="${n(x)}" y="${n(top)}" width="${n(w)}" height="${n(base - top)}" fill="#1c1128"/>`);
  // Inside: the room's light, a counter or tables, lamps hanging from the ceiling, people.
  const lit = [`<rect x="${n(gx0)}" y="${n(glassTop)}" width="${n(gx1 - gx0)}" height="${n(glassBot - glassTop)}" fill="url(#${room})"/>`];
  const inside = `<rect x="${n(gx0)}" y="${n(glassBot - 1.05 * k)}" width="${n(gx1 - gx0)}" height="${n(1.05 * k)}" fill="#5a2a2c" opacity="0.45"/>`;
  const lamps = [];
  for (let lx = gx0 + t.between(0.5, 1) * k; lx < gx1 - 0.3 * k; lx += t.between(1.2, 2) * k) {
    if (kind === 'lobby') lamps.push(`<ellipse cx="${n(lx)}" cy="${n(glassTop + 0.35 * k)}" rx="${n(0.45 * k)}" ry="${n(0.14 * k)}"/>`);
    else lamps.push(`<path d="M${n(lx)} ${n(glassTop)}V${n(glassTop + 0.5 * k)}" stroke="#2a1420" stroke-width="0.6"/><circle cx="${n(lx)}" cy="${n(glassTop + 0.55 * k)}" r="${n(0.1 * k)}"/>`);
  }
  const people = [];
  for (let px = gx0 + t.between(0.4, 1.2) * k; px < gx1 - 0.5 * k; px += t.between(0.7, 2.4) * k) {
    if (t.chance(kind === 'lobby' ? 0.4 : 0.7)) people.push(person(px, glassBot + 0.05 * k, k, t));
  }
  const glow = fx('glowS', x, top, w, base - top);
  parts.push(`<g ${glow}>${lit.join('')}</g>`, inside,
    `<g fill="#fff4d8" ${glow}>${lamps.join('')}</g>`,
    `<g fill="#2a1426" opacity="0.85">${people.join('')}</g>`);
  // Mullions, a transom and the frame.
  const mull = [];
  const bays = Math.max(2, Math.round((gx1 - gx0) / (t.between(1.4, 2.2) * k)));
  for (let i = 1; i < bays; i++) mull.push(`M${n(gx0 + (gx1 - gx0) * i / bays)} ${n(glassTop)}V${n(glassBot)}`);
  mull.push(`M${n(gx0)} ${n(glassTop + 0.2 * k)}H${n(gx1)}`);
  parts.push(`<path d="${mull.join('')}" stroke="#1a0f22" stroke-width="${n(0.09 * k)}"/>`);
  parts.push(`<rect x="${n(gx0)}" y="${n(glassTop)}" width="${n(gx1 - gx0)}" height="${n(glassBot - glassTop)}" fill="none" stroke="#140a1c" stroke-width="${n(0.12 * k)}"/>`);
  // Fascia and sign.
  parts.push(`<rect x="${n(x)}" y="${n(top)}" width="${n(w)}" height="${n(fasciaH)}" fill="#24142e"/>`);
  const label = { cafe: 'CAFE', bar: 'BAR', lobby: '' }[kind];
  if (label) {
    const size = fasciaH * 0.62, wd = label.length * 17 * size / 16;
    const color = { cafe: '#ffb36b', bar: '#ff4fa0' }[kind];
    parts.push(neon(label, x + (w - wd) / 2, top + (fasciaH - size) / 2, size, color, { filter: 'glowS' }));
  }
  if (kind === 'cafe') {
    // An awning over the café's tables, seen from a little below: its lit underside and valance.
    const ay = glassTop - 0.1 * k, depth = 0.45 * k;
    const stripes = [];
    for (let sx = x, i = 0; sx < x + w; sx += 0.5 * k, i++) stripes.push(`<rect x="${n(sx)}" y="${n(ay)}" width="${n(0.5 * k)}" height="${n(depth)}" fill="${i % 2 ? '#e8d6cc' : '#b8304e'}"/>`);
    parts.push(`<g opacity="0.92">${stripes.join('')}</g><rect x="${n(x)}" y="${n(ay)}" width="${n(w)}" height="${n(depth)}" fill="url(#streetSpill)" opacity="0.8"/>`);
    // Tables and chairs outside.
    const tables = [];
    for (let tx = x + 0.8 * k; tx < x + w - 0.6 * k; tx += t.between(1.6, 2.2) * k) {
      tables.push(`M${n(tx - 0.35 * k)} ${n(base - 0.75 * k)}H${n(tx + 0.35 * k)}M${n(tx)} ${n(base - 0.75 * k)}V${n(base)}M${n(tx - 0.6 * k)} ${n(base)}V${n(base - 0.85 * k)}M${n(tx + 0.6 * k)} ${n(base)}V${n(base - 0.85 * k)}`);
    }
    parts.push(`<path d="${tables.join('')}" stroke="#1a0e1e" stroke-width="${n(0.07 * k)}"/>`);
  }
  if (kind === 'lobby') {
    // A canopy over the hotel's doors.
    parts.push(`<rect x="${n(x + w * 0.25)}" y="${n(glassTop - 0.05 * k)}" width="${n(w * 0.5)}" height="${n(0.3 * k)}" fill="#150b1c"/>` +
      `<rect x="${n(x + w * 0.25)}" y="${n(glassTop + 0.22 * k)}" width="${n(w * 0.5)}" height="${n(0.08 * k)}" fill="#ffd9a0" ${fx('glowS', x, glassTop, w, 0.4 * k)}/>`);
  }
  return { svg: parts.join('\n    '), top };
}

// ---------------------------------------------------------------------------------------------
// Buildings on the quay across the water, each drawn in metres at its own distance. Their fronts
// face away from the sunset: lit by the violet sky, warmed from below by the street, with the
// corner nearest the sun catching its last light.
const signs = {};
const roofs = [];
function building(b) {
  const t = tools(b.name);
  const k = kAt(b.d), base = yAt(b.d);
  const x = b.x, w = b.w * k;
  const shop = b.shop ? shopfront(x, w, base, k, b.shop, t) : null;
  const groundTop = shop ? shop.top : base - b.ground * k;
  const roof = groundTop - b.floors * b.floorH * k;
  const g = { glass: [], lit: [], frames: [] };
  const parts = [];
  const id = `wall-${b.name}`;
  parts.push(`<linearGradient id="${id}" x1="0" y1="${n(roof)}" x2="0" y2="${n(base)}" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="${b.wall[0]}"/><stop offset="0.75" stop-color="${b.wall[1]}"/><stop offset="1" stop-color="${b.wall[2] || b.wall[1]}"/></linearGradient>`);
  parts.push(`<rect x="${n(x)}" y="${n(roof)}" width="${n(w)}" height="${n(base - roof)}" fill="url(#${id})"/>`);
  // The corner nearest the sun: the return face catching the last light, with a hard edge.
  parts.push(`<rect x="${n(x)}" y="${n(roof)}" width="${n(Math.min(0.5 * k, w / 12))}" height="${n(base - roof)}" fill="#ff9a80" opacity="0.2"/>` +
    `<rect x="${n(x)}" y="${n(roof)}" width="1.2" height="${n(base - roof)}" fill="#ffb49a" opacity="0.45"/>`);
  const bayW = b.bay * k;
  const cols = Math.floor((w - (b.margin || 0.6) * k) / bayW);
  const gx = x + (w - cols * bayW) / 2;
  const skip = b.skip || (() => false);
  const slabs = [], balconies = [], ledges = [];
  for (let f = 0; f < b.floors; f++) {
    const fy = groundTop - (f + 1) * b.floorH * k;
    slabs.push(`M${n(x)} ${n(fy + b.floorH * k)}H${n(x + w)}`);
    // Towers keep few lights on high up, where the page's header lies over them.
    const lit = b.darkAbove && fy < b.darkAbove ? b.lit * 0.12 : b.lit;
    let state = roomState(t, lit, b.cool);
    for (let c = 0; c < cols; c++) {
      if (c % (b.flat || 2) === 0 && t.chance(0.85)) state = roomState(t, lit, b.cool);
      if (skip(c, f, cols)) continue;
      const ww = b.winW * k, wh = b.winH * k;
      const wx = gx + c * bayW + (bayW - ww) / 2, wy = fy + (b.floorH * k - wh) * 0.58;
      if (b.style === 'curtain') {
        windowPane(gx + c * bayW + 0.05 * k, fy + 0.55 * k, bayW - 0.1 * k, b.floorH * k - 0.55 * k, state, g);
        continue;
      }
      g.frames.push(`<rect x="${n(wx - 0.1 * k)}" y="${n(wy - 0.1 * k)}" width="${n(ww + 0.2 * k)}" height="${n(wh + 0.2 * k)}" fill="#120a1a" opacity="0.6"/>`);
      windowPane(wx, wy, ww, wh, state, g);
      g.frames.push(`<rect x="${n(wx + ww / 2 - 0.04 * k)}" y="${n(wy)}" width="${n(0.08 * k)}" height="${n(wh)}" fill="#1a1024" opacity="0.9"/>` +
        `<rect x="${n(wx)}" y="${n(wy + wh * 0.28)}" width="${n(ww)}" height="${n(0.06 * k)}" fill="#1a1024" opacity="0.7"/>`);
      if (b.eyebrows) {
        // A shade ledge over every window, its underside lit by the room below when the lights are on.
        ledges.push(`<rect x="${n(wx - 0.25 * k)}" y="${n(wy - 0.32 * k)}" width="${n(ww + 0.5 * k)}" height="${n(0.16 * k)}" fill="${b.trim || '#e8b4c0'}" opacity="0.35"/>` +
          `<rect x="${n(wx - 0.25 * k)}" y="${n(wy - 0.16 * k)}" width="${n(ww + 0.5 * k)}" height="${n(0.07 * k)}" fill="#10081a" opacity="0.8"/>`);
      }
      if (b.balcony && c % 2 === 0 && c + 1 < cols) {
        const bx0 = gx + c * bayW + 0.12 * k, bx1 = gx + (c + 2) * bayW - 0.12 * k, by = fy + b.floorH * k;
        balconies.push(`<rect x="${n(bx0)}" y="${n(by - 1.05 * k)}" width="${n(bx1 - bx0)}" height="${n(1.05 * k)}" fill="#6a4a7a" opacity="0.32"/>` +
          `<rect x="${n(bx0)}" y="${n(by - 1.1 * k)}" width="${n(bx1 - bx0)}" height="${n(0.07 * k)}" fill="#ffc3a8" opacity="0.5"/>` +
          `<rect x="${n(bx0 - 0.1 * k)}" y="${n(by - 0.06 * k)}" width="${n(bx1 - bx0 + 0.2 * k)}" height="${n(0.24 * k)}" fill="#140c1e"/>`);
      }
    }
  }
  if (b.style === 'curtain') {
    const mull = [];
    for (let c = 0; c <= cols; c++) mull.push(`M${n(gx + c * bayW)} ${n(roof)}V${n(groundTop)}`);
    g.frames.push(`<path d="${mull.join('')}" stroke="#0e0816" stroke-width="${n(0.1 * k)}" opacity="0.9"/>`);
    g.frames.push(`<path d="${slabs.join('')}" stroke="#120a1c" stroke-width="${n(1.1 * k)}"/>`);
    // The glass reflects the sky a little: a sheen over the whole wall.
    g.frames.push(`<rect x="${n(x)}" y="${n(roof)}" width="${n(w)}" height="${n(groundTop - roof)}" fill="url(#skyEdge)" opacity="0.5"/>`);
  } else {
    g.frames.push(`<path d="${slabs.join('')}" stroke="#0e0816" stroke-width="${n(0.14 * k)}" opacity="0.3"/>`);
  }
  if (b.pilasters) {
    const pl = [];
    for (let c = 0; c <= cols; c += b.pilasters) pl.push(`<rect x="${n(gx + c * bayW - 0.2 * k)}" y="${n(roof)}" width="${n(0.4 * k)}" height="${n(groundTop - roof)}" fill="${b.wall[0]}" opacity="0.9"/>`);
    g.frames.push(pl.join(''));
  }
  parts.push(`<g>${g.glass.join('')}</g>`);
  // Lit rooms glow only just past their frames, so the wall between them stays one even tone.
  parts.push(`<g ${fx('glowWin', x, roof, w, groundTop - roof)}>${g.lit.join('')}</g>`);
  parts.push(`<g>${g.frames.join('')}</g>`);
  parts.push(ledges.join(''), balconies.join(''));
  // Warm light thrown up the front by the street.
  parts.push(`<rect x="${n(x)}" y="${n(groundTop - 3 * k)}" width="${n(w)}" height="${n(3 * k)}" fill="url(#streetSpill)"/>`);
  if (shop) parts.push(shop.svg);
  else parts.push(`<rect x="${n(x)}" y="${n(groundTop)}" width="${n(w)}" height="${n(base - groundTop)}" fill="#1c1128"/>`);
  parts.push(`<rect x="${n(x - 0.3 * k)}" y="${n(roof - 0.7 * k)}" width="${n(w + 0.6 * k)}" height="${n(0.7 * k)}" fill="${b.cornice || '#1a1026'}"/>`);
  if (b.led) parts.push(`<rect x="${n(x - 0.3 * k)}" y="${n(roof)}" width="${n(w + 0.6 * k)}" height="${n(Math.max(1.5, 0.1 * k))}" fill="${b.led}" ${fx('glow', x - 0.3 * k, roof, w + 0.6 * k, 2)}/>`);
  if (b.extra) parts.push(b.extra({ x, w, roof, groundTop, base, k }));
  // The roof's edge against the sky: the cornice and any light strip along it, for the page tests.
  roofs.push({ name: b.name, x: x - 0.3 * k, y: roof - 0.7 * k, width: w + 0.6 * k, height: 0.7 * k + (b.led ? Math.max(1.5, 0.1 * k) : 0) });
  if (b.haze) parts.push(`<rect x="${n(x - 0.3 * k)}" y="${n(roof - 0.7 * k)}" width="${n(w + 0.6 * k)}" height="${n(base - roof + 0.7 * k)}" fill="#ff8aa0" opacity="${b.haze}"/>`);
  emit(`  <g id="${b.name}">\n    ${parts.join('\n    ')}\n  </g>`);
  return { x, w, base, roof, groundTop, k };
}

// The hotel's sign: a blade standing proud of the front at its right-hand corner, with HOTEL down
// it in pink neon and cool tubes along its edges. Its top is fixed in the picture (SIGN_TOP), low
// enough to clear the page's header in a short window and high enough to end above the hero's
// nickname field in a phone's crop, where it stands to the right of the heading.
const SIGN_TOP = 198;
function hotelPylon({ x, w, k }) {
  const size = 1.3 * k, pw = 2.4 * k;
  const px = x + w - pw - 0.05 * k;
  const letters = 5 * 22 * size / 16 - 6 * size / 16;
  const ly = SIGN_TOP + 0.5 * k;
  const lx = px + (pw - 12 * size / 16) / 2;
  const top = SIGN_TOP - 1.3 * k, bottom = SIGN_TOP + letters + 2.3 * k;
  signs.hotel = { x: px + 0.3 * k, y: SIGN_TOP, width: pw - 0.6 * k, height: letters + 1 * k };
  const edges = `M${n(px + 0.12 * k)} ${n(top + 0.3 * k)}V${n(bottom - 0.3 * k)}M${n(px + pw - 0.12 * k)} ${n(top + 0.3 * k)}V${n(bottom - 0.3 * k)}`;
  return `<rect x="${n(px - 2 * k)}" y="${n(ly - 2 * k)}" width="${n(pw + 4 * k)}" height="${n(letters + 4 * k)}" fill="url(#pinkHalo)"/>
    <path d="M${n(px)} ${n(bottom)}V${n(top + 0.8 * k)}Q${n(px)} ${n(top)} ${n(px + pw / 2)} ${n(top)}Q${n(px + pw)} ${n(top)} ${n(px + pw)} ${n(top + 0.8 * k)}V${n(bottom)}Z" fill="#2a1638"/>
    <rect x="${n(px + 0.3 * k)}" y="${n(SIGN_TOP)}" width="${n(pw - 0.6 * k)}" height="${n(letters + 1 * k)}" rx="${n(0.2 * k)}" fill="#14081c"/>
    <path d="${edges}" stroke="#7fe8ff" stroke-width="1.2" ${fx('glowS', px, top, pw, bottom - top)}/>
    ${neon('HOTEL', lx, ly, size, '#ff4f98', { vertical: true })}`;
}

function street() {
  emit(`<g id="quay" ${fx('soft', 0, 0, W, QUAY_Y + 30)}>`);
  const clubExtra = ({ x, w, roof, groundTop, k }) => {
    // Rounded corner nearest the sun, with a band of glass wrapped round it on each floor.
    const cw = 1.8 * k;
    return `<linearGradient id="club-corner" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#ffb08a" stop-opacity="0.55"/><stop offset="0.45" stop-color="#a05a7a" stop-opacity="0.25"/><stop offset="1" stop-color="#100818" stop-opacity="0.5"/></linearGradient>
    <rect x="${n(x)}" y="${n(roof)}" width="${n(cw)}" height="${n(groundTop - roof)}" fill="url(#club-corner)"/>
    <path d="M${n(x + cw)} ${n(roof)}V${n(groundTop)}" stroke="#100818" stroke-width="1" opacity="0.5"/>
    <path d="M${n(x - 0.3 * k)} ${n(roof - 0.35 * k)}H${n(x + w + 0.3 * k)}" stroke="#56f9ca" stroke-width="1.2" ${fx('glowS', x - 0.3 * k, roof - 0.4 * k, w + 0.6 * k, 1)}/>`;
  };
  // Two ribbon windows per floor round the corner, one lit.
  const list = [
    { name: 'club', x: 846, w: 6.8, d: QUAY_D, floors: 3, floorH: 3.3, bay: 2.1, winW: 1.3, winH: 1.8, margin: 2.2, wall: ['#3a2040', '#4a2846', '#5c3246'], lit: 0.65, cool: 0.1, shop: 'cafe', eyebrows: true, trim: '#ffc0b0', extra: clubExtra, haze: 0.05 },
    { name: 'hotel', x: 984, w: 16.4, d: QUAY_D, floors: 8, floorH: 3.3, bay: 1.9, winW: 1.2, winH: 1.8, wall: ['#2c1b42', '#36204c', '#4a2a4a'], lit: 0.55, cool: 0.12, flat: 2, shop: 'lobby', eyebrows: true, trim: '#f0a8c8', extra: hotelPylon, darkAbove: 70, skip: (c, f, cols) => c === cols - 1 && f < 5 },
    { name: 'office', x: 1312, w: 11.6, d: 70, floors: 14, floorH: 3.6, bay: 1.5, winW: 1.5, winH: 3.4, wall: ['#1a1430', '#1e1634'], lit: 0.42, cool: 0.35, flat: 3, style: 'curtain', ground: 5, led: '#8fd0ff', darkAbove: 215 },
    { name: 'flats', x: 1520, w: 9.6, d: QUAY_D, floors: 9, floorH: 3.1, bay: 1.7, winW: 1.1, winH: 1.6, wall: ['#1e1230', '#2c1a38', '#3e2240'], lit: 0.5, cool: 0.18, shop: 'bar', balcony: true, pilasters: 2, darkAbove: 215 },
  ];
  const placed = {};
  for (const b of [list[2], list[0], list[1], list[3]]) placed[b.name] = building(b);
  for (const p of PALMS) if (p.d > RAIL_D) emit(palm(p));
  emit(`  <rect x="${n(placed.club.x)}" y="${n(QUAY_Y)}" width="${W}" height="${n(yAt(QUAY_D, -1.2) - QUAY_Y)}" fill="#170c20"/>
  <path d="M${n(placed.club.x)} ${n(QUAY_Y)}H${W}" stroke="#ffb08a" stroke-width="0.8" opacity="0.5"/>
</g>`);
  return placed;
}

// ---------------------------------------------------------------------------------------------
// Palms: three kinds, each tree its own. A fan palm (tall and thin, a head of fan leaves on
// stiff stalks over a skirt of dead ones), a coconut palm (curved trunk, long arching feathery
// fronds, nuts) and a Canary date palm (thick trunk, a dense round crown of stiff arching fronds).
// ring: the mean spacing of the leaf scars up the trunk, in metres; flare: how much wider the
// foot is than the taper alone would make it.
const SPECIES = {
  fan: { trunk: [0.42, 0.3], flare: 0.55, ring: 0.13, fronds: [30, 36], leaf: 'fan' },
  coconut: { trunk: [0.34, 0.24], flare: 0.4, ring: 0.22, fronds: [15, 19], len: [4.2, 5.4], arch: [1.1, 0.25, -0.5, -1.2], leaf: 'pinnate', leaflet: 0.9, nuts: true },
  date: { trunk: [0.85, 0.7], flare: 0.2, ring: 0.2, scales: true, fronds: [30, 38], len: [3.6, 4.6], arch: [1.3, -0.3, 0.5, -0.9], leaf: 'pinnate', leaflet: 0.45, stiff: true },
};
// The smallest box round a set of points.
function extent() {
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  return {
    add(x, y) { x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y); },
    box: () => ({ x: x0, y: y0, width: x1 - x0, height: y1 - y0 }),
  };
}
// Colours: '#rrggbb' mixed towards another by f.
function mix(a, b, f) {
  const c = h => [1, 3, 5].map(i => parseInt(h.slice(i, i + 2), 16));
  const [p, q] = [c(a), c(b)];
  return '#' + p.map((v, i) => Math.round(v + (q[i] - v) * f).toString(16).padStart(2, '0')).join('');
}
// What stands up from the promenade and the quay (palms and lamps), as boxes in the picture, so
// the page tests can keep them clear of the hero's heading and nickname field.
const uprights = [];

// A palm's trunk along its curve: a column that tapers from a flared foot, swells and narrows a
// little as the years went, lit on the side towards the sunset and dark on the other, with its
// leaf scars in rings at uneven spacing, some deep and some faint, each running part of the way
// round. The rings stand above the camera, so the front of each bows up a little.
function trunk(p, sp, k, at) {
  const t = tools(`${p.name} trunk`);
  const N = 48, h = p.h;
  const t0 = sp.trunk[0] / 2 * k, t1 = sp.trunk[1] / 2 * k;
  const ph = [t.between(0, 6), t.between(0, 6)];
  const hw = s => (t0 + (t1 - t0) * Math.pow(s, 0.8)) * (1 + sp.flare * Math.exp(-s * h / 0.8)) *
    (1 + 0.05 * Math.sin(s * h * 0.9 + ph[0]) + 0.03 * Math.sin(s * h * 2.3 + ph[1]));
  // Each sample: the centre line, its width, and the unit vector across it (left to right).
  const rows = [];
  for (let i = 0; i <= N; i++) {
    const s = i / N, q = at(s), a = at(Math.max(0, s - 0.01)), b = at(Math.min(1, s + 0.01));
    const tx = b.x - a.x, ty = b.y - a.y, tl = Math.hypot(tx, ty) || 1;
    rows.push({ s, x: q.x, y: q.y, w: hw(s), ax: -ty / tl, ay: tx / tl });
  }
  // ax, ay point across the trunk; make them point to the right.
  for (const r of rows) if (r.ax < 0) { r.ax = -r.ax; r.ay = -r.ay; }
  const across = (r, u) => [r.x + r.ax * r.w * (2 * u - 1), r.y + r.ay * r.w * (2 * u - 1)];
  const band = (u0, u1) => {
    const left = rows.map(r => across(r, u0)), right = rows.map(r => across(r, u1)).reverse();
    return 'M' + left.concat(right).map(([x, y]) => `${n(x)} ${n(y)}`).join('L') + 'Z';
  };
  const rings = [], lips = [];
  const minW = Math.max(0.45, 0.02 * k);
  for (let z = t.between(0.1, 0.3); z < h * 0.985; z += sp.ring * t.between(0.35, 1.65) * (1 - 0.35 * z / h)) {
    const s = z / h, i = Math.min(N - 1, Math.floor(s * N)), f = s * N - i;
    const r0 = rows[i], r1 = rows[i + 1];
    const r = { x: r0.x + (r1.x - r0.x) * f, y: r0.y + (r1.y - r0.y) * f, w: r0.w + (r1.w - r0.w) * f, ax: r0.ax, ay: r0.ay };
    if (sp.scales) {
      // The stubs of cut leaf bases: short scars staggered row on row into a diamond pattern.
      const row = rings.length % 2;
      for (let j = -1; j < 4; j++) {
        const u0 = Math.max(0, (j + row * 0.5) / 3.2 + t.between(0, 0.06)), u1 = Math.min(1, u0 + t.between(0.18, 0.28));
        if (u1 - u0 < 0.08) continue;
        const [x0, y0] = across(r, u0), [x1, y1] = across(r, u1), [mx, my] = across(r, (u0 + u1) / 2);
        rings.push(`<path d="M${n(x0)} ${n(y0)}L${n(mx)} ${n(my + minW * 1.6)}L${n(x1)} ${n(y1)}" stroke-width="${n(minW * t.between(0.9, 1.5))}" opacity="${n(t.between(0.35, 0.6))}"/>`);
        if (u0 < 0.45 && t.chance(0.5)) lips.push(`M${n(x0)} ${n(y0 + minW * 1.2)}L${n(mx)} ${n(my + minW * 2.8)}`);
      }
      continue;
    }
    const deep = t.chance(0.35);
    const u0 = t.between(0, deep ? 0.12 : 0.35), u1 = t.between(deep ? 0.85 : 0.55, 1);
    const [x0, y0] = across(r, u0), [x1, y1] = across(r, u1);
    const bow = r.w * t.between(0.1, 0.22);
    const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2 - 2 * bow * (1 - Math.abs(u0 + u1 - 1));
    rings.push(`<path d="M${n(x0)} ${n(y0)}Q${n(cx)} ${n(cy)} ${n(x1)} ${n(y1)}" stroke-width="${n(minW * t.between(0.8, deep ? 2.4 : 1.4))}" opacity="${n(deep ? t.between(0.45, 0.7) : t.between(0.18, 0.4))}"/>`);
    // The lower lip of a scar catches the light on the lit side.
    if (u0 < 0.3 && t.chance(0.45)) {
      const [lx1, ly1] = across(r, Math.min(u1, u0 + t.between(0.15, 0.35)));
      lips.push(`M${n(x0)} ${n(y0 + minW * 1.3)}L${n(lx1)} ${n(ly1 + minW * 1.3 - bow)}`);
    }
  }
  const top = rows[N];
  const box = extent();
  for (const r of rows) { box.add(r.x - r.w, r.y); box.add(r.x + r.w, r.y); }
  const b = box.box();
  return {
    top, rows,
    svg: `<path d="${band(0, 1)}" fill="${p.fill}"/>
    <g ${fx('soft', b.x, b.y, b.width, b.height)}>
      <path d="${band(0.02, 0.38)}" fill="${p.rim}" opacity="0.1"/><path d="${band(0.04, 0.16)}" fill="${p.rim}" opacity="0.08"/>
      <path d="${band(0.62, 1)}" fill="#05020a" opacity="0.35"/>
    </g>
    <g stroke="#05020a" fill="none" stroke-linecap="round">${rings.join('')}</g>
    ${lips.length ? `<path d="${lips.join('')}" stroke="${p.rim}" stroke-width="${n(minW)}" opacity="0.16" fill="none"/>` : ''}`,
  };
}

// A fan palm's crown: fan leaves on stiff stalks all round the top of the trunk, the young ones
// standing up, the grown ones spreading, the old ones hanging. Each blade is one fused piece near
// its stalk, split further out into pointed segments whose tips droop, the older the more; a
// blade turned edge-on to us looks narrow. The leaves at the back are a shade lighter with the
// sky's haze, those in front darkest. Every leaf is a shape of its own, all wound alike.
function fanCrown(p, t, k, topX, topY, crown) {
  const leaves = [];
  const count = Math.round(t.between(...SPECIES.fan.fronds));
  const spacing = Math.max(2.7, 0.13 * k);              // between segment tips, in pixels
  for (let i = 0; i < count; i++) {
    const around = (i / count) * Math.PI * 2 + t.between(-0.25, 0.25);
    const el = t.weighted([[0.16, t.between(0.75, 1.4)], [0.52, t.between(-0.2, 0.75)], [0.32, t.between(-1.05, -0.2)]]);
    const age = (1.4 - el) / 2.65;                       // 0 the youngest, 1 the oldest
    const side = Math.cos(around), depth = Math.sin(around);
    let dx = Math.cos(el) * side, dy = -Math.sin(el);
    const f = Math.hypot(dx, dy) || 1;
    dx /= f; dy /= f;
    const stalk = t.between(0.6, 1.15) * k * (0.35 + 0.65 * f) * (el > -0.2 && el < 0.75 ? 1.15 : 1);
    const sag = age * age * 0.35 * stalk;
    const hx = topX + dx * stalk + p.wind * k * 0.15, hy = topY + dy * stalk * 0.9 + sag;
    // The blade goes on from the stalk, bowed down the more the older it is.
    let bx = dx, by = dy + 0.25 + 0.9 * age * age;
    const bl = Math.hypot(bx, by);
    bx /= bl; by /= bl;
    const axis = Math.atan2(by, bx);
    const R = t.between(0.75, 1.05) * k * (0.6 + 0.4 * f);
    const spread = t.between(1.1, 2.6) * (1 - 0.5 * Math.max(0, el - 0.75));
    const S = Math.max(5, Math.min(26, Math.round(spread * R / spacing)));
    const fused = t.between(0.55, 0.7);
    const droop = (0.12 + 0.4 * age) * R;
    const valley = [];
    for (let j = 0; j <= S; j++) {
      const a = axis + (j / S - 0.5) * spread + t.between(-0.3, 0.3) * spread / S;
      const rv = R * fused * (j === 0 || j === S ? 0.75 : t.between(0.8, 1.2));
      valley.push([hx + Math.cos(a) * rv, hy + Math.sin(a) * rv, a]);
    }
    let d = `M${n(hx)} ${n(hy)}L${n(valley[0][0])} ${n(valley[0][1])}`;
    for (let j = 0; j < S; j++) {
      const [lx, ly, la] = valley[j], [rx, ry, ra] = valley[j + 1];
      const a = (la + ra) / 2;
      const len = R * (t.chance(0.1) ? t.between(0.6, 0.8) : t.between(0.9, 1.06));
      // Tips hang the more the further the segment points out sideways or down.
      const fall = droop * (0.55 + 0.45 * Math.sin(a)) * t.between(0.8, 1.2);
      const tx = hx + Math.cos(a) * len, ty = hy + Math.sin(a) * len + fall;
      const mid = (u, b) => [hx + Math.cos(b) * R * u, hy + Math.sin(b) * R * u + fall * u * u * 0.5];
      const [c0x, c0y] = mid(0.82, la * 0.55 + a * 0.45), [c1x, c1y] = mid(0.82, ra * 0.55 + a * 0.45);
      d += `Q${n(c0x)} ${n(c0y)} ${n(tx)} ${n(ty)}Q${n(c1x)} ${n(c1y)} ${n(rx)} ${n(ry)}`;
      crown.add(tx, ty);
    }
    leaves.push({ depth, d: d + 'Z', stalk: `M${n(topX)} ${n(topY)}Q${n(topX + dx * stalk * 0.5)} ${n(topY + dy * stalk * 0.45)} ${n(hx)} ${n(hy)}` });
    crown.add(hx, hy);
  }
  leaves.sort((a, b) => b.depth - a.depth);             // the far side first
  // The heart of the crown, where the stalks' broad bases crowd round the top of the trunk.
  const boots = [];
  for (let i = 0; i < 9; i++) {
    const a = (i / 9) * Math.PI * 2 + t.between(-0.3, 0.3), r = t.between(0.35, 0.55) * k;
    const ex = topX + Math.cos(a) * r, ey = topY + Math.sin(a) * r * 0.8;
    const w = 0.16 * k;
    boots.push(`M${n(topX - Math.sin(a) * w)} ${n(topY + Math.cos(a) * w)}L${n(ex)} ${n(ey)}L${n(topX + Math.sin(a) * w)} ${n(topY - Math.cos(a) * w)}Z`);
  }
  const back = mix(p.fill, '#6a3a7a', 0.04), front = mix(p.fill, '#05020a', 0.2);
  const sw = n(Math.max(0.7, 0.05 * k));
  const far = leaves.filter(l => l.depth > 0), near = leaves.filter(l => l.depth <= 0);
  const draw = list => list.map(l => {
    const c = l.depth > 0.35 ? back : l.depth < -0.35 ? front : p.fill;
    return `<path d="${l.stalk}" stroke="${c}" stroke-width="${sw}" fill="none"/><path d="${l.d}" fill="${c}"/>`;
  }).join('');
  return draw(far) + `<path d="${boots.join('')}" fill="${p.fill}"/>` + draw(near);
}

// A fan palm's skirt: its dead leaves folded down against the trunk under the crown, a shaggy
// column of hanging strands, ragged along its foot.
function fanSkirt(p, t, k, top, crown) {
  const len = t.between(2.2, 3.2) * k, half = t.between(0.32, 0.42) * k;
  const strands = Math.max(10, Math.round(2 * half / Math.max(1.6, 0.09 * k)));
  const tips = [];
  for (let j = 0; j <= strands; j++) {
    const u = j / strands, x = top.x + (2 * u - 1) * half * (1 - 0.15 * Math.sin(u * Math.PI));
    tips.push([x + t.between(-0.3, 0.3) * half / strands * 4, top.y + len * (0.7 + 0.3 * Math.sin(u * Math.PI)) * t.between(0.8, 1.12)]);
  }
  let d = `M${n(top.x - half * 0.9)} ${n(top.y - 0.2 * k)}`;
  for (let j = 0; j < tips.length; j++) {
    const [x, y] = tips[j];
    d += `L${n(x)} ${n(y)}`;
    if (j < tips.length - 1) d += `L${n((x + tips[j + 1][0]) / 2)} ${n(y - t.between(0.15, 0.4) * k)}`;
    crown.add(x, y);
  }
  d += `L${n(top.x + half * 0.9)} ${n(top.y - 0.2 * k)}Z`;
  // Strands: the folds of the dead blades, some in shade, some catching the sky.
  const dark = [], light = [];
  for (let j = 0; j < strands * 1.6; j++) {
    const u = t.r(), x = top.x + (2 * u - 1) * half * 0.92;
    const y0 = top.y + t.between(0, 0.5) * len, y1 = y0 + t.between(0.25, 0.6) * len;
    (t.chance(u < 0.45 ? 0.45 : 0.15) ? light : dark).push(`M${n(x)} ${n(y0)}L${n(x + t.between(-0.4, 0.4) * k * 0.1)} ${n(Math.min(y1, top.y + len * 0.95))}`);
  }
  const sw = n(Math.max(0.5, 0.03 * k));
  return `<path d="${d}" fill="${mix(p.fill, '#2a1420', 0.12)}"/>
    <path d="${dark.join('')}" stroke="#05020a" stroke-width="${sw}" opacity="0.35" fill="none"/>
    <path d="${light.join('')}" stroke="${p.rim}" stroke-width="${sw}" opacity="0.1" fill="none"/>`;
}

function palm(p) {
  const t = tools(p.name);
  const sp = SPECIES[p.kind];
  const k = kAt(p.d), base = yAt(p.d, p.d > RAIL_D ? 0 : KERB_Z);
  const h = p.h * k, lean = p.lean * k;
  const topX = p.x + lean, topY = base - h;
  const bend = p.bend * k;                              // how far the trunk bows out mid-way
  const cx = p.x + lean * 0.45 + bend, cy = base - h * 0.52;
  const t1 = sp.trunk[1] / 2 * k;
  const at = (s) => ({
    x: (1 - s) * (1 - s) * p.x + 2 * (1 - s) * s * cx + s * s * topX,
    y: (1 - s) * (1 - s) * base + 2 * (1 - s) * s * cy + s * s * topY,
  });
  const stem = trunk(p, sp, k, at);
  const leaves = [], rachis = [];
  const crown = extent();
  crown.add(topX - t1 * 2.2, topY - t1 * 1.5);
  crown.add(topX + t1 * 2.2, topY + t1 * 1.7);
  const sw = Math.max(0.8, 0.07 * k);
  const count = Math.round(t.between(...sp.fronds));
  const wind = p.wind;                                  // sea breeze from the left, in m of tip offset
  let head = '', skirt = '';
  if (sp.leaf === 'fan') {
    skirt = fanSkirt(p, t, k, { x: topX, y: topY }, crown);
    head = fanCrown(p, t, k, topX, topY, crown);
  } else {
    const angles = [];
    for (let i = 0, a = t.between(0, Math.PI * 2); i < count; i++, a += (Math.PI * 2 / count) * t.between(0.35, 1.65)) angles.push(a);
    for (let i = 0; i < count; i++) {
      // Pinnate fronds, each its own. A frond leaves the crown at its own elevation (young ones
      // high, old ones low) and bends under its weight more and more towards its tip, so it arches
      // up and over and its tip falls away; old fronds are longer and bend further, a few are torn
      // short, and fronds turned towards or away from us are foreshortened. Its leaflets leave the
      // midrib angled forward, longest at mid-length and tapering to the tip, and droop as they go.
      const a = angles[i], aside = Math.cos(a), adepth = Math.sin(a);
      const age = t.r(), torn = t.chance(0.12);
      const dir = aside >= 0 ? 1 : -1, across = 0.3 + 0.7 * Math.abs(aside);
      const L = t.between(...sp.len) * k * t.between(0.6, 1.08) * (0.72 + 0.38 * age) * (torn ? 0.55 : 1);
      // Its direction at the crown and at the tip, in radians above the level: every frond arches
      // over, the young ones late and high, the old ones soon after leaving the crown.
      const [rise0, rise1, tip0, tip1] = sp.arch;
      const rise = rise0 + (rise1 - rise0) * age + t.between(-0.15, 0.15);
      const bend = rise - (tip0 + (tip1 - tip0) * age + t.between(-0.2, 0.2));
      const steps = 22, seg = L / steps;
      const pts = [[topX, topY]];
      for (let j = 1; j <= steps; j++) {
        const u = j / steps, ang = rise - bend * Math.pow(u, 1.7);
        const [px, py] = pts[j - 1];
        // The breeze carries each step a little further downwind, more towards the tip.
        pts.push([px + dir * Math.cos(ang) * seg * across + wind * k * 0.9 * u / steps, py - Math.sin(ang) * seg]);
      }
      // Fronds on the far side of the crown sit a little lower as they reach out.
      if (adepth > 0) for (const q of pts) q[1] += 0.06 * Math.abs(q[0] - topX);
      // The midrib: a tapering band along the points.
      const half = j => sw * (1 - 0.75 * j / steps) * 0.75;
      const left = [], right = [];
      for (let j = 0; j <= steps; j++) {
        const [px, py] = pts[j], [qx, qy] = pts[Math.min(steps, j + 1)], [ox, oy] = pts[Math.max(0, j - 1)];
        const tx = qx - ox, ty = qy - oy, tl = Math.hypot(tx, ty) || 1;
        left.push(`${n(px - ty / tl * half(j))} ${n(py + tx / tl * half(j))}`);
        right.push(`${n(px + ty / tl * half(j))} ${n(py - tx / tl * half(j))}`);
      }
      rachis.push(`M${left.join('L')}L${right.reverse().join('L')}Z`);
      for (const [px, py] of pts) crown.add(px, py);
      const leafLen = sp.leaflet * k * t.between(0.8, 1.2), sag = (sp.stiff ? 0.12 : 0.22) * t.between(0.7, 1.3);
      const last = torn ? steps - 2 : steps;
      for (let j = 3; j <= last; j++) {
        if (t.chance(0.08)) continue;                      // a gap where leaflets have torn away
        const u = j / steps;
        const [px, py] = pts[j], [ox, oy] = pts[j - 1];
        const tl = Math.hypot(px - ox, py - oy) || 1, tx = (px - ox) / tl, ty = (py - oy) / tl;
        const len = leafLen * Math.pow(Math.sin(Math.PI * Math.min(1, 0.12 + u * 0.95)), 0.6) * (1 - 0.35 * u) * t.between(0.75, 1.2);
        for (const side of [1, -1]) {
          // Forward along the midrib and out to one side; the far row is foreshortened when the
          // frond points at us or away.
          const spread = t.between(0.45, 0.75) * (1 - 0.35 * u) * (side > 0 ? 1 : 0.85);
          const ca = Math.cos(spread), sa = Math.sin(spread) * side * dir;
          let vx = tx * ca - ty * sa, vy = tx * sa + ty * ca;
          if (side < 0) { vx *= 0.85; vy *= 0.85 * (0.5 + 0.5 * Math.abs(aside)); }
          const l = len * (side < 0 ? 0.85 : 1);
          const cx = px + vx * l * 0.55, cy = py + vy * l * 0.55;
          const ex = px + vx * l, ey = py + vy * l + sag * l * (side > 0 ? 1 : 1.8);
          leaves.push(`M${n(px)} ${n(py)}Q${n(cx)} ${n(cy)} ${n(ex)} ${n(ey)}`);
          crown.add(ex, ey);
        }
      }
    }
  }
  const nuts = [];
  if (sp.nuts) for (let i = 0; i < 5; i++) nuts.push(`<circle cx="${n(topX + t.between(-0.35, 0.35) * k)}" cy="${n(topY + t.between(0.15, 0.5) * k)}" r="${n(0.13 * k)}"/>`);
  // The trunk as a stack of boxes along its curve, which a leaning trunk's one box would overstate.
  for (let i = 0; i < 8; i++) {
    const piece = extent();
    for (const r of stem.rows.slice(i * 6, i * 6 + 7)) {
      piece.add(r.x - r.w, r.y);
      piece.add(r.x + r.w, r.y);
    }
    uprights.push({ name: `${p.name} trunk`, ...piece.box() });
  }
  uprights.push({ name: `${p.name} crown`, ...crown.box() });
  const fill = p.fill;
  return `  <g id="${p.name}">
    ${stem.svg}
    ${skirt}
    ${head}
    ${leaves.length ? `<path d="${leaves.join('')}" stroke="${fill}" fill="none" stroke-linecap="round" stroke-width="${n(sw * 0.62)}"/>` : ''}
    ${rachis.length ? `<path d="${rachis.join('')}" fill="${fill}"/>` : ''}
    <g fill="${fill}">${nuts.join('')}<ellipse cx="${n(topX)}" cy="${n(topY + 0.1 * k)}" rx="${n(t1 * 2.2)}" ry="${n(t1 * 1.6)}"/></g>
  </g>`;
}

// Along the promenade, and on the quay in front of the hotels; farthest first.
const PALMS = [
  { name: 'palm-e2', kind: 'fan', x: 872, d: 53, h: 18, lean: -0.6, bend: 0.3, wind: 0.2, fill: '#241232', rim: '#ffa07a' },
  { name: 'palm-e4', kind: 'fan', x: 1650, d: 52, h: 16.5, lean: 0.5, bend: -0.3, wind: 0.2, fill: '#241232', rim: '#ffa07a' },
  { name: 'palm-e1', kind: 'date', x: 978, d: 51, h: 9, lean: -0.2, bend: 0.1, wind: 0.3, fill: '#1f0f2c', rim: '#ff9a7a' },
  { name: 'palm-e3', kind: 'coconut', x: 1470, d: 50, h: 12.5, lean: 1.6, bend: 0.8, wind: 0.5, fill: '#1f0f2c', rim: '#ff9a7a' },
  { name: 'palm-w2', kind: 'fan', x: 640, d: 23, h: 10.5, lean: -0.3, bend: -0.25, wind: 0.3, fill: '#170a22', rim: '#ff9a7a' },
  { name: 'palm-w1', kind: 'coconut', x: 0, d: 21, h: 9, lean: 1.3, bend: 0.6, wind: 0.6, fill: '#170a22', rim: '#ff9a7a' },
];

// ---------------------------------------------------------------------------------------------
// The promenade: pavement, the railing along the bay wall, lamps and palms.
const lamps = [];
function lamp(x, d, hgt, id) {
  const k = kAt(d), base = yAt(d, KERB_Z), top = base - hgt * k;
  const arm = 0.9 * k;
  lamps.push({ x: x + arm, y: top + 0.25 * k, d, base });
  // The post, its arm and the lamp with the whole of its halo.
  const halo = 2.6 * k;
  uprights.push({ name: id, x: x + arm - halo, y: top + 0.25 * k - halo, width: 2 * halo, height: base - (top + 0.25 * k - halo) });
  return `<g id="${id}">
    <path d="M${n(x)} ${n(base)}V${n(top)}q0 ${n(-0.3 * k)} ${n(0.3 * k)} ${n(-0.3 * k)}h${n(arm - 0.3 * k)}" stroke="#1d1030" stroke-width="${n(Math.max(1.4, 0.14 * k))}" fill="none"/>
    <path d="M${n(x - 0.14 * k)} ${n(base)}h${n(0.28 * k)}v${n(-0.6 * k)}h${n(-0.28 * k)}Z" fill="#1d1030"/>
    <circle cx="${n(x + arm)}" cy="${n(top + 0.25 * k)}" r="${n(2.6 * k)}" fill="url(#lampHalo)"/>
    <path d="M${n(x + arm - 0.3 * k)} ${n(top - 0.1 * k)}h${n(0.6 * k)}l${n(-0.08 * k)} ${n(0.3 * k)}h${n(-0.44 * k)}Z" fill="#fff1d6" ${fx('glow', x + arm - 0.3 * k, top - 0.1 * k, 0.6 * k, 0.3 * k)}/>
  </g>`;
}

function promenade() {
  const k = kAt(RAIL_D);
  const rail = z => yAt(RAIL_D, KERB_Z + z);
  emit(`<g id="promenade">
  <rect x="0" y="${n(PROM_EDGE)}" width="${W}" height="${n(KERB_TOP - PROM_EDGE)}" fill="url(#pavement)"/>`);
  // The wet paving mirrors what stands over it, turned over about its far edge: the railing's
  // posts and rails against the glow off the water, the shop fronts across it and the sunset,
  // smeared towards us by its grain and brightest where the water lies in its hollows.
  emit(`  <filter id="wetPave" x="0" y="${n(PROM_EDGE)}" width="${W}" height="${n(KERB_TOP - PROM_EDGE)}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.05 0.5" numOctaves="2" seed="17" result="grain"/>
    <feDisplacementMap in="SourceGraphic" in2="grain" scale="5" xChannelSelector="R" yChannelSelector="G" result="smear"/>
    <feGaussianBlur in="smear" stdDeviation="0.8 1.6"/>
  </filter>
  <filter id="paveNoise" x="0" y="${n(PROM_EDGE)}" width="${W}" height="${n(KERB_TOP - PROM_EDGE)}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.006 0.08" numOctaves="2" seed="23"/>
    <feColorMatrix type="matrix" values="0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  2.2 0 0 0 -0.55"/>
  </filter>
  <mask id="paveWet" maskUnits="userSpaceOnUse" x="0" y="${n(PROM_EDGE)}" width="${W}" height="${n(KERB_TOP - PROM_EDGE)}">
    <rect x="0" y="${n(PROM_EDGE)}" width="${W}" height="${n(KERB_TOP - PROM_EDGE)}" fill="#fff" opacity="0.45"/>
    <rect x="0" y="${n(PROM_EDGE)}" width="${W}" height="${n(KERB_TOP - PROM_EDGE)}" filter="url(#paveNoise)"/>
  </mask>
  <clipPath id="paveClip"><rect x="0" y="${n(PROM_EDGE)}" width="${W}" height="${n(KERB_TOP - PROM_EDGE)}"/></clipPath>
  <g clip-path="url(#paveClip)" mask="url(#paveWet)">
    <g filter="url(#wetPave)" opacity="0.42">
      <use href="#far-world" transform="translate(0 ${n(2 * PROM_EDGE)}) scale(1 -1)"/>
      <use href="#railing" transform="translate(0 ${n(2 * PROM_EDGE)}) scale(1 -1)"/>
      <use href="#palms-near" transform="translate(0 ${n(2 * PROM_EDGE)}) scale(1 -1)"/>
    </g>
  </g>`);
  // Paving: joints along the promenade close up with distance; those across it run to the
  // vanishing point straight ahead.
  const joints = [];
  for (let d = KERB_D + 0.7; d < 17; d += 0.9) joints.push(`M0 ${n(yAt(d, KERB_Z))}H${W}`);
  for (let X = -34; X < 14; X += 1.8) {
    const xa = VP_X + X * kAt(KERB_D), xb = VP_X + X * kAt(RAIL_D);
    joints.push(`M${n(xa)} ${n(KERB_TOP)}L${n(xb)} ${n(PROM_EDGE)}`);
  }
  emit(`  <path d="${joints.join('')}" stroke="#160c20" stroke-width="0.8" opacity="0.35"/>`);
  // The railing: posts every 1.6 m, a handrail and two rails, on the bay wall's coping.
  const posts = [];
  for (let x = 8; x < W; x += 1.6 * k) posts.push(`M${n(x)} ${n(PROM_EDGE)}V${n(rail(1.05))}`);
  emit(`  <g id="railing">
  <rect x="0" y="${n(PROM_EDGE - 0.25 * k)}" width="${W}" height="${n(0.25 * k)}" fill="#2a1a3a"/>
  <path d="${posts.join('')}" stroke="#1c1030" stroke-width="${n(0.08 * k)}"/>
  <path d="M0 ${n(rail(1.05))}H${W}" stroke="#1c1030" stroke-width="${n(0.07 * k)}"/>
  <path d="M0 ${n(rail(0.7))}H${W}M0 ${n(rail(0.35))}H${W}" stroke="#1c1030" stroke-width="${n(0.035 * k)}"/>
  <path d="M0 ${n(rail(1.05) - 1)}H${W}" stroke="#ffb89a" stroke-width="0.7" opacity="0.5"/>
  </g>`);
  emit('</g>');
  emit('<g id="lamps">');
  // Only on the right, behind the car: the picture's left, under the hero, stays quiet.
  for (const [i, x] of [1330, 1540].entries()) emit(lamp(x, RAIL_D - 0.6, 5.2, `lamp-${i}`));
  // What each lamp lights: a pool on the wet paving round its foot, squeezed flat by the low
  // view, with the lamp's glare drawn out across it towards us; the posts, the rails and the
  // coping beside it, lit on the side that faces it; and the kerb's face in front.
  const pools = [], glare = [], lit = [];
  for (const l of lamps) {
    const pk = kAt(l.d), foot = yAt(l.d, KERB_Z);
    pools.push(`<ellipse cx="${n(l.x)}" cy="${n(foot + 1.5)}" rx="${n(4.2 * pk)}" ry="${n(yAt(l.d - 3.5, KERB_Z) - foot)}" fill="url(#lampPool)"/>`);
    glare.push(`<path d="M${n(l.x - 0.35 * pk)} ${n(foot)}L${n(l.x + 0.35 * pk)} ${n(foot)}L${n(l.x + 0.6 * pk)} ${n(KERB_TOP)}L${n(l.x - 0.6 * pk)} ${n(KERB_TOP)}Z" fill="url(#lampGlare)"/>`);
    for (let x = 8; x < W; x += 1.6 * k) {
      const off = (x - l.x) / (3.6 * pk);
      if (Math.abs(off) > 1) continue;
      const side = x < l.x ? 0.04 * k : -0.04 * k;   // the face towards the lamp
      lit.push(`<path d="M${n(x + side)} ${n(PROM_EDGE - 0.5)}V${n(rail(1.05) + 1)}" stroke="#ffc890" stroke-width="${n(0.03 * k)}" opacity="${n(0.45 * (1 - off * off))}"/>`);
    }
    lit.push(`<path d="M${n(l.x - 3.6 * pk)} ${n(rail(1.05) - 0.6)}H${n(l.x + 3.6 * pk)}M${n(l.x - 3 * pk)} ${n(rail(0.7))}H${n(l.x + 3 * pk)}M${n(l.x - 2.6 * pk)} ${n(rail(0.35))}H${n(l.x + 2.6 * pk)}" stroke="url(#lampRail)" stroke-width="${n(0.03 * k)}"/>`);
    lit.push(`<rect x="${n(l.x - 3.2 * pk)}" y="${n(PROM_EDGE - 0.25 * k)}" width="${n(6.4 * pk)}" height="${n(0.25 * k)}" fill="url(#lampRail)" opacity="0.6"/>`);
  }
  emit(`  <g ${fx('blur2', 0, PROM_EDGE - 20, W, KERB_TOP - PROM_EDGE + 40)}>${pools.join('')}${glare.join('')}</g>
  <g ${fx('soft', 0, rail(1.05) - 4, W, PROM_EDGE - rail(1.05) + 8)}>${lit.join('')}</g>`);
  emit('</g>');
  emit('<g id="palms-near">');
  for (const p of PALMS) if (p.d <= RAIL_D) emit(palm(p));
  emit('</g>');
  // The kerb: its face catching the street light, brighter in front of each lamp.
  const stones = [];
  for (let x = 40; x < W; x += kAt(KERB_D)) stones.push(`M${n(x)} ${n(KERB_TOP)}V${n(KERB_FOOT)}`);
  const kerbLit = lamps.map(l => `<ellipse cx="${n(l.x)}" cy="${n(KERB_TOP + 3)}" rx="${n(5 * kAt(l.d))}" ry="${n(KERB_FOOT - KERB_TOP)}" fill="#ffb070" opacity="0.25"/>`);
  emit(`<g id="kerb">
<rect x="0" y="${n(KERB_TOP)}" width="${W}" height="${n(KERB_FOOT - KERB_TOP)}" fill="#3c2640"/>
<g clip-path="url(#kerbClip)"><g ${fx('blur4', 0, KERB_TOP, W, KERB_FOOT - KERB_TOP)}>${kerbLit.join('')}</g></g>
<path d="${stones.join('')}" stroke="#1e1226" stroke-width="1.2" opacity="0.6"/>
<path d="M0 ${n(KERB_TOP)}H${W}" stroke="#ffb48e" stroke-width="1" opacity="0.45"/>
</g>`);
}

// ---------------------------------------------------------------------------------------------
// The car: a low mid-engined coupe in profile, nose to the left, lights on, drawn in the
// coordinates it was designed in (180 px per metre, tyres on y 888) and scaled onto the road.
const CAR_X0 = 828, CAR_GROUND = 888;
const CAR_NOSE = 884;                               // where its nose stands in the picture
const carX = x => CAR_NOSE + (x - CAR_X0) * CAR_SCALE;
const carY = y => GROUND + (y - CAR_GROUND) * CAR_SCALE;
const fix3 = v => (Math.round(v * 1000) / 1000).toString();
const CAR_MOVE = `translate(${fix3(carX(0))} ${fix3(carY(0))}) scale(${fix3(CAR_SCALE)})`;
// From the car's coordinates back to the picture's, to show what lies behind it.
const CAR_UNMOVE = `scale(${fix3(1 / CAR_SCALE)}) translate(${fix3(-carX(0))} ${fix3(-carY(0))})`;
const TYRE = 68, WHEEL_Y = CAR_GROUND - TYRE;
const ARCH = 79;                                    // the wheel arches leave a dark well round each tyre
const SILL = 860;                                   // the body's lower edge between the arches
const wheels = [{ name: 'front', x: 1010, phase: 0.31 }, { name: 'rear', x: 1500, phase: 1.02 }];
const archEnds = w => { const dx = Math.sqrt(ARCH * ARCH - (SILL - WHEEL_Y) ** 2); return [w.x - dx, w.x + dx]; };
// The outline from the tip of the ducktail forward over the roof to the nose.
const topLine = 'M1671 701C1640 700 1600 698 1566 694C1530 690 1490 682 1456 674C1420 666 1384 659 1346 658' +
  'C1314 657 1292 662 1276 670C1240 690 1196 716 1158 734C1120 732 1060 718 1004 716' +
  'C960 716 916 730 884 752C862 768 844 790 834 814';
const arches = wheels.map(w => { const [a, b] = archEnds(w); return `L${n(a)} ${SILL}A${ARCH} ${ARCH} 0 1 1 ${n(b)} ${SILL}`; }).join('');
// Under the nose, along the sill round both arches, then the tail: the undertray sweeping up into
// the diffuser, the rear bumper, the tail panel tucked in under the lip of the ducktail.
const bodyPath = `M846 862${arches}L1584 ${SILL}C1610 858 1636 850 1650 838C1660 828 1665 810 1666 790L1670 744` +
  'C1670 730 1668 721 1665 715L1669 707L' + topLine.slice(1) + 'C830 830 834 852 846 862Z';
// The outline's extent in design coordinates: nose to the lip of the ducktail, roof to tyres.
const CAR_BOX = { x0: 832, x1: 1671, y0: 657, y1: CAR_GROUND };
// Side glass within its frame: from the foot of the windscreen, under the roof, down the fastback
// to the rear corner, and forward along the rising beltline.
const glassPath = 'M1176 741C1210 719 1250 693 1286 679C1324 668 1372 665 1410 669' +
  'C1444 673 1474 686 1500 701C1400 713 1280 729 1176 741Z';
// The B-pillar: a band of the frame's own gloss black between the door glass and the quarter glass.
const pillarPath = 'M1396 660L1413 661L1424 718L1404 720Z';
// The headlight's lens, set along the nose under its line, and the projector the beam comes from.
const HEADLIGHT = 'M838 803C862 792 898 783 934 779C938 780 939 786 935 789C900 794 866 803 842 814C837 812 836 806 838 803Z';
const HEAD_X = 858, HEAD_Y = 804;
// The tail lamp's recess under the ducktail's lip, turning down the rear corner, and its tube.
const TAIL_LAMP = 'M1588 712C1620 709 1648 709 1664 711C1668 718 1669.6 730 1669.6 750L1663.6 750C1662.8 736 1661 727 1657 723C1640 721 1614 722 1590 725Z';
const TAIL_TUBE = 'M1594 717.2C1620 715.2 1646 715.2 1660.5 717C1664.2 723 1665.8 733 1666.4 746';
// Fins inside the lamp's housing, across the tube: nearer the corner they close up as it turns away.
function tailFins() {
  const d = [];
  for (let x = 1602; x < 1660; x += 8.5 - (x - 1602) / 14) d.push(`M${n(x)} ${n(712.5)}V${n(723)}`);
  return d.join('');
}

// The pinstripe and the crease it sits on: a line rising gently from the headlight to the tail
// light that lifts over each wheel arch, a constant way above its lip, and settles again behind it.
function stripePoints() {
  const base = x => 806 + (x - 850) * (752 - 806) / (1664 - 850);
  const R = ARCH + 12, k = 16;
  const pts = [];
  for (let x = 868; x <= 1660; x += 4) {
    let y = base(x);
    for (const w of wheels) {
      const dx = x - w.x;
      if (Math.abs(dx) >= R) continue;
      const over = WHEEL_Y - Math.sqrt(R * R - dx * dx);
      const h = Math.max(k - Math.abs(y - over), 0) / k;    // a smooth minimum rounds the joins
      y = Math.min(y, over) - h * h * k / 4;
    }
    pts.push([x, y]);
  }
  return pts;
}
const stripe = stripePoints();
const stripeLine = 'M' + stripe.map(([x, y]) => `${x} ${n(y)}`).join('L');
// Everything above the crease, which mirrors the sky; below it the flank mirrors the street.
const aboveCrease = `M780 ${n(stripe[0][1])}${stripeLine.replace('M', 'L')}L1690 ${n(stripe[stripe.length - 1][1])}V600H780Z`;

// Points along a path of absolute M, L and C commands, a few units apart.
function pathPoints(d, step = 3) {
  const tok = d.match(/[MLC]|-?[\d.]+/g);
  const pts = [];
  let i = 0, cmd = 'M', x = 0, y = 0;
  const num = () => parseFloat(tok[i++]);
  while (i < tok.length) {
    if (/[MLC]/.test(tok[i])) cmd = tok[i++];
    if (cmd === 'C') {
      const c = [num(), num(), num(), num(), num(), num()];
      const m = Math.max(2, Math.ceil((Math.hypot(c[0] - x, c[1] - y) + Math.hypot(c[2] - c[0], c[3] - c[1]) + Math.hypot(c[4] - c[2], c[5] - c[3])) / step));
      for (let j = 1; j <= m; j++) {
        const t = j / m, u = 1 - t;
        pts.push([u * u * u * x + 3 * u * u * t * c[0] + 3 * u * t * t * c[2] + t * t * t * c[4], u * u * u * y + 3 * u * u * t * c[1] + 3 * u * t * t * c[3] + t * t * t * c[5]]);
      }
      [x, y] = [c[4], c[5]];
    } else {
      const nx = num(), ny = num();
      if (cmd === 'L') {
        const m = Math.max(1, Math.ceil(Math.hypot(nx - x, ny - y) / step));
        for (let j = 1; j <= m; j++) pts.push([x + (nx - x) * j / m, y + (ny - y) * j / m]);
      } else pts.push([nx, ny]);
      [x, y] = [nx, ny];
    }
  }
  return pts;
}
// Linear interpolation in a table of [x, value...] rows sorted by x.
function lerpTable(rows, x, col) {
  if (x <= rows[0][0]) return rows[0][col];
  for (let i = 1; i < rows.length; i++) {
    if (x <= rows[i][0]) {
      const f = (x - rows[i - 1][0]) / (rows[i][0] - rows[i - 1][0]);
      return rows[i - 1][col] + (rows[i][col] - rows[i - 1][col]) * f;
    }
  }
  return rows[rows.length - 1][col];
}
// A line of light along points, as gloss paint shows one where a surface turns towards the sky:
// a band whose width and strength change along its length. `rows` are [x, width, opacity,
// colour] keyed by x; `inset` moves the band that far off the points to their left (inwards for
// an outline drawn nose to tail underneath, or tail to nose on top).
let gleams = 0;
function gleam(pts, rows, inset = 0) {
  const id = `gleam${gleams++}`;
  const off = pts.map(([x, y], i) => {
    const [ax, ay] = pts[Math.max(0, i - 1)], [bx, by] = pts[Math.min(pts.length - 1, i + 1)];
    const l = Math.hypot(bx - ax, by - ay) || 1;
    return [x, y, (by - ay) / l, -(bx - ax) / l];
  });
  const side = (sgn) => off.map(([x, y, nx, ny]) => {
    const w = lerpTable(rows, x, 1) / 2;
    return `${n(x + nx * (inset + sgn * w))} ${n(y + ny * (inset + sgn * w))}`;
  });
  const x0 = rows[0][0], x1 = rows[rows.length - 1][0];
  const stops = rows.map(([x, , o, c]) => `<stop offset="${n((x - x0) / (x1 - x0) * 1000) / 1000}" stop-color="${c}" stop-opacity="${o}"/>`).join('');
  return `<linearGradient id="${id}" x1="${x0}" y1="0" x2="${x1}" y2="0" gradientUnits="userSpaceOnUse">${stops}</linearGradient>` +
    `<path d="M${side(1).join('L')}L${side(-1).reverse().join('L')}Z" fill="url(#${id})"/>`;
}
// The same kind of table as a gradient along x for a stroke (a glow along a line, whose width
// stays the same but whose strength changes).
function strokeFade(rows) {
  const id = `gleam${gleams++}`;
  const x0 = rows[0][0], x1 = rows[rows.length - 1][0];
  const stops = rows.map(([x, o, c]) => `<stop offset="${n((x - x0) / (x1 - x0) * 1000) / 1000}" stop-color="${c}" stop-opacity="${o}"/>`).join('');
  return { def: `<linearGradient id="${id}" x1="${x0}" y1="0" x2="${x1}" y2="0" gradientUnits="userSpaceOnUse">${stops}</linearGradient>`, url: `url(#${id})` };
}
// The crease's height at x.
const creaseAt = x => {
  const i = Math.max(0, Math.min(stripe.length - 2, Math.floor((x - stripe[0][0]) / 4)));
  const [ax, ay] = stripe[i], [bx, by] = stripe[i + 1];
  return ay + (by - ay) * Math.max(0, Math.min(1, (x - ax) / (bx - ax)));
};

// The street behind us, as the flank mirrors it. Gloss paint on a convex side is a curved
// mirror: along the line where the side stands upright (a little under the crease, lifting with
// the haunch over the rear arch) it shows what is at our eye level; above that line, squeezed the
// more the closer to the crease, the lit shop fronts, their neon and a hotel's blade sign; under
// it the wet road between, with the lights drawn down in it. It is squeezed most where the body
// curves hardest, over the arches and round the nose and tail, and tallest on the flat door.
// Everything comes back darkened by the paint's own colour and softened by its gloss.
function carStreet() {
  const t = tools('car street');
  const baseLine = x => 806 + (x - 850) * (752 - 806) / (1664 - 850);
  const eye = x => 0.55 * creaseAt(x) + 0.45 * baseLine(x) + 6 + 20 * tall(x);
  // How tall the reflection is at x: tallest on the flat of the door.
  const tall = x => 0.45 + 0.55 * Math.exp(-(((x - 1250) / 190) ** 2)) + 0.15 * Math.exp(-(((x - 1500) / 60) ** 2));
  const y = (x, v) => {
    // v: height in the street behind us, 0 at our eye level, 1 the top of the shop fronts.
    const h = eye(x), c = creaseAt(x) + 1;
    return v >= 0 ? h - (h - c) * Math.min(1, (1 - Math.exp(-1.2 * v)) / (1 - Math.exp(-1.2 * 1.45))) : h - v * 24 * tall(x);
  };
  const band = (x0, x1, v0, v1) => {
    const top = [], bot = [];
    const step = Math.max(1, Math.min(5, (x1 - x0) / 2));
    for (let x = x0; x <= x1 + 0.01; x += step) {
      top.push(`${n(x)} ${n(y(x, v1))}`);
      bot.push(`${n(x)} ${n(y(x, v0))}`);
    }
    return `M${top.join('L')}L${bot.reverse().join('L')}Z`;
  };
  const soft = [], sharp = [], drips = [], neon = [], lamps = [];
  const warm = ['#ffb47a', '#ffc890', '#ff9a70', '#ffd8a8', '#ffa888'];
  for (let x = 860 + t.between(0, 20); x < 1660;) {
    const w = t.between(40, 120), x1 = Math.min(1664, x + w);
    const kind = t.weighted([[0.5, 'shop'], [0.2, 'dark'], [0.3, 'neon']]);
    if (kind !== 'dark') {
      const c = t.pick(warm), top = t.between(0.75, 1.15);
      soft.push(`<path d="${band(x, x1, 0.1, top)}" fill="${c}" opacity="${n(t.between(0.3, 0.45))}"/>`);
      // The brightest panes of glass in it.
      for (let px = x + t.between(2, 10); px < x1 - 8; px += t.between(10, 26)) {
        const pw = t.between(5, 16);
        if (t.chance(0.55)) sharp.push(`<path d="${band(px, Math.min(x1 - 2, px + pw), 0.25, top * t.between(0.6, 0.9))}" fill="${c}" opacity="${n(t.between(0.35, 0.6))}"/>`);
      }
      drips.push(`<path d="${band(x + 4, x1 - 4, -1.2, 0)}" fill="url(#carDrip)" opacity="${n(t.between(0.35, 0.6))}"/>`);
      if (kind === 'neon') {
        const nc = t.pick(['#ff4f98', '#ff4f98', '#66e6ff', '#ff7ab8']), nv = top + t.between(0.08, 0.2);
        neon.push(`<path d="${band(x + 4, x1 - 4, nv, nv + 0.12)}" fill="${nc}" opacity="0.85"/>`);
      }
    }
    x = x1 + t.between(4, 14);
  }
  // A hotel's blade sign in pink neon on the door, and a tall lit lobby beside it.
  const bx = 1262;
  for (let i = 0; i < 5; i++) neon.push(`<path d="${band(bx, bx + 3.6, 0.12 + i * 0.25, 0.3 + i * 0.25)}" fill="#ff5aa0" opacity="0.9"/>`);
  neon.push(`<path d="${band(bx - 1.8, bx + 5.4, -0.1, 1.4)}" fill="#ff4f98" opacity="0.3"/>`);
  soft.push(`<path d="${band(bx + 10, bx + 62, 0.05, 1.3)}" fill="#ffe8c8" opacity="0.26"/>`);
  sharp.push(`<path d="${band(bx + 14, bx + 58, 0.2, 1.05)}" fill="#fff0d8" opacity="0.3"/>`);
  drips.push(`<path d="${band(bx + 12, bx + 60, -1.3, 0)}" fill="url(#carDrip)" opacity="0.6"/>`, `<path d="${band(bx - 1, bx + 4, -1.4, 0)}" fill="url(#carDripPink)" opacity="0.7"/>`);
  // Over each arch the wing curves hard, so there the street shrinks to a thin bright line
  // between the crease and the lip, bending round with them.
  const arc = (x0, x1, v0, v1) => {
    const top = [], bot = [];
    for (let x = x0; x <= x1 + 0.01; x += 2) { top.push(`${n(x)} ${n(creaseAt(x) + v0)}`); bot.push(`${n(x)} ${n(creaseAt(x) + v1)}`); }
    return `M${top.join('L')}L${bot.reverse().join('L')}Z`;
  };
  const wings = [];
  for (const w of wheels) {
    const rows = [];
    for (let x = w.x - 74; x <= w.x + 74; x += t.between(10, 22)) rows.push([x, n(t.chance(0.3) ? t.between(0.05, 0.15) : t.between(0.3, 0.65)), t.pick([...warm, '#ff6aa8'])]);
    rows.push([w.x + 76, 0, '#ffb47a']);
    rows[0][1] = 0;
    const fade = strokeFade(rows);
    wings.push(`${fade.def}<path d="${arc(w.x - 74, w.x + 76, 2.4, 5.6)}" fill="${fade.url}"/>`);
  }
  // Street lamps behind us, high up: hard little glints right under the crease.
  for (const lx of [1168, 1396, 1606]) lamps.push(`<ellipse cx="${lx}" cy="${n(y(lx, 1.32))}" rx="${n(3.2 * tall(lx) + 1)}" ry="1.1"/>`);
  return `<linearGradient id="carDrip" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffc08a" stop-opacity="0.5"/><stop offset="1" stop-color="#ffc08a" stop-opacity="0"/></linearGradient>
    <linearGradient id="carDripPink" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ff4f98" stop-opacity="0.6"/><stop offset="1" stop-color="#ff4f98" stop-opacity="0"/></linearGradient>
    <path d="${band(850, 1664, -0.15, 1.5)}" fill="#10051a" opacity="0.42" ${fx('blur2', 840, 700, 840, 160)}/>
    <g ${fx('blur4', 840, 700, 840, 160)}>${soft.join('')}</g>
    <g ${fx('soft', 840, 700, 840, 160)}>${sharp.join('')}${wings.join('')}</g>
    <g ${fx('blur2', 840, 700, 840, 160)}>${drips.join('')}</g>
    <g ${fx('glowS', 840, 700, 840, 160)}>${neon.join('')}</g>
    <g fill="#fff6ee" opacity="0.9" ${fx('glowS', 1040, 700, 520, 100)}>${lamps.join('')}</g>`;
}

function carDefs() {
  emit(`<defs>
  <clipPath id="carClip"><path d="${bodyPath}"/></clipPath>
  <clipPath id="glassClip"><path d="${glassPath}"/></clipPath>
  <clipPath id="creaseClip"><path d="${aboveCrease}"/></clipPath>
  <!-- Below the crease: the dark street just under it, then the lit wet road on the lower flank. -->
  <linearGradient id="carLower" x1="0" y1="700" x2="0" y2="866" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#200d29"/>
    <stop offset="0.45" stop-color="#1c0b25"/>
    <stop offset="0.68" stop-color="#3c1b48"/>
    <stop offset="0.86" stop-color="#6a3066"/>
    <stop offset="1" stop-color="#904a7a"/>
  </linearGradient>
  <!-- Above it: the high violet sky on the roof, the sunset on the shoulder. -->
  <linearGradient id="carSky" x1="0" y1="655" x2="0" y2="806" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#2e1646"/>
    <stop offset="0.35" stop-color="#4a1f5e"/>
    <stop offset="0.62" stop-color="#8a3276"/>
    <stop offset="0.82" stop-color="#d2557f"/>
    <stop offset="1" stop-color="#f78a84"/>
  </linearGradient>
  <linearGradient id="carShade" x1="830" y1="0" x2="1671" y2="0" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#0b0611" stop-opacity="0"/>
    <stop offset="0.55" stop-color="#0b0611" stop-opacity="0.16"/>
    <stop offset="1" stop-color="#0b0611" stop-opacity="0.42"/>
  </linearGradient>
  <!-- The sky mirrored in the side glass: strong along its top, gone by its middle. -->
  <linearGradient id="carGlass" x1="0" y1="664" x2="0" y2="742" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#ffa9a8" stop-opacity="0.9"/>
    <stop offset="0.25" stop-color="#c34788" stop-opacity="0.55"/>
    <stop offset="0.6" stop-color="#3a1648" stop-opacity="0.1"/>
    <stop offset="1" stop-color="#140a1e" stop-opacity="0"/>
  </linearGradient>
  <linearGradient id="glassStreak" x1="0" y1="0" x2="1" y2="0">
    <stop offset="0" stop-color="#fff" stop-opacity="0"/>
    <stop offset="0.5" stop-color="#ffe2ec" stop-opacity="0.45"/>
    <stop offset="1" stop-color="#fff" stop-opacity="0"/>
  </linearGradient>
  <!-- The door's shut line catches a little light only just under the glass. -->
  <linearGradient id="shutLight" x1="0" y1="741" x2="0" y2="808" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#ff9fb0" stop-opacity="0.45"/>
    <stop offset="1" stop-color="#ff9fb0" stop-opacity="0"/>
  </linearGradient>
  <!-- The arch shades the top of the tyre that sits in it. -->
  <linearGradient id="archShade" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#030105" stop-opacity="0.85"/>
    <stop offset="0.3" stop-color="#030105" stop-opacity="0.35"/>
    <stop offset="0.55" stop-color="#030105" stop-opacity="0"/>
  </linearGradient>
  <radialGradient id="well" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0.86" stop-color="#020103"/>
    <stop offset="1" stop-color="#0d0714"/>
  </radialGradient>
  <!-- The flank at the tail turns away from us into the rear. -->
  <linearGradient id="tailTurn" x1="1560" y1="0" x2="1672" y2="0" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#05020a" stop-opacity="0"/>
    <stop offset="0.6" stop-color="#05020a" stop-opacity="0.25"/>
    <stop offset="0.86" stop-color="#05020a" stop-opacity="0.15"/>
    <stop offset="0.93" stop-color="#05020a" stop-opacity="0.55"/>
    <stop offset="1" stop-color="#05020a" stop-opacity="0.8"/>
  </linearGradient>
  <linearGradient id="lampHousing" x1="0" y1="779" x2="0" y2="814" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#4a5270"/>
    <stop offset="0.45" stop-color="#1a1a30"/>
    <stop offset="1" stop-color="#2a3050"/>
  </linearGradient>
  <!-- The rim's outer lip: lit by the sky along its top, by the wet road along its foot. -->
  <linearGradient id="rimLip" x1="0" y1="0" x2="0.35" y2="1">
    <stop offset="0" stop-color="#fff4ff"/>
    <stop offset="0.35" stop-color="#b7a9cc"/>
    <stop offset="0.7" stop-color="#4a3e5e"/>
    <stop offset="1" stop-color="#c27fa6"/>
  </linearGradient>
  <!-- The tyre's sidewall bulges between the tread and the rim: darkest at both ends. -->
  <radialGradient id="sidewall" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0.74" stop-color="#07050a"/>
    <stop offset="0.78" stop-color="#1a1520"/>
    <stop offset="0.88" stop-color="#2a2332"/>
    <stop offset="0.95" stop-color="#16111b"/>
    <stop offset="1" stop-color="#0a070d"/>
  </radialGradient>
  <!-- The barrel inside the rim, deep in shade, and the brake disc's face in it. -->
  <radialGradient id="barrel" cx="0.5" cy="0.56" r="0.5">
    <stop offset="0.7" stop-color="#07050b"/>
    <stop offset="1" stop-color="#231b2e"/>
  </radialGradient>
  <radialGradient id="disc" cx="0.45" cy="0.4" r="0.55">
    <stop offset="0" stop-color="#6a6076"/>
    <stop offset="0.55" stop-color="#4a4254"/>
    <stop offset="1" stop-color="#241e2c"/>
  </radialGradient>
  <radialGradient id="discHat" cx="0.4" cy="0.35" r="0.6">
    <stop offset="0" stop-color="#5a5266"/>
    <stop offset="1" stop-color="#1a1520"/>
  </radialGradient>
  <linearGradient id="caliper" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#ff8cbc"/>
    <stop offset="0.5" stop-color="#e83a7e"/>
    <stop offset="1" stop-color="#7a1a44"/>
  </linearGradient>
  <!-- The centre cap: a shallow dome catching the sky. -->
  <radialGradient id="hubCap" cx="0.38" cy="0.32" r="0.7">
    <stop offset="0" stop-color="#f6f0ff"/>
    <stop offset="0.45" stop-color="#9c90b0"/>
    <stop offset="1" stop-color="#3a3048"/>
  </radialGradient>
</defs>`);
}

// A wheel, seen square on: the tyre's tread and its bulging sidewall with the sky's highlight on
// its shoulder; the rim's lit lip; five twin spokes dished in towards a recessed hub, each with a
// lit face and a shaded one and its shadow thrown on the barrel; behind them the drilled brake
// disc and the caliper, which stays put while the spokes sit at the wheel's own angle (the
// wheels do not turn together). The top of the wheel lies in the shade of its arch.
const RIM = 50, HUB = 15;
function wheel(w) {
  const cy = WHEEL_Y;
  const P = (a, r) => `${n(w.x + Math.cos(a) * r)} ${n(cy + Math.sin(a) * r)}`;
  // One blade of a twin spoke: from the hub ring out to the lip, wider at the lip, bowed a little
  // so the pair opens towards the rim; split along its ridge into two faces.
  const blades = [];
  for (let i = 0; i < 5; i++) {
    const a = (i / 5) * Math.PI * 2 + w.phase;
    for (const side of [-1, 1]) {
      const a0 = a + side * 0.1, a1 = a + side * 0.17;         // angle at the hub and at the lip
      const h0 = 2.8 / HUB, h1 = 4.6 / (RIM - 1);                // half widths, as angles
      const mid = (a0 + a1) / 2, rm = (HUB + RIM) / 2;
      const ridge = [P(a0, HUB), P(mid + side * 0.012, rm), P(a1, RIM - 1)];
      const edge = s => [P(a0 + s * h0, HUB), P(mid + side * 0.012 + s * (h0 + h1) / 2, rm), P(a1 + s * h1, RIM - 1)];
      // The face turned towards the sky is lit, the other in shade.
      const up = Math.cos(a) < 0 ? 1 : -1;
      for (const s of [1, -1]) {
        const e = edge(s);
        blades.push({ lit: s === up, d: `M${ridge[0]}Q${ridge[1]} ${ridge[2]}L${e[2]}Q${e[1]} ${e[0]}Z` });
      }
    }
  }
  const lit = blades.filter(b => b.lit).map(b => b.d).join('');
  const shade = blades.filter(b => !b.lit).map(b => b.d).join('');
  const all = lit + shade;
  // Cross-drilled holes in three staggered rings on the disc's braking face.
  const holes = [];
  for (let ring = 0; ring < 3; ring++) {
    for (let i = 0; i < 16; i++) {
      const a = (i + ring / 3) / 16 * Math.PI * 2;
      holes.push(`<circle cx="${n(w.x + Math.cos(a) * (26 + ring * 4.5))}" cy="${n(cy + Math.sin(a) * (26 + ring * 4.5))}" r="1.1"/>`);
    }
  }
  const nuts = [];
  for (let i = 0; i < 5; i++) {
    const a = (i / 5) * Math.PI * 2 + w.phase + Math.PI / 5;
    nuts.push(`<circle cx="${n(w.x + Math.cos(a) * 11.5)}" cy="${n(cy + Math.sin(a) * 11.5)}" r="2.1"/>`);
  }
  // The caliper grips the disc ahead of the front axle and behind the rear one.
  const cal = w.name === 'front' ? [-Math.PI * 0.8, -Math.PI * 0.52] : [-Math.PI * 0.48, -Math.PI * 0.2];
  const caliper = `M${P(cal[0], 31)}A31 31 0 0 1 ${P(cal[1], 31)}L${P(cal[1] + 0.05, 44)}A44 44 0 0 0 ${P(cal[0] - 0.05, 44)}Z`;
  const g = `spokes-${w.name}`;
  const arcPath = (a0, a1, r) => `M${P(a0, r)}A${r} ${r} 0 0 1 ${P(a1, r)}`;
  return `  <radialGradient id="${g}-lit" cx="${w.x}" cy="${cy}" r="${RIM}" gradientUnits="userSpaceOnUse"><stop offset="0.3" stop-color="#5e5274"/><stop offset="0.7" stop-color="#b5a8c8"/><stop offset="1" stop-color="#f3ebfd"/></radialGradient>
  <radialGradient id="${g}-shade" cx="${w.x}" cy="${cy}" r="${RIM}" gradientUnits="userSpaceOnUse"><stop offset="0.3" stop-color="#1c1626"/><stop offset="0.75" stop-color="#4a3f5c"/><stop offset="1" stop-color="#7d6f92"/></radialGradient>
  <g>
    <circle cx="${w.x}" cy="${cy}" r="${TYRE}" fill="#0a070d"/>
    <circle cx="${w.x}" cy="${cy}" r="${TYRE - 1.5}" fill="url(#sidewall)"/>
    <path d="${arcPath(Math.PI * 1.02, Math.PI * 1.62, 60)}" stroke="#e0c0dc" stroke-width="4.5" fill="none" stroke-linecap="round" opacity="0.6" ${fx('blur2', w.x - 62, cy - 62, 124, 70)}/>
    <path d="${arcPath(Math.PI * 1.08, Math.PI * 1.5, 61)}" stroke="#fff0f4" stroke-width="1.2" fill="none" stroke-linecap="round" opacity="0.7"/>
    <path d="${arcPath(Math.PI * 0.2, Math.PI * 0.8, 60)}" stroke="#ff8fb8" stroke-width="3" fill="none" stroke-linecap="round" opacity="0.3" ${fx('blur2', w.x - 62, cy, 124, 62)}/>
    <circle cx="${w.x}" cy="${cy}" r="${TYRE - 2.5}" fill="none" stroke="#000" stroke-width="1" opacity="0.6"/>
    <circle cx="${w.x}" cy="${cy}" r="${RIM + 1.5}" fill="none" stroke="url(#rimLip)" stroke-width="4"/>
    <circle cx="${w.x}" cy="${cy}" r="${RIM - 0.5}" fill="url(#barrel)"/>
    <circle cx="${w.x}" cy="${cy}" r="40" fill="url(#disc)"/>
    <circle cx="${w.x}" cy="${cy}" r="38.5" fill="none" stroke="#7a7088" stroke-width="0.6" opacity="0.6"/>
    <g fill="#110c16">${holes.join('')}</g>
    <circle cx="${w.x}" cy="${cy}" r="20" fill="url(#discHat)"/>
    <path d="${caliper}" fill="url(#caliper)"/>
    <path d="${arcPath(cal[0] + 0.04, cal[1] - 0.04, 42.5)}" stroke="#ffd0e4" stroke-width="1" fill="none" opacity="0.7"/>
    <path d="${all}" fill="#000" opacity="0.75" transform="translate(2.2 3.2)" ${fx('blur2', w.x - 52, cy - 52, 108, 108)}/>
    <path d="${lit}" fill="url(#${g}-lit)"/>
    <path d="${shade}" fill="url(#${g}-shade)"/>
    <circle cx="${w.x}" cy="${cy}" r="${RIM - 1.5}" fill="none" stroke="#120d18" stroke-width="1.6"/>
    <circle cx="${w.x}" cy="${cy}" r="${HUB + 1}" fill="#2a2236"/>
    <circle cx="${w.x}" cy="${cy}" r="${HUB}" fill="url(#hubCap)" opacity="0.8"/>
    <g fill="#1c1626">${nuts.join('')}</g>
    <circle cx="${w.x}" cy="${cy}" r="7" fill="url(#hubCap)" stroke="#1c1626" stroke-width="1"/>
    <circle cx="${w.x}" cy="${cy}" r="3.2" fill="none" stroke="#ff589d" stroke-width="1.2"/>
    <circle cx="${w.x}" cy="${cy}" r="${TYRE}" fill="url(#archShade)"/>
  </g>`;
}

// An arch: its dark well behind the tyre, and the rolled lip of the wing around it.
function archWell(w) {
  return `<circle cx="${w.x}" cy="${WHEEL_Y}" r="${ARCH}" fill="url(#well)"/>`;
}
// The rolled lip of a wing round its arch, and the light along it: the front lip catches the
// sunset where it faces forward and up, the rear one along its crown, each fading into the flank
// at its feet.
const LIP_LIGHT = {
  front: [[931, 0.1, 0, '#ff8fae'], [945, 0.7, 0.45, '#ffc2a8'], [968, 1.7, 0.95, '#ffe6d0'], [1000, 1.3, 0.75, '#ffd6c4'], [1035, 0.7, 0.4, '#ffa8bc'], [1070, 0.35, 0.18, '#ff8fae'], [1089, 0.1, 0, '#ff8fae']],
  rear: [[1421, 0.1, 0, '#ff8fae'], [1440, 0.4, 0.2, '#ff9fb8'], [1472, 0.8, 0.5, '#ffc0c0'], [1508, 1.4, 0.9, '#ffdcd0'], [1542, 1.1, 0.65, '#ffcfc4'], [1566, 0.4, 0.22, '#ffa8b8'], [1579, 0.1, 0, '#ff8fae']],
};
function archLip(w) {
  const [a, b] = archEnds(w);
  const lip = r => { const dx = Math.sqrt(r * r - (SILL - WHEEL_Y) ** 2); return `M${n(w.x - dx)} ${SILL}A${r} ${r} 0 1 1 ${n(w.x + dx)} ${SILL}`; };
  const foot = Math.asin((SILL - WHEEL_Y) / (ARCH + 2.6)), arc = [];
  for (let th = Math.PI - foot; th <= 2 * Math.PI + foot + 1e-6; th += (Math.PI + 2 * foot) / 80) arc.push([w.x + Math.cos(th) * (ARCH + 2.6), WHEEL_Y + Math.sin(th) * (ARCH + 2.6)]);
  return `  <path d="${lip(ARCH + 2)}" stroke="#1a0c22" stroke-width="5" fill="none"/>
  ${gleam(arc, LIP_LIGHT[w.name], 0.2)}
  <path d="M${n(a)} ${SILL}A${ARCH} ${ARCH} 0 1 1 ${n(b)} ${SILL}" stroke="#030105" stroke-width="1.4" fill="none"/>`;
}

// The light along the roofline, tail to nose: a glint on the lip of the ducktail, little down the
// fastback but for the warm rim the street lamp behind it puts on the roof, strongest where the
// roof turns down into the windscreen, faint along the bonnet where it dips and bright again on
// the crest of the front wing, then a warm touch of the headlight's glow round the nose.
const ROOF_LIGHT = [
  [834, 0.3, 0.2, '#ffd0b0'], [846, 0.9, 0.6, '#ffd8bc'], [884, 0.9, 0.5, '#ffd8c0'], [930, 1.4, 0.85, '#ffe4c8'],
  [982, 1.8, 1, '#fff2e0'], [1040, 1.0, 0.55, '#ffdcd0'], [1100, 0.55, 0.28, '#ffc4c8'], [1150, 0.5, 0.25, '#ffc0cc'],
  [1205, 0.8, 0.5, '#ffd4e0'], [1268, 1.1, 0.75, '#ffe0ea'], [1312, 1.6, 0.95, '#fff0f2'], [1362, 1.1, 0.7, '#ffe0ea'],
  [1418, 1.4, 0.85, '#ffe6c4'], [1470, 0.7, 0.38, '#ffc4d0'], [1510, 0.5, 0.26, '#ffa8c8'], [1560, 0.45, 0.24, '#ff9cc4'], [1604, 0.9, 0.55, '#ffc8c8'],
  [1642, 1.4, 0.9, '#ffe0d0'], [1671, 0.6, 0.45, '#ffd0c0'],
];
const ROOF_GLOW = [[834, 0.2, '#ff6aa0'], [982, 0.6, '#ff7a9c'], [1100, 0.18, '#ff6aa0'], [1312, 0.5, '#ff6aa0'], [1418, 0.45, '#ffa07a'], [1500, 0.15, '#ff6aa0'], [1642, 0.45, '#ff8a8a'], [1671, 0.3, '#ff6aa0']];
// The crease: a fine line of light on its upper edge where it lifts over each arch and faces
// the sky, almost gone along the door; under it the lower face turns away into shade.
const CREASE_LIGHT = [
  [868, 0.2, 0.15, '#ffc9a8'], [905, 0.6, 0.45, '#ffd4b4'], [958, 1.2, 0.85, '#ffe2c8'], [1008, 1.4, 0.95, '#fff0e0'],
  [1060, 1.0, 0.7, '#ffd8c4'], [1112, 0.45, 0.3, '#ffc0b8'], [1200, 0.3, 0.18, '#ffb0c0'], [1300, 0.35, 0.22, '#ffb4c4'],
  [1385, 0.8, 0.5, '#ffc8c8'], [1445, 1.3, 0.9, '#ffe0d8'], [1505, 1.1, 0.75, '#ffd0d0'], [1570, 0.55, 0.35, '#ffb0c8'],
  [1620, 0.3, 0.2, '#ff9cc0'], [1660, 0.15, 0.05, '#ff9cc0'],
];
const CREASE_SHADE = [[868, 0.1, '#07030c'], [960, 0.45, '#07030c'], [1100, 0.3, '#07030c'], [1250, 0.18, '#07030c'], [1440, 0.5, '#07030c'], [1600, 0.3, '#07030c'], [1660, 0.1, '#07030c']];
// The sunset on the shoulder, brightest over the haunch and the front wing.
const SHOULDER_GLOW = [[868, 0.3, '#ff9c8c'], [1000, 0.55, '#ffa08c'], [1200, 0.32, '#ff9c8c'], [1460, 0.6, '#ffa090'], [1660, 0.3, '#ff9c8c']];
// The sill's upper edge and the lit road's band along the lower flank.
const SILL_LIGHT = [[846, 0.45, '#ffb0a0'], [1000, 0.25, '#ffb0a0'], [1200, 0.4, '#ffb8a8'], [1400, 0.15, '#ffb0a0'], [1660, 0.3, '#ffb0a0']];

function car() {
  carDefs();
  const lowerLit = fx('blur4', 830, 780, 840, 90);
  const sillLight = strokeFade(SILL_LIGHT), shoulder = strokeFade(SHOULDER_GLOW), creaseShade = strokeFade(CREASE_SHADE), roofGlow = strokeFade(ROOF_GLOW);
  // The sill's top edge, lit most behind the front wheel; the glass frame's drip rail, bright
  // where the roof turns down; the belt line under the glass, bright along the door only.
  const skirtEdge = strokeFade([[1094, 0.6, '#ffb4a4'], [1200, 0.45, '#ffb4a4'], [1330, 0.2, '#ffb4a4'], [1416, 0.08, '#ffb4a4']]);
  const dripRail = strokeFade([[1176, 0.15, '#ffb6c0'], [1250, 0.35, '#ffc0c8'], [1320, 0.65, '#ffd8dc'], [1410, 0.4, '#ffc0c8'], [1500, 0.1, '#ffb6c0']]);
  const beltLine = strokeFade([[1176, 0.3, '#ffc8b0'], [1240, 0.7, '#ffdcc4'], [1330, 0.5, '#ffc8b0'], [1420, 0.2, '#ffc8b0'], [1500, 0.08, '#ffc8b0']]);
  emit(`<g id="car" transform="${CAR_MOVE}">
  <!-- The shade under the car, where the road sees only its underside; mirrored with the rest. -->
  <path d="M850 858H1650L1656 ${CAR_GROUND}H842Z" fill="#050209" opacity="0.9" ${fx('blur2', 842, 858, 814, 30)}/>
  <!-- Wheel wells, and the wheels sitting in them. -->
  ${wheels.map(archWell).join('\n  ')}
${wheels.map(wheel).join('\n')}
  <!-- Paint. Below the crease the flank mirrors the street behind us and the lit wet road. -->
  <path d="${bodyPath}" fill="url(#carLower)"/>
  <g clip-path="url(#carClip)">
    <ellipse cx="1260" cy="846" rx="170" ry="5" fill="#ffa07a" opacity="0.3" ${lowerLit}/>
    <ellipse cx="1090" cy="838" rx="80" ry="5" fill="#ffb06b" opacity="0.22" ${lowerLit}/>
    ${sillLight.def}<path d="M846 850H1660" stroke="${sillLight.url}" stroke-width="3" ${fx('blur2', 846, 846, 814, 8)}/>
    <!-- Above the crease the paint mirrors the sky: violet on the roof, the sunset on the shoulder. -->
    <g clip-path="url(#creaseClip)">
      <rect x="820" y="640" width="860" height="180" fill="url(#carSky)"/>
      ${shoulder.def}<path d="${stripeLine}" transform="translate(0 -6)" stroke="${shoulder.url}" stroke-width="14" fill="none" ${fx('blur4', 868, 700, 792, 110)}/>
      <ellipse cx="1548" cy="708" rx="74" ry="9" fill="#ffd4bc" opacity="0.3" ${fx('blur4', 1474, 699, 148, 18)}/>
      <ellipse cx="1000" cy="719" rx="84" ry="6" fill="#ffd4bc" opacity="0.4" ${fx('blur4', 916, 713, 168, 12)}/>
      <ellipse cx="1110" cy="731" rx="60" ry="4" fill="#ffe0cc" opacity="0.25" ${fx('blur2', 1050, 727, 120, 8)}/>
    </g>
    ${carStreet()}
    <rect x="820" y="640" width="860" height="250" fill="url(#carShade)"/>
  </g>
  <!-- The rolled lips of the arches, the crease and the light along the roofline. -->
${wheels.map(archLip).join('\n')}
  <g clip-path="url(#carClip)">
    ${creaseShade.def}<path d="${stripeLine}" transform="translate(0 1.6)" stroke="${creaseShade.url}" stroke-width="1.6" fill="none"/>
    ${gleam(stripe, CREASE_LIGHT, 0.5)}
  </g>
  ${roofGlow.def}<path d="${topLine}" stroke="${roofGlow.url}" stroke-width="8" fill="none" ${fx('blur4', 826, 653, 848, 177)}/>
  ${gleam(pathPoints(topLine), ROOF_LIGHT, 1.1)}
  <!-- Side skirt, door and the big intake ahead of the rear wheel. -->
  <path d="M${n(archEnds(wheels[0])[1] + 4)} 852L${n(archEnds(wheels[1])[0] - 4)} 852L${n(archEnds(wheels[1])[0] - 6)} ${SILL + 2}L${n(archEnds(wheels[0])[1] + 6)} ${SILL + 2}Z" fill="#0a050e"/>
  ${skirtEdge.def}<path d="M${n(archEnds(wheels[0])[1] + 4)} 851.5H${n(archEnds(wheels[1])[0] - 4)}" stroke="${skirtEdge.url}" stroke-width="1"/>
  <path d="M1190 741C1198 776 1200 814 1194 851" stroke="#07030a" stroke-width="1.6" fill="none"/>
  <path d="M1191.6 741C1196.6 763 1199.2 786 1199.8 808" stroke="url(#shutLight)" stroke-width="0.8" fill="none"/>
  <path d="M1334 720C1338 744 1340 768 1341 792" stroke="#07030a" stroke-width="1.6" fill="none"/>
  <path d="M1342 794C1388 784 1426 780 1450 782C1444 808 1440 832 1436 850C1404 842 1372 824 1342 794Z" fill="#07040b"/>
  <path d="M1372 812C1396 806 1420 803 1444 803M1390 830C1406 826 1424 824 1440 824" stroke="#2a1c36" stroke-width="2" fill="none"/>
  ${gleam(pathPoints('M1342 794C1388 784 1426 780 1450 782'), [[1342, 0.4, 0.3, '#ffb8a8'], [1380, 1.1, 0.6, '#ffc8b0'], [1425, 1.8, 0.95, '#ffe0c8'], [1450, 0.8, 0.5, '#ffc2a8']], 0.2)}
  <path d="M1290 768H1322" stroke="#07030a" stroke-width="3" stroke-linecap="round"/>
  <path d="M1296 765.5H1320" stroke="#ffb8c8" stroke-width="0.8" opacity="0.45"/>
  <!-- Glass in one gloss-black frame: door glass, the B-pillar and the quarter glass behind it.
       Through both side windows the street behind the car shows, dimmed by the tint and a little
       blurred: the hotel's lit lobby, the tower's dark foot, a lamp post, the railing. Against
       it the cabin in silhouette: the dashboard, the wheel's rim, the seat and its headrest. On
       the outside the glass, turned a little up, mirrors the sky along its top. -->
  <path d="${glassPath}" fill="#10061a"/>
  <g clip-path="url(#glassClip)">
    <g ${fx('tinted', 1170, 655, 336, 92)}>
      <g transform="${CAR_UNMOVE}"><use href="#hotel"/><use href="#office"/><use href="#lamps"/><use href="#railing"/></g>
    </g>
    <g fill="#08030d" opacity="0.9">
      <path d="M1176 742C1190 736 1214 731 1242 730C1250 731 1252 736 1250 742Z"/>
      <path d="M1358 742C1352 718 1354 694 1368 684C1380 678 1392 684 1394 698L1392 742Z"/>
      <path d="M1346 742C1344 730 1346 718 1352 712L1360 742Z"/>
      <path d="M1440 742C1446 724 1462 708 1484 700L1500 742Z"/>
    </g>
    <path d="M1244 742C1246 726 1258 718 1272 718C1286 718 1294 728 1294 742" stroke="#08030d" stroke-width="3.2" fill="none" opacity="0.9"/>
    <path d="${glassPath}" fill="url(#carGlass)"/>
    <path d="M1228 742L1300 676L1334 672L1262 742Z" fill="url(#glassStreak)" opacity="0.6"/>
    <path d="M1418 742L1462 680L1478 684L1436 742Z" fill="url(#glassStreak)" opacity="0.45"/>
    <path d="${pillarPath}" fill="#0c0612"/>
    <path d="M1396.5 661L1405 719" stroke="#ff9fb8" stroke-width="1" opacity="0.45"/>
  </g>
  <path d="${glassPath}" fill="none" stroke="#0c0612" stroke-width="6" stroke-linejoin="round"/>
  ${dripRail.def}<path d="M1176 737.5C1210 715.5 1250 689.5 1286 675.5C1324 664.5 1372 661.5 1410 665.5C1444 669.5 1474 682.5 1500 697.5" stroke="${dripRail.url}" stroke-width="1" fill="none"/>
  ${beltLine.def}<path d="M1500 704.5C1400 716.5 1280 732.5 1176 744.5" stroke="${beltLine.url}" stroke-width="1" fill="none"/>
  <!-- Door mirror. -->
  <path d="M1178 734C1182 722 1196 716 1212 718L1214 733C1202 736 1190 737 1178 734Z" fill="#1c0d26"/>
  <path d="M1180 729C1186 722 1198 719 1212 719.5" stroke="#ffc09e" stroke-width="1.2" fill="none"/>
  <!-- Tail. The flank turns away into the rear: it darkens towards the corner, where one bright
       line marks the bend, and the ducktail's lip overhangs the light bar. The bar lies in a
       recess under the lip and wraps round the corner, its tube broken by the housing's fins,
       the lip's shadow on its top and a lit sill under it; its red light spills onto the paint. -->
  <g clip-path="url(#carClip)">
    <rect x="1560" y="690" width="112" height="170" fill="url(#tailTurn)"/>
    <path d="M1656 724C1660 752 1661 780 1659 820" stroke="#ff9fb4" stroke-width="1.6" fill="none" opacity="0.55" ${fx('blur2', 1654, 724, 8, 96)}/>
    <path d="M1657 726C1660.5 752 1661.5 780 1659.5 818" stroke="#ffd6dc" stroke-width="0.7" fill="none" opacity="0.7"/>
    <ellipse cx="1630" cy="738" rx="50" ry="13" fill="#ff2f6e" opacity="0.4" ${fx('blur10', 1580, 725, 100, 26)}/>
  </g>
  <path d="M1604 698.6C1632 699 1654 700 1671 701" stroke="#ffd6b8" stroke-width="1.4" fill="none"/>
  <path d="${TAIL_LAMP}" fill="#12040a"/>
  <path d="${TAIL_TUBE}" stroke="#ff2a62" stroke-width="5" fill="none" stroke-linecap="round" ${fx('glow', 1592, 712, 78, 38)}/>
  <path d="${TAIL_TUBE}" stroke="#ff9ab4" stroke-width="1.8" fill="none" stroke-linecap="round"/>
  <path d="${TAIL_TUBE}" stroke="#fff0f4" stroke-width="0.7" fill="none" stroke-linecap="round" opacity="0.9"/>
  <path d="${tailFins()}" stroke="#3a0616" stroke-width="1.3" opacity="0.8"/>
  <path d="M1589 712.2C1620 709.2 1648 709.2 1664 711.2C1667 716 1668.6 724 1669.3 734" stroke="#05010a" stroke-width="2" fill="none" opacity="0.7"/>
  <path d="M1592 724.6C1616 721.8 1640 720.8 1656.5 722.6C1660.5 727 1662.5 736 1663.5 748" stroke="#ffb0c4" stroke-width="0.9" fill="none" opacity="0.7"/>
  <!-- The bumper line, a reflector, and below it the black valance with the diffuser's fins and
       the exhaust in it. -->
  <path d="M1584 796C1616 792 1644 790 1666 790" stroke="#07030a" stroke-width="1.4" fill="none"/>
  <path d="M1584 798C1616 794 1644 792 1666 792" stroke="#ffb4c0" stroke-width="0.8" fill="none" opacity="0.45"/>
  <path d="M1656 798L1664 798L1663.6 809L1655.6 809Z" fill="#c0204e"/>
  <g clip-path="url(#carClip)">
    <path d="M1566 ${SILL + 4}C1576 842 1600 830 1630 824C1646 821 1658 818 1672 812V880H1566Z" fill="#08040c"/>
  </g>
  <path d="M1568 852C1580 838 1602 828 1630 823.5C1646 820.5 1658 817.5 1667 813" stroke="#ffa8b8" stroke-width="1" fill="none" opacity="0.55"/>
  <path d="M1574 ${SILL}L1584 ${SILL}C1610 858 1636 850 1650 838L1655 853C1630 863 1604 870 1576 872Z" fill="#060308"/>
  <path d="M1594 860L1591 868.6M1610 857.4L1607 865.8M1626 852L1623 861.5M1640 845L1637 857" stroke="#5a4a66" stroke-width="2.2"/>
  <path d="M1576 872C1604 870 1630 863 1655 853" stroke="#7a6a8a" stroke-width="1" fill="none" opacity="0.7"/>
  <ellipse cx="1644" cy="834" rx="8" ry="4.6" fill="#1a0f1e" stroke="#9a8aa0" stroke-width="1.2"/>
  <ellipse cx="1644" cy="834" rx="4.6" ry="2.5" fill="#ff9a5c" ${fx('glow', 1639, 831, 10, 6)} opacity="0.85"/>
  <!-- Nose: intake and splitter, and the headlight: a smoked lens along the nose over a chrome
       reflector, two projectors and the daytime strip along its lower edge, glowing into the air. -->
  <path d="M842 840C880 846 930 848 950 846L948 856L844 858Z" fill="#060409"/>
  <path d="M834 864L${n(archEnds(wheels[0])[0] + 2)} 864L${n(archEnds(wheels[0])[0])} 870L840 870Z" fill="#060409"/>
  <path d="M836 864.5H${n(archEnds(wheels[0])[0])}" stroke="#ff9fb0" stroke-width="0.8" opacity="0.5"/>
  <ellipse cx="858" cy="804" rx="56" ry="20" fill="#dce6ff" opacity="0.45" ${fx('blur10', 802, 784, 112, 40)}/>
  <path d="${HEADLIGHT}" fill="url(#lampHousing)"/>
  <path d="M852 806C872 797 900 789 928 785" stroke="#8c96b8" stroke-width="2.5" fill="none" opacity="0.6"/>
  <g fill="#f6f9ff" ${fx('glow', 846, 792, 46, 22)}>
    <circle cx="${HEAD_X}" cy="${HEAD_Y}" r="5.2"/><circle cx="878" cy="797.5" r="3.8"/>
  </g>
  <path d="M844 811.5C870 802 902 793 932 787.5" stroke="#eef4ff" stroke-width="2" fill="none" stroke-linecap="round" ${fx('glowS', 840, 784, 96, 30)}/>
  <path d="M840 803.5C862 792.5 898 783.5 934 779.5" stroke="#ffffff" stroke-width="1" fill="none" opacity="0.75"/>
</g>`);
}

// Where the car's parts lie in the picture, and their mirror images in the wet road.
function carGeometry() {
  const box = (x0, y0, x1, y1) => ({ x: carX(x0), y: carY(y0), width: (x1 - x0) * CAR_SCALE, height: (y1 - y0) * CAR_SCALE });
  const tyres = wheels.map(w => ({ name: w.name, cx: carX(w.x), cy: carY(WHEEL_Y), r: TYRE * CAR_SCALE }));
  return {
    wheels: tyres,
    reflections: tyres.map(w => ({ ...w, cy: 2 * GROUND - w.cy })),
    body: box(CAR_BOX.x0, CAR_BOX.y0, CAR_BOX.x1, CAR_BOX.y1),
  };
}

// ---------------------------------------------------------------------------------------------
// The road: wet asphalt mirroring everything above it. A flat mirror shows each thing turned
// over about its own foot, so the far world flips about the quay, the promenade's palms and
// lamps about the paving and the car about its tyres; nearer things cover farther ones.
function road() {
  const t = tools('road');
  // The edge line of the carriageway, on our side of the car. A mark on the ground foreshortens:
  // 12 cm across at 5.3 m is a few pixels tall. Where the road mirrors most the water over the
  // paint hides it, so the line shows only between the puddles, worn in patches, its edges soft
  // and wavering with the film of water over it. It lies under the reflections, and where a
  // bright one crosses it (the car, the lamps' and the headlight's streaks, the palms' trunks)
  // it all but goes, as paint under a mirror does.
  const lineY0 = yAt(5.36), lineY1 = yAt(5.24);
  const ly0 = Math.floor(lineY0 - 6), lh = Math.ceil(lineY1 - lineY0 + 12);
  const crossings = [[carX(CAR_BOX.x0) + 6, carX(CAR_BOX.x1) - 6, 0.25], [carX(HEAD_X) - 10, carX(HEAD_X) + 10, 0.3],
    ...lamps.map(l => [l.x - 9, l.x + 9, 0.45]), ...PALMS.filter(p => p.d <= RAIL_D).map(p => [p.x - 14, p.x + 30, 0.55])]
    .sort((p, q) => p[0] - q[0]);
  const fade = [[0, 1]];
  for (const [x0, x1, v] of crossings) fade.push([x0 - 24, 1], [x0 + 10, v], [x1 - 10, v], [x1 + 24, 1]);
  fade.push([W, 1]);
  const lineFade = fade.filter(([x]) => x >= 0 && x <= W).sort((p, q) => p[0] - q[0])
    .map(([x, v]) => `<stop offset="${n(x / W * 1000) / 1000}" stop-color="#fff" stop-opacity="${v}"/>`).join('');
  // Mirrors: the far world about the quay's foot; the railing, the lamps and the palms on the
  // promenade about the road under them; the kerb about its own foot; the car about its tyres.
  const nearAxis = 2 * yAt(RAIL_D - 0.6);
  const mirrored = `<use href="#railing" transform="translate(0 ${n(nearAxis)}) scale(1 -1)"/>
      <use href="#lamps" transform="translate(0 ${n(nearAxis)}) scale(1 -1)"/>
      <use href="#palms-near" transform="translate(0 ${n(nearAxis)}) scale(1 -1)"/>
      <use href="#kerb" transform="translate(0 ${n(2 * KERB_FOOT)}) scale(1 -1)"/>`;
  emit(`<g id="road">
  <rect x="0" y="${n(KERB_FOOT)}" width="${W}" height="${n(H - KERB_FOOT)}" fill="url(#asphalt)"/>
  <filter id="lineWear" x="0" y="${ly0}" width="${W}" height="${lh}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.0025 0.02" numOctaves="3" seed="5" result="puddles"/>
    <feColorMatrix in="puddles" type="matrix" values="0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  -6 0 0 0 3.6" result="dry"/>
    <feTurbulence type="fractalNoise" baseFrequency="0.02 0.6" numOctaves="2" seed="11" result="wear"/>
    <feColorMatrix in="wear" type="matrix" values="0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  5 0 0 0 -2" result="paint"/>
    <feComposite in="dry" in2="paint" operator="in"/>
  </filter>
  <linearGradient id="lineFade" x1="0" y1="0" x2="${W}" y2="0" gradientUnits="userSpaceOnUse">${lineFade}</linearGradient>
  <mask id="lineShows" maskUnits="userSpaceOnUse" x="0" y="${ly0}" width="${W}" height="${lh}">
    <rect x="0" y="${ly0}" width="${W}" height="${lh}" filter="url(#lineWear)"/>
  </mask>
  <mask id="lineCrossed" maskUnits="userSpaceOnUse" x="0" y="${ly0}" width="${W}" height="${lh}">
    <rect x="0" y="${ly0}" width="${W}" height="${lh}" fill="url(#lineFade)"/>
  </mask>
  <filter id="lineSoft" x="-10" y="${ly0}" width="${W + 20}" height="${lh}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.05 0.3" numOctaves="1" seed="13" result="film"/>
    <feDisplacementMap in="SourceGraphic" in2="film" scale="3.5" xChannelSelector="R" yChannelSelector="G" result="waver"/>
    <feGaussianBlur in="waver" stdDeviation="1.2 0.7"/>
  </filter>
  <g mask="url(#lineShows)"><g mask="url(#lineCrossed)">
    <rect x="0" y="${n(lineY0)}" width="${W}" height="${n(lineY1 - lineY0)}" fill="#e8d2e0" opacity="0.3" filter="url(#lineSoft)"/>
  </g></g>
  <!-- Puddles: where the noise that sets how wet the road is runs highest, the water lies deep
       enough to mirror sharply; it is the same noise that wears the edge line away. -->
  <filter id="poolNoise" x="0" y="${n(KERB_FOOT)}" width="${W}" height="${n(H - KERB_FOOT)}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.0025 0.02" numOctaves="3" seed="5"/>
    <feColorMatrix type="matrix" values="0 0 0 0 1  0 0 0 0 1  0 0 0 0 1  6 0 0 0 -3.25"/>
  </filter>
  <mask id="pools" maskUnits="userSpaceOnUse" x="0" y="${n(KERB_FOOT)}" width="${W}" height="${n(H - KERB_FOOT)}">
    <rect x="0" y="${n(KERB_FOOT)}" width="${W}" height="${n(H - KERB_FOOT)}" filter="url(#poolNoise)"/>
  </mask>
  <filter id="ripples" x="-100" y="${n(KERB_FOOT)}" width="${W + 200}" height="${n(H - KERB_FOOT)}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.01 0.12" numOctaves="2" seed="29" result="waves"/>
    <feDisplacementMap in="SourceGraphic" in2="waves" scale="4" xChannelSelector="R" yChannelSelector="G" result="torn"/>
    <feGaussianBlur in="torn" stdDeviation="1 1.8"/>
  </filter>
  <g clip-path="url(#roadClip)">
  <g mask="url(#roadFade)">
   <g mask="url(#puddles)">
    <g filter="url(#wet)" opacity="0.5">
      <use href="#far-world" transform="translate(0 ${n(2 * QUAY_Y)}) scale(1 -1)"/>
      <g transform="translate(0 ${2 * GROUND}) scale(1 -1) ${CAR_MOVE}" fill="#150c20">
        <path d="${bodyPath}"/>${wheels.map(w => `<circle cx="${w.x}" cy="${WHEEL_Y}" r="${TYRE}"/>`).join('')}
      </g>
    </g>
    <g filter="url(#wet)" opacity="0.7">
      ${mirrored}`);
  // Lamps smear into long streaks well past their mirror image; so do the shop fronts.
  for (const l of lamps) {
    const my = nearAxis - l.y;
    emit(`      <rect x="${n(l.x - 5)}" y="${n(my - 30)}" width="10" height="${n(H - my + 40)}" fill="#ffc58a" opacity="0.4"/>`);
  }
  emit(`      <rect x="1010" y="${n(KERB_FOOT)}" width="190" height="140" fill="#ffc08a" opacity="0.2"/>
      <rect x="860" y="${n(KERB_FOOT)}" width="120" height="120" fill="#ffa060" opacity="0.2"/>
      <rect x="1530" y="${n(KERB_FOOT)}" width="140" height="120" fill="#ff4fa0" opacity="0.2"/>
      <use href="#car" transform="translate(0 ${2 * GROUND}) scale(1 -1)"/>
    </g>
   </g>
   <g mask="url(#pools)">
    <g filter="url(#ripples)" opacity="0.55">
      <use href="#sky-layer" transform="translate(0 ${n(2 * QUAY_Y)}) scale(1 -1)"/>
      <use href="#quay" transform="translate(0 ${n(2 * QUAY_Y)}) scale(1 -1)"/>
      ${mirrored}
      <use href="#car" transform="translate(0 ${2 * GROUND}) scale(1 -1)"/>
    </g>
   </g>
  </g>
  </g>`);
  // Glints on the ripples where the water lies thickest.
  const glints = [];
  for (let i = 0; i < 70; i++) {
    const y = t.between(KERB_FOOT + 30, H - 6), x = t.between(0, W);
    const w = t.between(30, 140) * (y - HORIZON) / 250;
    glints.push(`<ellipse cx="${n(x)}" cy="${n(y)}" rx="${n(w)}" ry="${n(t.between(0.8, 2))}" fill="#ffb3c4" opacity="${n(t.between(0.03, 0.09))}"/>`);
  }
  emit(`  <g ${fx('blur2', -150, KERB_FOOT, W + 300, H - KERB_FOOT)}>${glints.join('')}</g>
</g>`);
  // The headlight's beam: a cone of light in the damp air ahead of the car, falling on its own
  // lane, where the wet road shows a bright pool with glints that fade with distance, and under
  // the lamp the lamp itself mirrored as a long streak; the cone shows faintly in the road too.
  const far = yAt(CAR_D + 1.7), near = GROUND + 2;
  const lx = carX(HEAD_X), ly = carY(HEAD_Y);
  const tail = carX(1666), tailY = carY(730);             // the tail lamp's corner, mirrored red
  const k = CAR_SCALE, x0 = carX(CAR_BOX.x0), x1 = carX(CAR_BOX.x1);
  const reach = 440, foot = lx - 250;                    // where the cone's lower edge meets the road
  const cone = `M${n(lx)} ${n(ly - 3)}L${n(lx - reach)} ${n(ly - 34)}L${n(lx - reach)} ${n(far + 4)}L${n(foot)} ${n(GROUND - 2)}L${n(lx)} ${n(ly + 5)}Z`;
  const pool = `M${n(lx - 10)} ${n(far + 5)}L${n(lx - reach)} ${n(far + 9)}L${n(lx - reach)} ${n(near - 6)}L${n(lx - 10)} ${n(near)}Z`;
  const beamGlints = [];
  for (let i = 0; i < 34; i++) {
    const u = Math.pow(t.r(), 1.4), gx = lx - 20 - u * (reach - 60), gy = t.between(far + 6, near - 1);
    beamGlints.push(`<ellipse cx="${n(gx)}" cy="${n(gy)}" rx="${n(t.between(4, 16) * (1 - 0.5 * u))}" ry="${n(t.between(0.4, 0.8))}" opacity="${n((1 - u) * t.between(0.3, 0.8))}"/>`);
  }
  emit(`<linearGradient id="beam" x1="${n(lx)}" y1="0" x2="${n(lx - reach)}" y2="0" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="#eef3ff" stop-opacity="0.7"/>
  <stop offset="0.45" stop-color="#d4defc" stop-opacity="0.24"/>
  <stop offset="1" stop-color="#c9d6ff" stop-opacity="0"/>
</linearGradient>
<linearGradient id="beamPool" x1="${n(lx)}" y1="0" x2="${n(lx - reach)}" y2="0" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="#f2f6ff" stop-opacity="0.9"/>
  <stop offset="0.4" stop-color="#c9d6ff" stop-opacity="0.4"/>
  <stop offset="1" stop-color="#c9d6ff" stop-opacity="0"/>
</linearGradient>
<linearGradient id="tailStreak" x1="0" y1="${n(GROUND)}" x2="0" y2="${n(2 * GROUND - tailY + 40)}" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="#ff2a62" stop-opacity="0"/>
  <stop offset="0.45" stop-color="#ff2a62" stop-opacity="0.8"/>
  <stop offset="1" stop-color="#ff2a62" stop-opacity="0"/>
</linearGradient>
<linearGradient id="lampStreak" x1="0" y1="${n(GROUND)}" x2="0" y2="${n(2 * GROUND - ly + 60)}" gradientUnits="userSpaceOnUse">
  <stop offset="0" stop-color="#f2f6ff" stop-opacity="0"/>
  <stop offset="0.4" stop-color="#f2f6ff" stop-opacity="0.8"/>
  <stop offset="1" stop-color="#c9d6ff" stop-opacity="0"/>
</linearGradient>
<path d="${cone}" fill="url(#beam)" ${fx('blur4', lx - reach, ly - 34, reach, GROUND - ly + 34)}/>
<ellipse cx="${n(lx - 110)}" cy="${n((far + near) / 2 + 3)}" rx="130" ry="9" fill="#eef3ff" opacity="0.45" ${fx('blur4', lx - 240, far, 260, near - far)}/>
<path d="${cone}" fill="url(#beam)" opacity="0.22" transform="translate(0 ${2 * GROUND}) scale(1 -1)" ${fx('blur24', lx - reach, GROUND, reach, GROUND - ly + 34)}/>
<rect x="${n(tail - 9)}" y="${n(GROUND)}" width="18" height="${n(GROUND - tailY + 40)}" fill="url(#tailStreak)" opacity="0.55" ${fx('blur4', tail - 9, GROUND, 18, GROUND - tailY + 40)}/>
<path d="${pool}" fill="url(#beamPool)" ${fx('blur4', lx - reach, far, reach, near - far)}/>
<g fill="#f4f7ff" ${fx('soft', lx - reach, far, reach, near - far)}>${beamGlints.join('')}</g>
<rect x="${n(lx - 8)}" y="${n(GROUND)}" width="16" height="${n(GROUND - ly + 60)}" fill="url(#lampStreak)" opacity="0.7" ${fx('blur4', lx - 8, GROUND, 16, GROUND - ly + 60)}/>
<rect x="${n(lx - 2.5)}" y="${n(GROUND + 8)}" width="5" height="${n(GROUND - ly + 30)}" fill="url(#lampStreak)" opacity="0.6" filter="url(#wet)"/>
<ellipse cx="${n((x0 + x1) / 2)}" cy="${GROUND}" rx="${n((x1 - x0) * 0.47)}" ry="6" fill="#040208" opacity="0.75" ${fx('blur4', x0, GROUND - 6, x1 - x0, 12)}/>
${wheels.map(w => `<ellipse cx="${n(carX(w.x))}" cy="${GROUND}" rx="${n(60 * k)}" ry="3" fill="#020104" ${fx('blur2', carX(w.x) - 60 * k, GROUND - 3, 120 * k, 6)}/>`).join('\n')}`);
}

// Light in the air: the warm haze the shop fronts throw over the street.
function streetHaze() {
  emit(`<ellipse cx="1100" cy="${n(QUAY_Y - 30)}" rx="560" ry="60" fill="#ff9a7a" opacity="0.18" ${fx('blur24', 540, QUAY_Y - 90, 1120, 120)}/>`);
}

function finish() {
  emit(`<rect width="${W}" height="${H}" fill="url(#vignette)"/>`);
}

function scene() {
  emit(`<?xml version="1.0" encoding="UTF-8"?>
<!-- VexmoorRP key art: a waterfront street at dusk. Written by scene.js; edit that script. -->
<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}">`);
  defs();
  emit(`<rect width="${W}" height="${H}" fill="#0b0917"/>`);
  emit('<g id="far-world">');
  sky();
  farShore();
  bay();
  street();
  streetHaze();
  emit('</g>');
  emit('<g id="near-world">');
  promenade();
  emit('</g>');
  road();
  car();
  finish();
  emit(filterDefs());
  emit('</svg>\n');
}

scene();
const target = process.argv[2] || 'scene.svg';
fs.writeFileSync(target, out.join('\n'));
const r1 = v => Math.round(v * 10) / 10;
const round = o => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, typeof v === 'number' ? r1(v) : v]));
const geo = carGeometry();
const geometry = {
  width: W, height: H,
  wheels: geo.wheels.map(round),
  reflections: geo.reflections.map(round),
  body: round(geo.body),
  sign: round(signs.hotel),
  roofs: roofs.map(round),
  uprights: uprights.map(round),
};
fs.writeFileSync(path.join(path.dirname(target), 'scene-geometry.json'), JSON.stringify(geometry, null, 2) + '\n');
