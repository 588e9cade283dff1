// Where the page tier finds its browser and the built document.
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');

// The chromium on PATH (or CHROMIUM), resolved to the real binary behind Debian's wrapper script.
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) {
      const real = '/usr/lib/chromium/chromium';
      const text = fs.readFileSync(candidate, { encoding: 'latin1' }).slice(0, 4096);
      // Debian's launcher script (LIBDIR=/usr/lib/$APPNAME) execs the real binary after parsing
      // flags of its own; Playwright talks to the binary directly.
      return text.startsWith('#!') && text.includes('LIBDIR=/usr/lib/') && fs.existsSync(real) ? real : candidate;
    }
  }
  throw new Error('chromium not found on PATH (apt-get install chromium)');
}

const pagePath = process.env.PAGE_HTML
  || path.resolve(__dirname, '../../build/dist/Launcher-OBT-1.6.2.html');
const pageUrl = pathToFileURL(pagePath).href;

// Flags for every Chromium we start: no GPU, and nothing that reaches for the network, which this
// machine does not have (each attempt would be refused, many at a time).
const offlineArgs = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

module.exports = { chromiumPath, offlineArgs, pagePath, pageUrl };
