// Writes scene.svg, the launcher's key art: a waterfront street at dusk with a sports car.
// Usage: node scene.js OUT.svg. The many small repeated shapes (windows, city lights, ripples,
// palm fronds) are placed by a seeded generator, so the same script always writes the same file.
'use strict';
const fs = require('fs');

const W = 1672, H = 941;
const HORIZON = 560;          // far shore of the bay
const GROUND = 888;           // where the car's tyres meet the road
const SUN = { x: 780, y: HORIZON - 6 };

// Far edge of the street (the promenade kerb): it rises towards the left as the bay curves away.
const kerb = x => 612 + (x / W) * 78;

// mulberry32: small, fast, and the same on every machine.
function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const rand = rng(20240611);
const between = (a, b) => a + (b - a) * rand();
const pick = list => list[Math.floor(rand() * list.length)];
const n = v => (Math.round(v * 10) / 10).toString();  // one decimal keeps the file small and stable

const out = [];
const emit = s => out.push(s);

// ---------------------------------------------------------------------------------------------
// Definitions: every gradient and filter once.
function defs() {
  emit(`<defs>
  <!-- Sky: night violet at the top, through magenta and the page's pink, to a hot orange rim. -->
  <linearGradient id="sky" x1="0" y1="0" x2="0" y2="${HORIZON}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#120b2e"/>
    <stop offset="0.28" stop-color="#2a1550"/>
    <stop offset="0.55" stop-color="#5d2370"/>
    <stop offset="0.76" stop-color="#b23b7f"/>
    <stop offset="0.9" stop-color="#ff6a8f"/>
    <stop offset="1" stop-color="#ffa06a"/>
  </linearGradient>
  <radialGradient id="sunGlow" cx="${SUN.x}" cy="${SUN.y}" r="720" gradientTransform="translate(${SUN.x} ${SUN.y}) scale(1 0.55) translate(${-SUN.x} ${-SUN.y})" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#ffd6a0" stop-opacity="0.95"/>
    <stop offset="0.12" stop-color="#ffa06a" stop-opacity="0.7"/>
    <stop offset="0.38" stop-color="#ff589d" stop-opacity="0.32"/>
    <stop offset="1" stop-color="#ff589d" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="sunCore" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#fff4dc"/>
    <stop offset="0.45" stop-color="#ffd08f"/>
    <stop offset="1" stop-color="#ff9a6a" stop-opacity="0"/>
  </radialGradient>
  <!-- Haze that swallows the distant shore: atmospheric perspective. -->
  <linearGradient id="shoreHaze" x1="0" y1="${HORIZON - 190}" x2="0" y2="${HORIZON}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#ff7f96" stop-opacity="0"/>
    <stop offset="0.7" stop-color="#ff8794" stop-opacity="0.35"/>
    <stop offset="1" stop-color="#ffa07c" stop-opacity="0.7"/>
  </linearGradient>
  <linearGradient id="water" x1="0" y1="${HORIZON}" x2="0" y2="${kerb(0) + 60}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#c2507f"/>
    <stop offset="0.25" stop-color="#6a2c6c"/>
    <stop offset="1" stop-color="#1e1036"/>
  </linearGradient>
  <linearGradient id="road" x1="0" y1="600" x2="0" y2="${H}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#2a1a3c"/>
    <stop offset="0.3" stop-color="#1a1029"/>
    <stop offset="1" stop-color="#0c0816"/>
  </linearGradient>
  <linearGradient id="fadeDown" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#fff" stop-opacity="1"/>
    <stop offset="1" stop-color="#fff" stop-opacity="0"/>
  </linearGradient>
  <!-- Building faces: lit a little from the street below and by the sky on their left. -->
  <linearGradient id="towerNear" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#24163d"/>
    <stop offset="1" stop-color="#150c24"/>
  </linearGradient>
  <linearGradient id="towerMid" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#3a2052"/>
    <stop offset="1" stop-color="#22123a"/>
  </linearGradient>
  <linearGradient id="towerFar" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#5b2c66"/>
    <stop offset="1" stop-color="#3b1d52"/>
  </linearGradient>
  <linearGradient id="skyEdge" x1="0" y1="0" x2="1" y2="0">
    <stop offset="0" stop-color="#ff8a7a" stop-opacity="0.55"/>
    <stop offset="1" stop-color="#ff8a7a" stop-opacity="0"/>
  </linearGradient>
  <linearGradient id="pavement" x1="0" y1="640" x2="0" y2="700" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#6a3a4e"/>
    <stop offset="1" stop-color="#2a1630"/>
  </linearGradient>
  <linearGradient id="shopGlow" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#ffb56b" stop-opacity="0"/>
    <stop offset="1" stop-color="#ffb56b" stop-opacity="0.55"/>
  </linearGradient>
  <radialGradient id="lampHalo" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#ffe2b0" stop-opacity="0.9"/>
    <stop offset="0.25" stop-color="#ffb36b" stop-opacity="0.45"/>
    <stop offset="1" stop-color="#ff8a6b" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="neonHalo" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#ff589d" stop-opacity="0.6"/>
    <stop offset="1" stop-color="#ff589d" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="vignette" cx="${W * 0.56}" cy="${H * 0.5}" r="${W * 0.62}" gradientTransform="translate(${W * 0.56} ${H * 0.5}) scale(1 0.72) translate(${-W * 0.56} ${-H * 0.5})" gradientUnits="userSpaceOnUse">
    <stop offset="0.55" stop-color="#07040d" stop-opacity="0"/>
    <stop offset="1" stop-color="#07040d" stop-opacity="0.55"/>
  </radialGradient>
  <mask id="roadFade" maskUnits="userSpaceOnUse" x="0" y="560" width="${W}" height="${H - 560}">
    <rect x="0" y="560" width="${W}" height="${H - 560}" fill="url(#fadeDown)"/>
  </mask>

  <!-- Depth of field: the street behind the car is a touch out of focus. -->
  <filter id="soft" x="-2%" y="-2%" width="104%" height="104%"><feGaussianBlur stdDeviation="0.9"/></filter>
  <!-- Puddles: where the road is wettest it mirrors fully, elsewhere about half as much. -->
  <filter id="puddleNoise" x="0" y="0" width="100%" height="100%" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.003 0.014" numOctaves="3" seed="5"/>
    <feColorMatrix type="matrix" values="2.4 0 0 0 -0.55  2.4 0 0 0 -0.55  2.4 0 0 0 -0.55  0 0 0 0 1"/>
  </filter>
  <mask id="puddles" maskUnits="userSpaceOnUse" x="0" y="560" width="${W}" height="${H - 560}">
    <rect x="0" y="560" width="${W}" height="${H - 560}" filter="url(#puddleNoise)"/>
  </mask>
  <filter id="blur2" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="2"/></filter>
  <filter id="blur4" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="4"/></filter>
  <filter id="blur10" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="10"/></filter>
  <filter id="blur24" x="-50%" y="-50%" width="200%" height="200%"><feGaussianBlur stdDeviation="24"/></filter>
  <linearGradient id="cloudHigh" x1="0" y1="0" x2="0" y2="${HORIZON}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#3a1d5c" stop-opacity="0"/>
    <stop offset="0.15" stop-color="#3e1f62" stop-opacity="0.8"/>
    <stop offset="0.45" stop-color="#6a2a78" stop-opacity="0.9"/>
    <stop offset="0.7" stop-color="#a03a7e" stop-opacity="0.5"/>
    <stop offset="0.85" stop-color="#c8457f" stop-opacity="0"/>
  </linearGradient>
  <linearGradient id="cloudLow" x1="0" y1="0" x2="0" y2="${HORIZON}" gradientUnits="userSpaceOnUse">
    <stop offset="0.2" stop-color="#b34485" stop-opacity="0"/>
    <stop offset="0.4" stop-color="#e0508e" stop-opacity="0.75"/>
    <stop offset="0.62" stop-color="#ff7d8c" stop-opacity="0.85"/>
    <stop offset="0.8" stop-color="#ffaa80" stop-opacity="0.6"/>
    <stop offset="0.93" stop-color="#ffc08a" stop-opacity="0"/>
  </linearGradient>
  <filter id="cloudsA" x="0" y="0" width="${W}" height="${HORIZON}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.0016 0.009" numOctaves="5" seed="21"/>
    <feColorMatrix type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  3.4 0 0 0 -1.5"/>
    <feGaussianBlur stdDeviation="3"/>
    <feComposite in="SourceGraphic" operator="in"/>
  </filter>
  <filter id="cloudsB" x="0" y="0" width="${W}" height="${HORIZON}" filterUnits="userSpaceOnUse">
    <feTurbulence type="fractalNoise" baseFrequency="0.0022 0.016" numOctaves="5" seed="34"/>
    <feColorMatrix type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  4.6 0 0 0 -2.2"/>
    <feGaussianBlur stdDeviation="1.2"/>
    <feComposite in="SourceGraphic" operator="in"/>
  </filter>
  <!-- Bloom: the shape itself plus a wide soft copy of it. -->
  <filter id="bloom" x="-100%" y="-100%" width="300%" height="300%">
    <feGaussianBlur stdDeviation="5" result="wide"/>
    <feMerge><feMergeNode in="wide"/><feMergeNode in="wide"/><feMergeNode in="SourceGraphic"/></feMerge>
  </filter>
  <!-- Reflections in still but rippled water: smeared down, torn sideways by long thin waves. -->
  <filter id="ripple" x="-5%" y="0" width="110%" height="100%" filterUnits="objectBoundingBox">
    <feTurbulence type="fractalNoise" baseFrequency="0.004 0.09" numOctaves="2" seed="7" result="waves"/>
    <feDisplacementMap in="SourceGraphic" in2="waves" scale="26" xChannelSelector="R" yChannelSelector="G" result="torn"/>
    <feGaussianBlur in="torn" stdDeviation="1.5 3"/>
  </filter>
  <!-- Wet asphalt: long vertical smears with a little sideways wobble. -->
  <filter id="wet" x="-10%" y="-10%" width="120%" height="130%">
    <feTurbulence type="fractalNoise" baseFrequency="0.03 0.006" numOctaves="2" seed="3" result="grain"/>
    <feDisplacementMap in="SourceGraphic" in2="grain" scale="18" xChannelSelector="R" yChannelSelector="G" result="smear"/>
    <feGaussianBlur in="smear" stdDeviation="3 12"/>
  </filter>
</defs>`);
}

