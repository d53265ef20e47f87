// The browser road end to end: the real vornweb in a scratch directory, the
// system's Chromium driven by puppeteer-core. An evaluator fills the whole
// form by keyboard, reloads and finds the values, works in two tabs,
// finishes through the list of zeros; the chair's page then shows it, and
// axe-core checks both pages. Screenshots go to VORN_SHOTS.
//
// Run by ctest (e2e/CMakeLists.txt) with VORN_WEB, VORN_CALC, VORN_WGT (the
// programs), VORN_EXAMPLE (examples/cars) and VORN_SHOTS set. Exits 77, a
// skip, when the npm packages are not installed (make browser-packages) or
// the build has no vornweb.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
if (!fs.existsSync(path.join(here, 'node_modules', 'puppeteer-core')) ||
    !fs.existsSync(path.join(here, 'node_modules', 'axe-core'))) {
  console.log('skipped: the npm packages are not installed (make browser-packages)');
  process.exit(77);
}
if (!process.env.VORN_WEB || !fs.existsSync(process.env.VORN_WEB)) {
  console.log('skipped: there is no vornweb at ' + process.env.VORN_WEB);
  process.exit(77);
}
const { default: puppeteer } = await import('puppeteer-core');
const axeSource = fs.readFileSync(path.join(here, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');

const vornweb = process.env.VORN_WEB;
const vorncalc = process.env.VORN_CALC;
const vornwgt = process.env.VORN_WGT;
const example = process.env.VORN_EXAMPLE;
const shots = process.env.VORN_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-shots-'));
const chromium = process.env.VORN_CHROMIUM || ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find(fs.existsSync);
const Wait = 30000;   // ms for any one wait; the machine may be busy
// A tab behind another gets no animation frames, so conditions on a page
// are polled by the clock, not at each frame.
const Polled = { timeout: Wait, polling: 100 };

let directory;
let server;
let serverLog = '';
let base;
let evaluatorLink;
let chairLink;
let browser;
let evaluator;   // the evaluator's browser context
let page;        // the evaluator's first tab
const foreign = [];     // requests to anywhere but the server
const refusedByPolicy = [];
const pageErrors = [];

function run(program, args) {
  return execFileSync(program, args, { cwd: directory, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

function tokenPath(line) {
  const match = /\/join\/[0-9A-Za-z_-]+/.exec(line);
  assert.ok(match, 'no link in: ' + line);
  return match[0];
}

// A port of the loopback that is free now.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const port = probe.address().port;
      probe.close(() => resolve(port));
    });
  });
}

async function startServer() {
  const port = await freePort();
  return new Promise((resolve, reject) => {
    server = spawn(vornweb, ['serve', '--listen', '127.0.0.1:' + port], { cwd: directory, stdio: ['ignore', 'ignore', 'pipe'] });
    const timer = setTimeout(() => reject(new Error('vornweb did not start: ' + serverLog)), Wait);
    server.stderr.setEncoding('utf8');
    server.stderr.on('data', (text) => {
      serverLog += text;
      const match = /serving .* on (http:\/\/127\.0\.0\.1:\d+)/.exec(serverLog);
      if (match && !base) {
        base = match[1];
        clearTimeout(timer);
        resolve();
      }
    });
    server.on('exit', (code) => reject(new Error('vornweb ended with ' + code + ': ' + serverLog)));
  });
}

// Every page of the run is watched: no request may leave the server, no
// script or style may be refused by the page's policy, no script may fail.
async function watched(context) {
  const tab = await context.newPage();
  tab.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(base + '/') && !url.startsWith('data:') && url !== 'about:blank') foreign.push(url);
  });
  tab.on('console', (message) => {
    if (/Content Security Policy|Refused to/.test(message.text())) refusedByPolicy.push(message.text());
  });
  tab.on('pageerror', (error) => pageErrors.push(String(error)));
  await tab.setViewport({ width: 1100, height: 900 });
  return tab;
}

async function stateOf(tab) {
  return tab.$eval('#state', (state) => ({ kind: state.getAttribute('data-state'), text: state.textContent }));
}

async function waitSaved(tab) {
  await tab.waitForFunction(() => {
    const state = document.getElementById('state');
    return state && state.getAttribute('data-state') === 'saved' && state.textContent.startsWith('saved');
  }, Polled);
}

async function valuesOf(tab) {
  return tab.$$eval('input[type=number]', (fields) => fields.map((field) => field.value));
}

async function activeId(tab) {
  return tab.evaluate(() => document.activeElement && document.activeElement.id);
}

// Types `value` into the focused field over what it held.
async function typeOver(tab, value) {
  await tab.keyboard.down('Control');
  await tab.keyboard.press('a');
  await tab.keyboard.up('Control');
  if (value === '') await tab.keyboard.press('Backspace'); else await tab.keyboard.type(value);
}

