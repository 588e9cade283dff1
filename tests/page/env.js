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

// What CMake recorded about the page in a build tree (BUILD/page.env, one KEY=value a line):
// the version, and the built page's path.
function builtPage(buildDir) {
  const text = fs.readFileSync(path.join(buildDir, 'page.env'), 'utf8');
  const env = Object.fromEntries(text.split('\n').filter(Boolean).map((line) => line.split('=')));
  return { version: env.PAGE_VERSION, path: path.join(buildDir, 'dist', env.PAGE_NAME) };
}

// The page under test as CTest passes it, else the one in build/; read only where it is asked
// for, so the benchmarks, which bring a build tree of their own, need no build/.
function pageUnderTest() {
  const { PAGE_HTML, PAGE_VERSION } = process.env;
  return PAGE_HTML && PAGE_VERSION ? { path: PAGE_HTML, version: PAGE_VERSION } : builtPage(path.resolve(__dirname, '../../build'));
}

// Flags for every Chromium we start: no GPU, and nothing that reaches for the network, which this
// machine does not have (each attempt would be refused, many at a time).
const offlineArgs = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

module.exports = {
  builtPage, chromiumPath, offlineArgs,
  get pagePath() { return pageUnderTest().path; },
  get pageUrl() { return pathToFileURL(pageUnderTest().path).href; },
  get pageVersion() { return pageUnderTest().version; },
};