// ---------------------------------------------------------------------------------------------
// Sky: gradient, sun glow, stars and long clouds lit from below.
function sky() {
  emit(`<g id="sky-layer">
  <rect width="${W}" height="${HORIZON + 40}" fill="url(#sky)"/>
  <rect width="${W}" height="${HORIZON + 40}" fill="url(#sunGlow)"/>`);
  // Stars only where the sky is dark.
  emit('  <g fill="#fff">');
  for (let i = 0; i < 90; i++) {
    const x = between(0, W), y = Math.pow(rand(), 1.8) * 230;
    emit(`    <circle cx="${n(x)}" cy="${n(y)}" r="${n(between(0.5, 1.3))}" opacity="${n(between(0.25, 0.8) * (1 - y / 260))}"/>`);
  }
  emit('  </g>');
  // Clouds: wisps cut from stretched noise, tinted by height: violet aloft, pink and orange
  // where the low sun catches them, thinning out near the horizon.
  emit(`  <rect width="${W}" height="${HORIZON}" fill="url(#cloudHigh)" filter="url(#cloudsA)"/>
  <rect width="${W}" height="${HORIZON}" fill="url(#cloudLow)" filter="url(#cloudsB)"/>`);
  // The sun, half gone behind the far shore.
  emit(`  <circle cx="${SUN.x}" cy="${SUN.y}" r="120" fill="url(#sunCore)" opacity="0.55"/>
  <circle cx="${SUN.x}" cy="${SUN.y}" r="34" fill="#ffe7c0" filter="url(#blur4)"/>
</g>`);
}

// ---------------------------------------------------------------------------------------------
// The city across the bay: hills, a skyline, tiny lights, all washed in haze.
const shoreLights = [];        // low lights by the far waterline, mirrored in the bay
function skyline(id, opts) {
  const { x0, x1, base, minH, maxH, fill, lightOpacity, density, seedShift } = opts;
  const parts = [];
  const lights = [];
  let x = x0;
  while (x < x1) {
    const w = between(14, 46);
    let h = between(minH, maxH) * (0.55 + 0.45 * Math.sin((x / W) * 6 + seedShift) ** 2);
    if (rand() < 0.08) h *= 1.8;                 // a tower now and then
    parts.push(`M${n(x)} ${base}V${n(base - h)}H${n(x + w)}V${base}Z`);
    if (rand() < 0.15) {                           // a spire with its red warning light
      parts.push(`M${n(x + w / 2 - 1)} ${n(base - h)}V${n(base - h - 14)}H${n(x + w / 2 + 1)}V${n(base - h)}Z`);
      lights.push(`<circle cx="${n(x + w / 2)}" cy="${n(base - h - 15)}" r="1.6" fill="#ff4a5e"/>`);
    }
    for (let ly = base - h + 4; ly < base - 3; ly += 4.5) {
      for (let lx = x + 3; lx < x + w - 3; lx += 4) {
        if (rand() < density) {
          const c = pick(['#ffd9a0', '#ffc27a', '#ffb0a0', '#ffe8c8', '#b8d8ff']);
          lights.push(`<rect x="${n(lx)}" y="${n(ly)}" width="1.6" height="1.6" fill="${c}"/>`);
          if (ly > base - 16 && rand() < 0.5) shoreLights.push({ x: lx, c });
        }
      }
    }
    x += w + between(-6, 3);
  }
  emit(`  <g id="${id}">
    <path d="${parts.join('')}" fill="${fill}"/>
    <g opacity="${lightOpacity}">${lights.join('')}</g>
  </g>`);
}