// The whole page in one picture, taken in a window as tall as the page so
// that the bar at the top stays where a reader sees it.
async function picture(tab, name) {
  const viewport = tab.viewport();
  await tab.evaluate(() => window.scrollTo(0, 0));
  const height = await tab.evaluate(() => document.documentElement.scrollHeight);
  await tab.setViewport({ ...viewport, height: Math.min(height, 8000) });
  await tab.screenshot({ path: path.join(shots, name) });
  await tab.setViewport(viewport);
}

async function axeViolations(tab) {
  await tab.evaluate(axeSource);
  return tab.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
    });
    return result.violations.map((v) => v.id + ': ' + v.help + ' (' + v.nodes.map((n) => n.target.join(' ')).join(', ') + ')');
  });
}

// The value the run types into cell `index`: never 0, so that only the
// cells left alone stay at 0.
function typed(index) {
  return String((index * 37) % 100 + 1);
}

let cells = 0;
const leftAtZero = 2;   // the last cells, left for the list of zeros

before(async () => {
  assert.ok(vornweb && vorncalc && vornwgt && example, 'VORN_WEB, VORN_CALC, VORN_WGT and VORN_EXAMPLE must be set');
  assert.ok(chromium, 'no Chromium on this machine');
  directory = fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-web-road-'));
  fs.copyFileSync(path.join(example, 'CARS.WGT'), path.join(directory, 'CARS.WGT'));
  fs.copyFileSync(path.join(example, 'cars.yaml'), path.join(directory, 'cars.yaml'));
  fs.mkdirSync(shots, { recursive: true });
  evaluatorLink = tokenPath(run(vornweb, ['invite', 'René Müller']));
  chairLink = tokenPath(run(vornweb, ['invite', '--chair']));
  await startServer();
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-default-apps'],
  });
  evaluator = await browser.createBrowserContext();
  page = await watched(evaluator);
});

after(async () => {
  if (browser) await browser.close();
  if (server && server.exitCode === null) server.kill('SIGTERM');
  if (directory) fs.rmSync(directory, { recursive: true, force: true });
});

test('the link opens a session and moves on to a page without the token', async () => {
  const answer = await page.goto(base + evaluatorLink, { waitUntil: 'load' });
  assert.ok(answer);
  await page.waitForSelector('#values', { timeout: Wait });
  assert.equal(page.url(), base + '/');
  const cookies = await evaluator.cookies(base);
  assert.equal(cookies.length, 1);
  assert.equal(cookies[0].httpOnly, true);
  assert.equal(cookies[0].sameSite, 'Strict');
  assert.equal(await page.title(), 'Enter the values of René Müller');
  cells = (await valuesOf(page)).length;
  assert.equal(cells, 10 * 4, 'the example has ten leaves and four options');
  assert.equal(await page.$eval('#progress', (p) => p.textContent), `0 of ${cells} values entered`);
});

test('the whole form fills by keyboard, across the options and then down', async () => {
  // From the top of the page: the bar's Save button, then the first field.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Save');
  await page.keyboard.press('Tab');
  for (let cell = 0; cell < cells; ++cell) {
    assert.equal(await activeId(page), 'c' + cell, 'Tab reaches the fields in order');
    if (cell < cells - leftAtZero) await typeOver(page, typed(cell));
    await page.keyboard.press('Tab');
  }
  await waitSaved(page);
  assert.equal(await page.$eval('#progress', (p) => p.textContent),
               `${cells - leftAtZero} of ${cells} values entered`);
  assert.equal(await page.$$eval('#zeros a', (links) => links.length), leftAtZero);
  await picture(page, 'evaluator.png');
  const listed = run(vornweb, ['list']);
  assert.match(listed, new RegExp(`${cells - leftAtZero} (values )?entered`), listed);
});

test('a reload finds every value', async () => {
  const before = await valuesOf(page);
  await page.reload({ waitUntil: 'load' });
  await page.waitForSelector('#values');
  assert.deepEqual(await valuesOf(page), before);
  for (let cell = 0; cell < cells - leftAtZero; ++cell) assert.equal(before[cell], typed(cell));
  assert.equal((await stateOf(page)).kind, 'saved');
});

