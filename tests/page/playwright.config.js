// Page tier: Playwright drives Debian's Chromium (never a downloaded browser) on the built
// document from its file URL, with the machine offline.
const { defineConfig } = require('@playwright/test');
const { chromiumPath, offlineArgs } = require('./env');

module.exports = defineConfig({
  testDir: __dirname,
  testMatch: '*.test.js',
  outputDir: require('path').join(process.env.PAGE_TEST_OUT || require('os').tmpdir(), 'vexmoor-page-results'),
  timeout: 60_000,
  fullyParallel: true,
  workers: Number(process.env.PAGE_TEST_WORKERS) || 4,
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    viewport: { width: 1280, height: 800 },
    launchOptions: {
      executablePath: chromiumPath(),
      // Headless Chromium hides scrollbars; desktop Windows draws them, taking their width
      // from the page and the dialog, so every layout the tier measures has them.
      ignoreDefaultArgs: ['--hide-scrollbars'],
      args: [...offlineArgs, '--autoplay-policy=no-user-gesture-required'],
    },
  },
});