function farShore() {
  emit('<g id="far-shore">');
  // Low hills far behind the city.
  let hill = `M0 ${HORIZON}`;
  for (let x = 0; x <= 1000; x += 40) {
    const y = HORIZON - 36 - 26 * Math.sin(x / 160) - 14 * Math.sin(x / 53 + 1);
    hill += `L${x} ${n(y)}`;
  }
  emit(`  <path d="${hill}L1000 ${HORIZON}Z" fill="#8a3a72" opacity="0.55"/>`);
  skyline('city-back', { x0: -10, x1: 1000, base: HORIZON, minH: 18, maxH: 58, fill: '#7a3470', lightOpacity: 0.5, density: 0.12, seedShift: 0.4 });
  skyline('city-front', { x0: -10, x1: 1000, base: HORIZON + 2, minH: 8, maxH: 34, fill: '#5a2663', lightOpacity: 0.85, density: 0.2, seedShift: 2.1 });
  emit(`  <rect x="0" y="${HORIZON - 190}" width="1000" height="192" fill="url(#shoreHaze)"/>`);
  // A long bridge far to the left, its deck lights strung across the bay.
  const by = HORIZON - 22;
  let cable = '';
  for (const [a, b] of [[40, 190], [190, 340]]) {
    cable += `M${a} ${by - 52}Q${(a + b) / 2} ${by - 6} ${b} ${by - 52}`;
  }
  emit(`  <g id="bridge" opacity="0.8">
    <path d="M0 ${by}H380" stroke="#5a2663" stroke-width="3" fill="none"/>
    <path d="M38 ${by + 20}V${by - 60}M42 ${by + 20}V${by - 60}M188 ${by + 20}V${by - 60}M192 ${by + 20}V${by - 60}M338 ${by + 20}V${by - 60}M342 ${by + 20}V${by - 60}" stroke="#5a2663" stroke-width="3"/>
    <path d="${cable}" stroke="#7d3a7a" stroke-width="1.2" fill="none"/>`);
  const dots = [];
  for (let x = 2; x < 380; x += 9) dots.push(`<circle cx="${x}" cy="${by - 1.5}" r="1.3"/>`);
  emit(`    <g fill="#ffd59a">${dots.join('')}</g>
    <circle cx="40" cy="${by - 62}" r="1.8" fill="#ff4a5e"/><circle cx="190" cy="${by - 62}" r="1.8" fill="#ff4a5e"/><circle cx="340" cy="${by - 62}" r="1.8" fill="#ff4a5e"/>
  </g>`);
  // The far promenade: a string of street lights right on the waterline.
  const string = [];
  for (let x = 384; x < 1000; x += between(6, 12)) {
    const c = pick(['#ffe0a8', '#ffd08a', '#ffc2a0']);
    string.push(`<circle cx="${n(x)}" cy="${HORIZON - 1.5}" r="1.1" fill="${c}"/>`);
    if (rand() < 0.6) shoreLights.push({ x: x - 0.9, c });
  }
  emit(`  <g filter="url(#bloom)">${string.join('')}</g>
</g>`);
}

// ---------------------------------------------------------------------------------------------
// The bay: mirrored sky and shore, a column of sunlight, ripples; the promenade wall in front.
function bay() {
  const top = HORIZON, bottom = kerb(1000) + 10;
  emit(`<g id="bay">
  <rect x="0" y="${top}" width="${W}" height="${bottom - top}" fill="url(#water)"/>
  <g filter="url(#ripple)" opacity="0.7">
    <use href="#far-shore" transform="translate(0 ${2 * top + 2}) scale(1 -1)"/>
  </g>`);
  // The sun's glitter path: short bright dashes that widen and thin out towards us.
  const glitter = [];
  for (let i = 0; i < 260; i++) {
    const t = Math.pow(rand(), 1.4);
    const y = top + 3 + t * (bottom - top - 10);
    const spread = 30 + t * 230;
    const x = SUN.x + (rand() + rand() + rand() - 1.5) * spread;
    const w = between(6, 26) * (1 + t * 1.5);
    const c = t < 0.3 ? '#ffe2b4' : pick(['#ffb07a', '#ff8f94', '#ffc78e']);
    glitter.push(`<rect x="${n(x - w / 2)}" y="${n(y)}" width="${n(w)}" height="${n(1 + t * 1.8)}" fill="${c}" opacity="${n(between(0.35, 0.95) * (1 - t * 0.55))}"/>`);
  }
  // Each light on the far shore draws a thin trembling column across the water.
  const columns = shoreLights.map(l => `<rect x="${n(l.x)}" y="${top + 1}" width="1.8" height="${n(between(8, 34))}" fill="${l.c}" opacity="${n(between(0.3, 0.7))}"/>`);
  emit(`  <g filter="url(#ripple)">${columns.join('')}</g>`);
  emit(`  <g id="glitter">${glitter.join('')}</g>
  <g filter="url(#blur2)" opacity="0.8"><use href="#glitter"/></g>`);
  // A yacht at anchor, its cabin and masthead lit.
  const bx = 330, bwy = top + 22;
  emit(`  <g id="yacht">
    <path d="M${bx - 26} ${bwy - 6}H${bx + 30}L${bx + 22} ${bwy}H${bx - 20}Z" fill="#24123a"/>
    <path d="M${bx - 12} ${bwy - 6}V${bwy - 11}H${bx + 14}V${bwy - 6}Z" fill="#2e1846"/>
    <path d="M${bx + 1} ${bwy - 11}V${bwy - 70}" stroke="#2e1846" stroke-width="1.4"/>
    <path d="M${bx + 1} ${bwy - 68}L${bx + 28} ${bwy - 8}M${bx + 1} ${bwy - 68}L${bx - 22} ${bwy - 7}" stroke="#3a2052" stroke-width="0.8"/>
    <rect x="${bx - 9}" y="${bwy - 10}" width="20" height="2.2" fill="#ffd49a" filter="url(#bloom)"/>
    <circle cx="${bx + 1}" cy="${bwy - 71}" r="1.6" fill="#fff0d0" filter="url(#bloom)"/>
    <g filter="url(#ripple)"><rect x="${bx - 9}" y="${bwy + 1}" width="20" height="14" fill="#ffc48a" opacity="0.35"/></g>
  </g>`);
  // Faint ripple lines across the whole bay.
  const lines = [];
  for (let i = 0; i < 140; i++) {
    const t = rand();
    const y = top + 4 + t * (bottom - top - 8);
    const x = between(-50, 1000), w = between(20, 120) * (0.5 + t);
    lines.push(`<rect x="${n(x)}" y="${n(y)}" width="${n(w)}" height="1" fill="#ffb3c4" opacity="${n(between(0.05, 0.18))}"/>`);
  }
  emit(`  <g>${lines.join('')}</g>
</g>`);
}

