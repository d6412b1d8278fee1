// The web view in a real browser: Debian's chromium, headless, driven by
// puppeteer-core. Each step checks what the page shows; a console error or a
// page error fails the test. Screenshots of the main pages and the printed
// order go to $Q6_SHOT_DIR.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';
import { createInterface } from 'node:readline';
import puppeteer from 'puppeteer-core';

const bin = process.env.Q6_TEST_BIN_DIR;
const q6aft = join(bin, 'tools/q6aft/q6aft');
const shots = process.env.Q6_SHOT_DIR || join(bin, 'web-screenshots');
const dir = mkdtempSync(join(tmpdir(), 'q6browser-'));
const home = join(dir, 'ws');
let server, base, browser, page;
const problems = [];

function q6(...args) {
  return execFileSync(q6aft, ['--home', home, ...args], { encoding: 'utf8', env: { ...process.env, Q6AFT_HOME: '' } });
}

function chromium() {
  if (process.env.Q6_CHROMIUM) return process.env.Q6_CHROMIUM;
  for (const d of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) if (existsSync(join(d, name))) return join(d, name);
  }
  throw new Error('no chromium on PATH (install Debian\'s chromium, or name it in Q6_CHROMIUM)');
}

before(async () => {
  mkdirSync(shots, { recursive: true });
  q6('init', home, '--demo', '--booking-mode', '2');
  q6('capture', '--all', '02');
  q6('capture', '--all', '01');
  execFileSync(q6aft, ['--home', home, 'serve', 'adduser', 'clerk1', '--role', 'clerk'], { input: 'a long password\n' });
  q6('delivery-dates', 'add', '24000312', '2024', '0701', '27');
  server = spawn(q6aft, ['--home', home, 'serve', '--listen', '127.0.0.1:0', '--access-log', join(dir, 'access.log')],
                 { stdio: ['ignore', 'pipe', 'inherit'] });
  const first = await new Promise((resolve, reject) => {
    createInterface({ input: server.stdout }).once('line', resolve);
    server.once('exit', (code) => reject(new Error('q6aft serve ended with ' + code)));
  });
  base = first.match(/(http:\/\/127\.0\.0\.1:\d+)\//)[1];
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${join(dir, 'profile')}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
  browser = await puppeteer.launch({ executablePath: chromium(), args, headless: true });
  page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('requestfailed', (r) => problems.push('request failed: ' + r.url()));
});

after(async () => {
  await browser?.close();
  server?.kill();
  rmSync(dir, { recursive: true, force: true });
});

async function shot(name) { await page.screenshot({ path: join(shots, name + '.png'), fullPage: true }); }
const texts = (sel) => page.$$eval(sel, (els) => els.map((e) => e.textContent.trim()));
function clean() { assert.deepEqual(problems.splice(0), [], 'the page reported errors'); }

test('log in and see the orders', async () => {
  await page.goto(base + '/list/02');
  assert.match(page.url(), /\/login/);
  await page.type('input[name=user]', 'clerk1');
  await page.type('input[name=password]', 'a long password');
  await Promise.all([page.waitForNavigation(), page.click('form.login button')]);
  assert.match(page.url(), /\/list\/02$/);
  assert.ok((await texts('table.entries tbody tr')).length >= 5);
  clean();
});

test('sort by name in German order, then search', async () => {
  await page.select('select[name=by]', 'name');
  await Promise.all([page.waitForNavigation(), page.click('form.search button')]);
  const names = await page.$$eval('table.entries tbody tr', (rows) => rows.map((r) => r.cells[2].textContent));
  assert.deepEqual(names.slice(0, 3), ['Arnold, Beate', 'Ärztehaus am Markt GbR', 'Müller Holzbau GmbH']);
  await shot('orders');
  await page.type('input[name=q]', 'mül');
  await Promise.all([page.waitForNavigation(), page.click('form.search button')]);
  assert.deepEqual(await page.$$eval('table.entries tbody tr', (rows) => rows.map((r) => r.cells[0].textContent)),
                   ['24000311']);
  clean();
});

test('a document with its shaped elements, printed on A4', async () => {
  await Promise.all([page.waitForNavigation(), page.click('table.entries tbody tr a')]);
  assert.match(await page.$eval('h1', (h) => h.textContent), /24000311/);
  assert.equal((await page.$$('figure.shape svg')).length, 2);
  assert.match((await texts('figure.shape figcaption'))[0], /Rundbogenfenster 1000 x 1200: area \d+/);
  await shot('document');
  const pdf = await page.pdf({ format: 'A4', printBackground: false });
  writeFileSync(join(shots, 'document.pdf'), pdf);
  assert.equal(Buffer.from(pdf.subarray(0, 5)).toString(), '%PDF-');
  assert.ok(pdf.length > 5000);
  await page.emulateMediaType('print');
  assert.equal(await page.$eval('header.bar', (h) => getComputedStyle(h).display), 'none');
  await page.emulateMediaType('screen');
  clean();
});

test('the booking run books the waiting delivery date', async () => {
  await page.goto(base + '/delivery');
  assert.deepEqual(await page.$$eval('table.entries tbody tr', (rows) => rows.map((r) => r.cells[0].textContent)),
                   ['24000312']);
  await shot('delivery');
  await Promise.all([page.waitForNavigation(), page.click('form[action="/action/book"] button')]);
  await page.waitForSelector('.job p.done, .job p.error', { timeout: 30000 });
  assert.ok(await page.$('.job p.done'), await page.$eval('.job', (j) => j.textContent));
  assert.match(await page.$eval('pre.result', (p) => p.textContent), /"booked": 1/);
  await shot('booking-run');
  await page.goto(base + '/delivery');
  assert.equal((await page.$$('table.entries tbody tr')).length, 0);
  clean();
});

test('adopt a quotation into an order', async () => {
  await page.goto(base + '/doc/A2400017');
  await page.type('form[action="/action/adopt"] input[name=target]', '24000388');
  await Promise.all([page.waitForNavigation(), page.click('form[action="/action/adopt"] button')]);
  await page.waitForSelector('.job p.done, .job p.error', { timeout: 30000 });
  assert.ok(await page.$('.job p.done'), await page.$eval('.job', (j) => j.textContent));
  await page.goto(base + '/list/02?q=24000388');
  assert.deepEqual(await page.$$eval('table.entries tbody tr', (rows) => rows.map((r) => r.cells[0].textContent)),
                   ['24000388']);
  clean();
});
