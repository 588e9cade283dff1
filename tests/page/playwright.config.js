// Page tier: Playwright drives Debian's Chromium (never a downloaded browser) on the built
// document from its file URL, with the machine offline.
const { defineConfig } = require('@playwright/test');
const { chromiumPath, offlineArgs } = require('./env');

module.exports = defineConfig({
  testDir: __dirname,
  testMatch: '*.test.js',
  outputDir: require('path').join(process.env.PAGE_TEST_OUT || require('os').tmpdir(), 'vexmoor-page-results'),
  // Every wait in these tests is for a state of the page; the ceilings only end a test that would
  // never get there, far above what the slowest takes on a machine loaded to many times its
  // cores (a test of 20 s on a quiet machine took 12 minutes at a load average of 390 on 15, and
  // one wait for the track to load ran past two minutes with three suites at once and the memory
  // exhausted).
  timeout: 1_800_000,
  expect: { timeout: 900_000 },
  fullyParallel: true,
  workers: Number(process.env.PAGE_TEST_WORKERS) || 4,
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    viewport: { width: 1280, height: 800 },
    launchOptions: {
      executablePath: chromiumPath(),
    timeout: 600_000,
      // Headless Chromium hides scrollbars; desktop Windows draws them, taking their width
      // from the page and the dialog, so every layout the tier measures has them.
      ignoreDefaultArgs: ['--hide-scrollbars'],
      args: [...offlineArgs, '--autoplay-policy=no-user-gesture-required'],
    },
  },
});