// ---------------------------------------------------------------------------------------------
// Buildings along the street, behind the car. Each has lit windows, a sky-lit left edge and a
// shop front glowing at street level.
const towers = [];
// Ground floor: lit shop windows under an awning.
function shopfront(x, w, base) {
  const glassTop = base - 30;
  // Each shop its own width and light; now and then one already closed.
  const panes = [];
  for (let sx = x + 8; sx < x + w - 12;) {
    const sw = Math.min(between(26, 60), x + w - 8 - sx);
    const tone = rand() < 0.15 ? '#5a3050' : pick(['#ffd19a', '#ffc48a', '#ffdcb0', '#ffb8a0', '#ff9fb8']);
    panes.push(`<rect x="${n(sx)}" y="${n(glassTop)}" width="${n(sw - 3)}" height="30" fill="${tone}"/>`);
    sx += sw;
  }
  return `<g opacity="0.9" filter="url(#bloom)">${panes.join('')}</g>
    <rect x="${x + 4}" y="${n(glassTop - 7)}" width="${w - 8}" height="7" fill="#2a1230"/>
    <path d="M${x + 4} ${n(glassTop)}H${x + w - 4}" stroke="${pick(['#ff589d', '#ff8a5c', '#b77bff'])}" stroke-width="1.5" opacity="0.9"/>`;
}

function building(x, w, top, shade, windowOpacity, opts = {}) {
  const base = kerb(x + w / 2) - 15;
  towers.push({ x, w, base });
  emit(`  <g>
    <rect x="${x}" y="${top}" width="${w}" height="${n(base - top)}" fill="url(#${shade})"/>
    <rect x="${x}" y="${top}" width="${Math.min(26, w / 4)}" height="${n(base - top)}" fill="url(#skyEdge)"/>`);
  if (opts.crown) emit(`    <rect x="${x - 4}" y="${top - 6}" width="${w + 8}" height="8" fill="#2c1a44"/>`);
  const lit = [], dark = [];
  const cols = Math.floor((w - 16) / opts.cell), rows = Math.floor((base - top - 60) / opts.row);
  const gx = (w - cols * opts.cell) / 2;
  for (let r = 0; r < rows; r++) {
    // Rooms: lit windows come in runs of one colour, like flats with the lights on.
    let on = rand() < opts.lit, col = '#ffcf8a', glow = 1;
    for (let c = 0; c < cols; c++) {
      const wx = x + gx + c * opts.cell, wy = top + 18 + r * opts.row;
      const ww = opts.cell - opts.gap, wh = opts.row - opts.gap - 2;
      if (rand() < 0.3) {
        on = rand() < opts.lit;
        col = pick(['#ffcf8a', '#ffcf8a', '#ffb36b', '#ffd9a6', '#ffe6c0', '#ff9f8a', '#ff8fb8', '#ffcf8a', '#ffb36b', '#c9d8ff']);
        glow = between(0.5, 1);
      }
      if (on) {
        lit.push(`<rect x="${n(wx)}" y="${n(wy)}" width="${n(ww)}" height="${n(wh)}" fill="${col}" opacity="${n(glow * between(0.75, 1))}"/>`);
      } else {
        dark.push(`<rect x="${n(wx)}" y="${n(wy)}" width="${n(ww)}" height="${n(wh)}"/>`);
      }
    }
  }
  // Structure: a rib every third column and a slab line under every floor.
  const ribs = [];
  for (let c = 0; c <= cols; c += 3) ribs.push(`M${n(x + gx + c * opts.cell - opts.gap / 2)} ${top + 10}V${n(base - 40)}`);
  for (let r = 0; r <= rows; r++) ribs.push(`M${x} ${n(top + 16 + r * opts.row)}H${x + w}`);
  emit(`    <g fill="#2e1e45" opacity="0.38">${dark.join('')}</g>
    <path d="${ribs.join('')}" stroke="#0f0819" stroke-width="1.2" opacity="0.45"/>
    <g opacity="${windowOpacity}" filter="url(#bloom)">${lit.join('')}</g>
    <rect x="${x}" y="${n(base - 60)}" width="${w}" height="60" fill="url(#shopGlow)"/>
    ${shopfront(x, w, base)}
    ${opts.haze ? `<rect x="${x - 6}" y="${top - 10}" width="${w + 12}" height="${n(base - top + 10)}" fill="#ff7f9a" opacity="${opts.haze}"/>` : ''}
  </g>`);
}

function street() {
  emit('<g id="street-buildings" filter="url(#soft)">');
  building(905, 120, 356, 'towerFar', 0.6, { cell: 9, row: 12, gap: 3, lit: 0.4, haze: 0.16 });
  building(1010, 170, 262, 'towerMid', 0.75, { cell: 10, row: 14, gap: 4, lit: 0.4, crown: true, haze: 0.08 });
  building(1168, 190, 188, 'towerMid', 0.8, { cell: 11, row: 15, gap: 4, lit: 0.35, haze: 0.04 });
  // Roof of the middle tower: plant room, mast and its warning light.
  emit(`  <path d="M1200 188V168H1260V188ZM1238 168V120H1241V168Z" fill="#2a1842"/>
  <circle cx="1239.5" cy="118" r="2.2" fill="#ff4a5e" filter="url(#bloom)"/>`);
  building(1345, 330, 70, 'towerNear', 0.9, { cell: 14, row: 18, gap: 5, lit: 0.35, crown: true });
  // LED strips under the roofs of the hotel and its neighbour.
  // (Rects, not lines: a filter on a shape with no height has no region to draw in.)
  emit(`  <rect x="1343" y="72" width="${W - 1343}" height="2.5" fill="#ff589d" filter="url(#bloom)"/>
  <rect x="1008" y="265" width="174" height="2" fill="#b77bff" filter="url(#bloom)"/>`);
  // Neon: the hotel's vertical sign, and a violet and a pink band over the shop fronts.
  const letters = {
    H: 'M0 0V16M12 0V16M0 8H12', O: 'M6 0C-2 0 -2 16 6 16C14 16 14 0 6 0Z', T: 'M0 0H12M6 0V16',
    E: 'M12 0H0V16H12M0 8H9', L: 'M0 0V16H12',
  };
  const sign = [...'HOTEL'].map((ch, i) => `<path transform="translate(1335 ${316 + i * 24})" d="${letters[ch]}"/>`).join('');
  emit(`  <g id="neon">
    <rect x="1290" y="280" width="120" height="170" fill="url(#neonHalo)"/>
    <rect x="1324" y="304" width="34" height="134" rx="4" fill="#1a0a22" stroke="#3a1c46" stroke-width="2"/>
    <g fill="none" stroke="#ff589d" stroke-width="3" stroke-linecap="round" stroke-linejoin="round" filter="url(#bloom)">${sign}</g>
    <g fill="none" stroke="#ffd6e6" stroke-width="1" stroke-linecap="round" stroke-linejoin="round">${sign}</g>
    <rect x="1010" y="${n(kerb(1095) - 61.5)}" width="170" height="3" fill="#b77bff" filter="url(#bloom)"/>
    <rect x="1168" y="${n(kerb(1263) - 63.5)}" width="190" height="3" fill="#ff589d" filter="url(#bloom)"/>
  </g>
</g>`);
}