test('two tabs: a save against a changed file is refused and what was typed is kept', async () => {
  const second = await watched(evaluator);
  await second.goto(base + '/', { waitUntil: 'load' });
  await second.focus('#c0');
  await typeOver(second, '55');
  await waitSaved(second);

  // The first tab still holds the old version: its save comes back
  // refused, the page reloads with the saved file and the typed value.
  await page.focus('#c1');
  const reloaded = page.waitForNavigation({ timeout: Wait });
  await typeOver(page, '44');
  await reloaded;
  await page.waitForSelector('#notice');
  assert.match(await page.$eval('#notice', (n) => n.textContent), /changed elsewhere/);
  assert.equal(await page.$eval('#c0', (f) => f.value), '55', 'the other tab\'s save shows');
  assert.equal(await page.$eval('#c1', (f) => f.value), '44', 'what was typed is put back');
  assert.equal(await page.$eval('#c1', (f) => f.classList.contains('kept')), true);
  assert.equal((await stateOf(page)).kind, 'unsaved');
  await page.focus('header button');
  await page.keyboard.press('Enter');
  await waitSaved(page);

  // The second tab, shown again, finds the file changed and shows it.
  await second.bringToFront();
  const again = second.waitForNavigation({ timeout: Wait });
  await second.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  await again;
  assert.equal(await second.$eval('#c1', (f) => f.value), '44');
  await second.close();
  await page.bringToFront();
  await page.reload({ waitUntil: 'load' });
  assert.equal(await page.$eval('#c0', (f) => f.value), '55');
  assert.equal(await page.$eval('#c1', (f) => f.value), '44');
});

test('the evaluator finishes through the list of zeros', async () => {
  assert.match(await page.$eval('#zero-count', (p) => p.textContent), /^2 values are still at 0/);
  for (let left = leftAtZero; left > 0; --left) {
    const target = await page.$eval('#zeros a', (link) => link.getAttribute('href'));
    await page.focus('#zeros a');
    await page.keyboard.press('Enter');
    assert.equal('#' + (await activeId(page)), target, 'the link puts the cursor in its field');
    await page.keyboard.type('7');
    await page.waitForFunction((count) => document.querySelectorAll('#zeros a').length === count, Polled, left - 1);
  }
  assert.equal(await page.$eval('#zero-count', (p) => p.textContent), 'No value is still at 0.');
  await waitSaved(page);
  const finished = page.waitForNavigation({ timeout: Wait });
  await page.focus('button[name=finish]');
  await page.keyboard.press('Enter');
  await finished;
  await page.waitForSelector('#values');
  assert.match(await page.content(), /You have said you have finished/);
  assert.equal(await page.$eval('#progress', (p) => p.textContent), `${cells} of ${cells} values entered`);
  assert.deepEqual(await axeViolations(page), []);
});

test('on a phone the form fits the width', async () => {
  await page.setViewport({ width: 375, height: 812, isMobile: true, hasTouch: true });
  await page.reload({ waitUntil: 'load' });
  const widths = await page.evaluate(() => ({ page: document.documentElement.scrollWidth, screen: window.innerWidth }));
  assert.ok(widths.page <= widths.screen, `the page is ${widths.page} px wide on a ${widths.screen} px screen`);
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(shots, 'evaluator-phone.png') });
  await page.setViewport({ width: 1100, height: 900 });
});

test('the chair\'s page shows the evaluator finished and the ranking', async () => {
  const chairContext = await browser.createBrowserContext();
  const chair = await watched(chairContext);
  await chair.goto(base + chairLink, { waitUntil: 'load' });
  await chair.waitForSelector('#rows', { timeout: Wait });
  assert.equal(chair.url(), base + '/chair');
  const row = await chair.$eval('#rows tbody tr', (tr) => Array.from(tr.children).map((cell) => cell.textContent));
  assert.equal(row[0], 'René Müller');
  assert.equal(row[3], `${cells} of ${cells}`);
  assert.equal(row[4], '0');
  assert.equal(row[5], 'yes');
  assert.notEqual(row[6], '\u2014', 'the last save is shown');
  const frame = await (await chair.waitForSelector('#explanation')).contentFrame();
  await frame.waitForFunction(() => document.body && document.body.textContent.includes('Aurora Compact'), Polled);
  // The explanation is the calculator's own page for the same directory.
  const served = await chair.evaluate(async () => (await fetch('/chair/explanation')).text());
  assert.equal(served, run(vorncalc, ['--explain', '--format', 'html']));
  await picture(chair, 'chair.png');
  assert.deepEqual(await axeViolations(chair), []);
  await chairContext.close();
});

test('an open page is told when the outline changes', async () => {
  const yaml = fs.readFileSync(path.join(directory, 'cars.yaml'), 'utf8');
  fs.writeFileSync(path.join(directory, 'cars.yaml'), yaml.replace('name: Insurance', 'name: Insurance cover'));
  run(vornwgt, ['build', 'cars.yaml', '--force']);
  await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  await page.waitForFunction(() => {
    const notice = document.getElementById('notice');
    return notice && notice.textContent.includes('The outline has changed');
  }, Polled);
  const reloaded = page.waitForNavigation({ timeout: Wait });
  await page.click('#notice button');
  await reloaded;
  assert.match(await page.content(), /Insurance cover/);
});

test('nothing was loaded from outside, refused by the policy, or failed', () => {
  assert.deepEqual(foreign, []);
  assert.deepEqual(refusedByPolicy, []);
  assert.deepEqual(pageErrors, []);
  assert.doesNotMatch(serverLog, /\/join\/[0-9A-Za-z_-]{8,}/, 'the log holds no token');
});