// ---------------------------------------------------------------------------------------------
// Palms: a curved, tapering, ringed trunk and a crown of arching fronds whose leaflets hang
// from the spine; drawn as strokes so the crown stays feathery at every size.
function palm(p) {
  const { x, base, h, lean, scale } = p;
  const topX = x + lean, topY = base - h;
  const cx = x - lean * 0.35, cy = base - h * 0.5;
  const t0 = 8 * scale, t1 = 4 * scale;
  const trunk = `M${n(x - t0)} ${n(base)}Q${n(cx - t0 * 0.8)} ${n(cy)} ${n(topX - t1)} ${n(topY)}` +
    `L${n(topX + t1)} ${n(topY)}Q${n(cx + t0 * 0.8)} ${n(cy)} ${n(x + t0)} ${n(base)}Z`;
  const rings = [];
  for (let t = 0.06; t < 0.95; t += 0.035) {
    const px = (1 - t) * (1 - t) * x + 2 * (1 - t) * t * cx + t * t * topX;
    const py = (1 - t) * (1 - t) * base + 2 * (1 - t) * t * cy + t * t * topY;
    const hw = t0 + (t1 - t0) * t;
    rings.push(`M${n(px - hw)} ${n(py)}l${n(hw * 2)} ${n(-hw * 0.25)}`);
  }
  const spines = [], leaves = [];
  // Fronds fan out over the upper half of the crown; three more hang below it.
  const angles = [];
  for (let i = 0; i < 11; i++) angles.push(-Math.PI + 0.25 + (i / 10) * (Math.PI - 0.5) + between(-0.08, 0.08));
  angles.push(0.45 + between(-0.1, 0.1), Math.PI - 0.45 + between(-0.1, 0.1), 1.2 + between(-0.3, 0.3));
  for (const a of angles) {
    const hanging = a > 0;
    const flat = Math.abs(Math.cos(a));
    const len = (hanging ? 62 : 70 + 38 * flat) * scale * between(0.9, 1.1);
    const dx0 = Math.cos(a), dy0 = Math.sin(a) * 0.85;
    const mx = topX + dx0 * len * 0.62, my = topY + dy0 * len * 0.62 - (hanging ? 0 : len * 0.06);
    const ex = topX + dx0 * len, ey = topY + dy0 * len + len * (hanging ? 0.25 : 0.3 + 0.35 * flat);
    spines.push(`M${n(topX)} ${n(topY)}Q${n(mx)} ${n(my)} ${n(ex)} ${n(ey)}`);
    const steps = 20;
    for (let s = 2; s <= steps; s++) {
      const t = s / steps;
      const px = (1 - t) * (1 - t) * topX + 2 * (1 - t) * t * mx + t * t * ex;
      const py = (1 - t) * (1 - t) * topY + 2 * (1 - t) * t * my + t * t * ey;
      const dx = 2 * (1 - t) * (mx - topX) + 2 * t * (ex - mx);
      const dy = 2 * (1 - t) * (my - topY) + 2 * t * (ey - my);
      const l = Math.hypot(dx, dy) || 1;
      const leaf = (0.3 + Math.sin(Math.min(1, t * 1.3) * Math.PI) * 0.7) * 30 * scale * between(0.8, 1.15);
      for (const sgn of [1, -1]) {
        // Leaflets run forward along the spine, spread to both sides and sag.
        const lx = (dx / l) * 0.5 + sgn * (-dy / l) * 0.45;
        const ly = (dy / l) * 0.5 + sgn * (dx / l) * 0.45 + 0.9;
        const ll = Math.hypot(lx, ly);
        leaves.push(`M${n(px)} ${n(py)}l${n((lx / ll) * leaf)} ${n((ly / ll) * leaf)}`);
      }
    }
  }
  return { trunk, rings: rings.join(''), spines: spines.join(''), leaves: leaves.join(''), topX, topY };
}

function palms(list, id, fill, rim) {
  emit(`<g id="${id}">`);
  for (const p of list) {
    const s = palm(p);
    emit(`  <g>
    <path d="${s.trunk}" fill="${fill}"/>
    <path d="${s.rings}" stroke="${rim}" stroke-width="${n(0.9 * p.scale)}" opacity="0.35"/>
    <g stroke="${fill}" fill="none" stroke-linecap="round">
      <path d="${s.spines}" stroke-width="${n(2.6 * p.scale)}"/>
      <path d="${s.leaves}" stroke-width="${n(2.4 * p.scale)}"/>
    </g>
    <path d="${s.spines}" stroke="${rim}" stroke-width="${n(0.7 * p.scale)}" fill="none" opacity="0.22"/>
    <ellipse cx="${n(s.topX)}" cy="${n(s.topY + 3 * p.scale)}" rx="${n(8 * p.scale)}" ry="${n(6 * p.scale)}" fill="${fill}"/>
  </g>`);
  }
  emit('</g>');
}

// ---------------------------------------------------------------------------------------------
// The promenade: a low sea wall, a railing and street lamps, all receding to the left.
const lamps = [];
function promenade() {
  // Sea wall along the bay, then the pavement in front of the shops.
  let wall = `M0 ${n(kerb(0) - 12)}`;
  for (let x = 0; x <= 920; x += 40) wall += `L${x} ${n(kerb(x) - 12)}`;
  wall += `L920 ${n(kerb(920))}L0 ${n(kerb(0))}Z`;
  let pave = `M880 ${n(kerb(880) - 16)}`;
  for (let x = 920; x <= W; x += 40) pave += `L${x} ${n(kerb(x) - 16)}`;
  pave += `L${W} ${n(kerb(W))}L880 ${n(kerb(880))}Z`;
  emit(`<g id="promenade">
  <path d="${pave}" fill="url(#pavement)"/>
  <path d="${wall}" fill="#1d1230"/>
  <path d="M0 ${n(kerb(0) - 12)}L920 ${n(kerb(920) - 12)}" stroke="#ff8f8a" stroke-width="1.2" opacity="0.45"/>`);
  // Railing: posts and two rails.
  const posts = [];
  for (let x = 6; x < 900; x += 22 + x * 0.02) {
    const y = kerb(x) - 12, h = 14 + x * 0.01;
    posts.push(`M${n(x)} ${n(y)}V${n(y - h)}`);
  }
  emit(`  <path d="${posts.join('')}" stroke="#2c1a40" stroke-width="1.6"/>
  <path d="M0 ${n(kerb(0) - 26)}L900 ${n(kerb(900) - 35)}M0 ${n(kerb(0) - 19)}L900 ${n(kerb(900) - 23)}" stroke="#3a2452" stroke-width="1.3"/>`);
  for (const x of [80, 250, 450, 690]) {
    const base = kerb(x) - 12, h = 70 + x * 0.09;
    lamps.push({ x, y: base - h, base });
    emit(`  <path d="M${x} ${n(base)}V${n(base - h)}q0 -6 8 -6h6" stroke="#25173a" stroke-width="${n(2 + x * 0.002)}" fill="none"/>
  <circle cx="${x + 14}" cy="${n(base - h - 4)}" r="${n(28 + x * 0.03)}" fill="url(#lampHalo)"/>
  <circle cx="${x + 14}" cy="${n(base - h - 4)}" r="2.4" fill="#fff1d6"/>`);
  }
  // Tall lamps on the shop side, nearer and brighter.
  for (const x of [1010, 1450]) {
    const base = kerb(x) - 10, h = 250;
    lamps.push({ x, y: base - h, base });
    emit(`  <path d="M${x} ${n(base)}V${n(base - h)}q0 -10 14 -10h16" stroke="#1c1030" stroke-width="4" fill="none"/>
  <circle cx="${x + 30}" cy="${n(base - h - 6)}" r="70" fill="url(#lampHalo)"/>
  <path d="M${x + 20} ${n(base - h - 8)}h20v5h-20z" fill="#fff1d6" filter="url(#bloom)"/>`);
  }
  emit('</g>');
}

// ---------------------------------------------------------------------------------------------
// The road: wet asphalt carrying smeared reflections of everything above it.
function road() {
  let top = `M0 ${n(kerb(0))}`;
  for (let x = 0; x <= W; x += 40) top += `L${x} ${n(kerb(x))}`;
  const slope = (kerb(W) - kerb(0)) / W;
  emit(`<g id="road">
  <path d="${top}L${W} ${H}L0 ${H}Z" fill="url(#road)"/>
  <!-- Everything above the kerb, mirrored in the wet asphalt. The mirror follows the kerb's
       slope but keeps verticals vertical, as reflections in a flat road do. -->
  <g mask="url(#roadFade)" opacity="0.75">
   <g mask="url(#puddles)">
    <g filter="url(#wet)">
      <use href="#upper-world" transform="matrix(1 ${n(2 * slope * 1000) / 1000} 0 -1 0 ${n(2 * kerb(0))})"/>`);
  // Light sources smear into long streaks, well past their mirror image.
  for (const l of lamps) {
    emit(`      <rect x="${l.x + 8}" y="${n(l.base + 10)}" width="12" height="${n(170 + l.x * 0.1)}" fill="#ffc58a" opacity="0.6"/>`);
  }
  for (const t of towers) {
    emit(`      <rect x="${t.x + 8}" y="${n(t.base + 12)}" width="${t.w - 16}" height="110" fill="#ffb06b" opacity="0.35"/>`);
  }
  emit(`      <rect x="1330" y="${n(kerb(1340) + 70)}" width="30" height="160" fill="#ff589d" opacity="0.6"/>
    </g>
   </g>
  </g>
  <path d="${top}" stroke="#ffb38a" stroke-width="1.5" fill="none" opacity="0.4"/>`);
  // Glossy ripples where the water lies thickest.
  const glints = [];
  for (let i = 0; i < 70; i++) {
    const y = between(kerb(800) + 40, H - 10), x = between(0, W);
    const w = between(30, 140);
    glints.push(`<ellipse cx="${n(x)}" cy="${n(y)}" rx="${n(w)}" ry="${n(between(1, 2.5))}" fill="#ffa3b8" opacity="${n(between(0.03, 0.09))}"/>`);
  }
  // The painted edge line, a lane's width out from the kerb.
  let line = '';
  for (let x = 0; x <= W; x += 40) line += `${x ? 'L' : 'M'}${x} ${n(kerb(x) + 30 + x * 0.02)}`;
  emit(`  <g filter="url(#blur2)">${glints.join('')}</g>
  <path d="${line}" stroke="#e8d2e0" stroke-width="2.2" fill="none" opacity="0.16"/>
</g>`);
}

// ---------------------------------------------------------------------------------------------
// The car: a low mid-engined coupe in profile, nose to the left, lights on. Its upper
// surfaces mirror the sunset down to the shoulder crease; below the crease it mirrors the dark
// street, with smears of neon.
const CAR_SHIFT = -44, CAR_LIFT = -12;   // keeps the tail inside a 16:10 crop
const wheels = [{ x: 1010 }, { x: 1500 }];
const TYRE = 68, WHEEL_Y = GROUND - TYRE;
// The silhouette's upper edge, tail to nose; the body closes it along the sills and arches.
const topLine = 'M1664 712L1640 708C1590 700 1540 688 1480 676C1440 668 1400 660 1350 658' +
  'C1320 657 1296 662 1278 670C1240 690 1196 718 1150 736C1100 740 1060 736 1010 736' +
  'C955 738 900 766 860 790C842 798 832 812 830 826';
const bodyPath = 'M842 864L948 864A76 76 0 1 1 1072 864L1438 864A76 76 0 1 1 1562 864L1630 864' +
  'C1648 858 1658 842 1660 820L1662 760L1658 726L' + topLine.slice(1) + 'C828 842 832 858 842 864Z';
const crease = 'M838 814C960 794 1100 778 1240 770C1380 762 1520 750 1664 738';
const glassPath = 'M1170 744C1206 722 1248 694 1284 680C1322 668 1372 665 1412 670' +
  'C1444 674 1474 688 1498 702C1400 714 1280 730 1170 744Z';

function carDefs() {
  emit(`<defs>
  <clipPath id="carClip"><path d="${bodyPath}"/></clipPath>
  <clipPath id="glassClip"><path d="${glassPath}"/></clipPath>
  <linearGradient id="carBody" x1="0" y1="650" x2="0" y2="${GROUND}" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#2a1233"/>
    <stop offset="0.35" stop-color="#170a20"/>
    <stop offset="0.75" stop-color="#0b0611"/>
    <stop offset="1" stop-color="#1e0d27"/>
  </linearGradient>
  <linearGradient id="carSky" x1="0" y1="655" x2="0" y2="815" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#ffcfae"/>
    <stop offset="0.12" stop-color="#ff8f86"/>
    <stop offset="0.32" stop-color="#d8427f"/>
    <stop offset="0.58" stop-color="#5a1d63"/>
    <stop offset="0.82" stop-color="#2a0f35"/>
    <stop offset="1" stop-color="#1a0a24"/>
  </linearGradient>
  <linearGradient id="carShade" x1="820" y1="0" x2="1664" y2="0" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#0b0611" stop-opacity="0"/>
    <stop offset="0.45" stop-color="#0b0611" stop-opacity="0.25"/>
    <stop offset="1" stop-color="#0b0611" stop-opacity="0.65"/>
  </linearGradient>
  <linearGradient id="carGlass" x1="0" y1="664" x2="0" y2="744" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#ffa9a8"/>
    <stop offset="0.3" stop-color="#c34788"/>
    <stop offset="0.65" stop-color="#3a1648"/>
    <stop offset="1" stop-color="#12081c"/>
  </linearGradient>
  <linearGradient id="glassStreak" x1="0" y1="0" x2="1" y2="0">
    <stop offset="0" stop-color="#fff" stop-opacity="0"/>
    <stop offset="0.5" stop-color="#ffe2ec" stop-opacity="0.5"/>
    <stop offset="1" stop-color="#fff" stop-opacity="0"/>
  </linearGradient>
  <radialGradient id="rimMetal" cx="0.42" cy="0.38" r="0.62">
    <stop offset="0" stop-color="#e9e0f2"/>
    <stop offset="0.5" stop-color="#8b7ea0"/>
    <stop offset="1" stop-color="#2e2540"/>
  </radialGradient>
  <radialGradient id="disc" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0.3" stop-color="#1a1424"/>
    <stop offset="0.9" stop-color="#4a4058"/>
    <stop offset="1" stop-color="#1a1424"/>
  </radialGradient>
  <linearGradient id="beam" x1="840" y1="0" x2="330" y2="0" gradientUnits="userSpaceOnUse">
    <stop offset="0" stop-color="#eaf1ff" stop-opacity="0.32"/>
    <stop offset="0.5" stop-color="#c9d6ff" stop-opacity="0.08"/>
    <stop offset="1" stop-color="#c9d6ff" stop-opacity="0"/>
  </linearGradient>
</defs>`);
}

function wheel(w) {
  const cy = WHEEL_Y;
  const spokes = [];
  for (let i = 0; i < 5; i++) {
    const a = (i / 5) * Math.PI * 2 - Math.PI / 2 + 0.2;
    for (const d of [-0.13, 0.13]) {
      spokes.push(`M${n(w.x + Math.cos(a) * 12)} ${n(cy + Math.sin(a) * 12)}L${n(w.x + Math.cos(a + d) * 47)} ${n(cy + Math.sin(a + d) * 47)}`);
    }
  }
  return `  <g>
    <circle cx="${w.x}" cy="${cy}" r="${TYRE}" fill="#0a0710"/>
    <circle cx="${w.x}" cy="${cy}" r="${TYRE - 6}" fill="none" stroke="#2c2238" stroke-width="3"/>
    <path d="M${w.x - 58} ${cy - 22}A62 62 0 0 1 ${w.x + 10} ${cy - 62}" stroke="#ff9f8a" stroke-width="2" fill="none" opacity="0.35"/>
    <circle cx="${w.x}" cy="${cy}" r="51" fill="url(#rimMetal)"/>
    <circle cx="${w.x}" cy="${cy}" r="46" fill="#100b18"/>
    <circle cx="${w.x}" cy="${cy}" r="37" fill="url(#disc)"/>
    <path d="M${w.x + 14} ${cy - 35}A38 38 0 0 1 ${w.x + 36} ${cy - 12}" stroke="#ff589d" stroke-width="11" fill="none" stroke-linecap="round"/>
    <path d="${spokes.join('')}" stroke="#a99cbd" stroke-width="6" stroke-linecap="round"/>
    <path d="${spokes.join('')}" stroke="#f4ecff" stroke-width="1.4" opacity="0.55"/>
    <circle cx="${w.x}" cy="${cy}" r="13" fill="#9a8dad"/>
    <circle cx="${w.x}" cy="${cy}" r="6" fill="#221a2e"/>
    <path d="M${w.x - 44} ${cy - 22}A49 49 0 0 1 ${w.x + 14} ${cy - 47}" stroke="#ffd0b0" stroke-width="2.2" fill="none" opacity="0.75"/>
  </g>`;
}

function car() {
  carDefs();
  emit(`<g id="car" transform="translate(${CAR_SHIFT} ${CAR_LIFT})">
  <!-- Headlight beam spilling over the wet road ahead. -->
  <path d="M838 826L330 846L330 934L838 874Z" fill="url(#beam)" filter="url(#blur10)"/>
  <!-- Contact shadow. -->
  <ellipse cx="1250" cy="${GROUND}" rx="440" ry="16" fill="#040208" opacity="0.9" filter="url(#blur10)"/>
  <ellipse cx="1010" cy="${GROUND}" rx="70" ry="6" fill="#020104" filter="url(#blur2)"/>
  <ellipse cx="1500" cy="${GROUND}" rx="70" ry="6" fill="#020104" filter="url(#blur2)"/>
  <!-- Wheel wells. -->
  <circle cx="1010" cy="${WHEEL_Y}" r="74" fill="#060409"/>
  <circle cx="1500" cy="${WHEEL_Y}" r="74" fill="#060409"/>
${wheels.map(wheel).join('\n')}
  <!-- Paint: dark flank, sunset on everything above the crease, shade towards the tail. -->
  <path d="${bodyPath}" fill="url(#carBody)"/>
  <g clip-path="url(#carClip)">
    <path d="M800 600H1680V738L1664 738C1520 750 1380 762 1240 770C1100 778 960 794 838 814L800 814Z" fill="url(#carSky)"/>
    <path d="${crease}" transform="translate(0 5)" stroke="#ff6aa0" stroke-width="7" fill="none" opacity="0.55" filter="url(#blur4)"/>
    <path d="${crease}" transform="translate(0 3)" stroke="#ff8fb0" stroke-width="1.5" fill="none" opacity="0.6"/>
    <!-- Street lights smeared along the flank. -->
    <ellipse cx="1290" cy="806" rx="110" ry="9" fill="#ff589d" opacity="0.3" filter="url(#blur4)"/>
    <ellipse cx="1080" cy="820" rx="70" ry="7" fill="#ffb06b" opacity="0.28" filter="url(#blur4)"/>
    <ellipse cx="1580" cy="790" rx="50" ry="8" fill="#b77bff" opacity="0.3" filter="url(#blur4)"/>
    <path d="M1072 852H1438" stroke="#ff8fb0" stroke-width="1.2" opacity="0.5"/>
    <rect x="800" y="600" width="880" height="300" fill="url(#carShade)"/>
  </g>
  <!-- Shoulder crease, arch lips and the rim light along the roof. -->
  <g clip-path="url(#carClip)" fill="none">
    <path d="${crease}" stroke="#ffc7a0" stroke-width="1.6" opacity="0.9"/>
    <path d="M1410 746C1460 734 1530 728 1610 726" stroke="#ffd6b8" stroke-width="2" opacity="0.55"/>
  </g>
  <path d="M944 790A76 76 0 0 1 1076 790" stroke="#ffb59a" stroke-width="1.4" fill="none" opacity="0.6"/>
  <path d="M1434 790A76 76 0 0 1 1566 790" stroke="#ffb59a" stroke-width="1.4" fill="none" opacity="0.5"/>
  <path d="${topLine}" stroke="#ff6aa0" stroke-width="8" fill="none" opacity="0.6" filter="url(#blur4)"/>
  <path d="${topLine}" stroke="#ffe6cc" stroke-width="2" fill="none"/>
  <!-- Side skirt, door and the big intake ahead of the rear wheel. -->
  <path d="M1072 856L1438 856L1438 864L1072 864Z" fill="#060409"/>
  <path d="M1186 742C1196 780 1200 816 1196 852" stroke="#060409" stroke-width="1.6" fill="none"/>
  <path d="M1330 786C1380 774 1420 770 1446 772C1440 800 1436 826 1432 846C1400 838 1366 818 1330 786Z" fill="#07040b"/>
  <path d="M1330 786C1380 774 1420 770 1446 772" stroke="#ffb29a" stroke-width="1.6" fill="none" opacity="0.8"/>
  <!-- Door handle, flush in the flank. -->
  <path d="M1268 760H1306" stroke="#060409" stroke-width="3" stroke-linecap="round"/>
  <path d="M1268 757.5H1306" stroke="#ff9fb0" stroke-width="0.8" opacity="0.6"/>
  <!-- Rear diffuser and the exhaust's hot glow. -->
  <path d="M1566 852H1640L1634 866H1568Z" fill="#060409"/>
  <path d="M1584 852V866M1600 852V866M1616 852V866" stroke="#2a1e36" stroke-width="2"/>
  <ellipse cx="1628" cy="848" rx="9" ry="4" fill="#ff9a5c" filter="url(#bloom)" opacity="0.8"/>
  <!-- Glass, its pillar and a streak of sky. -->
  <path d="${glassPath}" fill="url(#carGlass)"/>
  <path d="M1416 662L1442 712" stroke="#0d0615" stroke-width="9" clip-path="url(#glassClip)"/>
  <path d="M1236 716L1296 676L1326 672L1268 712Z" fill="url(#glassStreak)"/>
  <path d="M1180 732C1184 722 1198 718 1212 720L1214 734C1202 736 1190 736 1180 732Z" fill="#1c0d26"/>
  <path d="M1182 728C1188 722 1200 720 1212 721" stroke="#ffc09e" stroke-width="1.2" fill="none"/>
  <!-- Tail: wing lip and the red light bar. -->
  <path d="M1598 705L1668 700L1670 709L1602 712Z" fill="#110815"/>
  <path d="M1598 705L1668 700" stroke="#ffc2a2" stroke-width="1.2"/>
  <path d="M1650 726L1662 728L1661 754L1651 752Z" fill="#ff3a6e" filter="url(#bloom)"/>
  <ellipse cx="1664" cy="740" rx="36" ry="20" fill="#ff2f6e" opacity="0.4" filter="url(#blur10)"/>
  <!-- Nose: intake, splitter and the headlight blade. -->
  <path d="M840 840C880 846 930 848 950 846L948 856L842 858Z" fill="#060409"/>
  <path d="M832 864L950 864L948 870L838 870Z" fill="#060409"/>
  <path d="M834 810C858 802 890 795 924 790L922 797C890 802 860 808 836 815Z" fill="#f2f6ff" filter="url(#bloom)"/>
  <ellipse cx="846" cy="808" rx="44" ry="14" fill="#dce6ff" opacity="0.5" filter="url(#blur10)"/>
</g>`);
}

// The car's reflection in the wet road: mirrored about the ground line, smeared and fading.
function carReflection() {
  const g = GROUND + CAR_LIFT;
  emit(`<mask id="carFade" maskUnits="userSpaceOnUse" x="0" y="${g}" width="${W}" height="${H - g}">
  <rect x="0" y="${g}" width="${W}" height="${H - g}" fill="url(#fadeDown)"/>
</mask>
<g id="car-reflection" mask="url(#carFade)" opacity="0.5">
  <g filter="url(#wet)">
    <use href="#car" transform="translate(0 ${2 * g}) scale(1 -1)"/>
  </g>
</g>
<!-- The lamps themselves smear much further down the wet road. -->
<g filter="url(#wet)" mask="url(#carFade)">
  <rect x="${1651 + CAR_SHIFT}" y="${g}" width="10" height="${H - g}" fill="#ff2f6e" opacity="0.6"/>
  <rect x="${846 + CAR_SHIFT}" y="${g}" width="40" height="${H - g}" fill="#dfe8ff" opacity="0.22"/>
</g>`);
}

// ---------------------------------------------------------------------------------------------
// Light in the air: the warm haze the shop fronts throw over the street.
function streetHaze() {
  emit(`<ellipse cx="1260" cy="${n(kerb(1260) - 20)}" rx="520" ry="70" fill="#ff9a7a" opacity="0.22" filter="url(#blur24)"/>`);
}

// Lens: darker corners. There is no film grain: the clouds, ripples and road smears already
// break up every long gradient, and a grain fine enough to dither costs half again the PNG.
function finish() {
  emit(`<rect width="${W}" height="${H}" fill="url(#vignette)"/>`);
}

function scene() {
  emit(`<?xml version="1.0" encoding="UTF-8"?>
<!-- VexmoorRP key art: a waterfront street at dusk. Written by scene.js; edit that script. -->
<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}">`);
  defs();
  emit(`<rect width="${W}" height="${H}" fill="#0b0917"/>`);
  emit('<g id="upper-world">');
  sky();
  farShore();
  bay();
  street();
  palms([
    { x: 878, base: kerb(878) - 6, h: 300, lean: -24, scale: 0.85 },
    { x: 1188, base: kerb(1188) - 4, h: 430, lean: 40, scale: 1.1 },
    { x: 1572, base: kerb(1572) - 4, h: 540, lean: -50, scale: 1.35 },
  ], 'palms-street', '#150a20', '#ff9a7a');
  streetHaze();
  palms([
    { x: 580, base: kerb(580) - 12, h: 175, lean: 16, scale: 0.5 },
    { x: 360, base: kerb(360) - 12, h: 145, lean: -12, scale: 0.42 },
    { x: 170, base: kerb(170) - 12, h: 122, lean: 9, scale: 0.36 },
  ], 'palms-promenade', '#2a143a', '#ff9a7a');
  promenade();
  emit('</g>');
  road();
  carReflection();
  car();
  finish();
  emit('</svg>\n');
}

scene();
fs.writeFileSync(process.argv[2] || 'scene.svg', out.join('\n'));
