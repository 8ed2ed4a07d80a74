// The preview's watch as a player tunes with it: the watch runs on a settings file, the report is
// open in a real browser (Debian's headless Chromium, driven over its DevTools pipe), the player
// scrolls down and saves the file three ways (in place, by rename, deleted and written again). Each
// save must redraw the open page by itself with the new value, where the player had scrolled; a file
// saved half-way gets its verdict, and the next save draws the page again.
//   node watch-test.js FOLDER SIMULATOR [ARGUMENTS...]
// SIMULATOR [ARGUMENTS...] starts zephyrun-sim (under wine: the emulator's command, then the
// executable). Exit code 77 (skipped) when no Chromium is installed.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const [folder, ...simulator] = process.argv.slice(2);
const browserPath = process.env.CHROMIUM || (() => {
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch (e) { /* next */ }
  }
  return '';
})();
if (!browserPath) {
  console.log('no chromium on PATH: skipped');
  process.exit(77);
}

fs.rmSync(folder, { recursive: true, force: true });
fs.mkdirSync(folder, { recursive: true });
const ini = path.join(folder, 'Zephyrun.ini');
const page = path.join(folder, 'Zephyrun-Preview.html');
const stamp = page + '.watch.js';
const fileWith = (cap) => `[GeneralMajor]\nMultiplierMaxThreshold = "${cap}"\n`;
fs.writeFileSync(ini, fileWith(500));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, test, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// The watch, its standard input a pipe: closing it ends the watch. Natively it opens the page with
// xdg-open, here a stand-in that notes each opening: once, at the first drawing, not at every save.
const opened = path.join(folder, 'opened.txt');
const native = simulator.length === 1;
if (native) {
  fs.mkdirSync(path.join(folder, 'bin'));
  fs.writeFileSync(path.join(folder, 'bin', 'xdg-open'), `#!/bin/sh\necho "$1" >> '${opened}'\n`, { mode: 0o755 });
}
const watch = spawn(simulator[0], [...simulator.slice(1), '--ini', ini, '--report', page, '--work',
  path.join(folder, 'runs'), '--watch', ...(native ? ['--open'] : [])], {
  stdio: ['pipe', 'pipe', 'inherit'],
  env: { ...process.env, PATH: path.join(folder, 'bin') + path.delimiter + process.env.PATH },
});
let printed = '';
watch.stdout.on('data', (d) => { printed += d; process.stdout.write(d); });
const watchEnded = new Promise((resolve) => watch.on('exit', (code) => resolve(code)));

// Chromium over --remote-debugging-pipe: JSON messages ended by a NUL byte, in on fd 3, out on fd 4.
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${path.join(folder, 'profile')}`,
  '--remote-debugging-pipe', '--window-size=1280,900', 'about:blank'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = spawn(browserPath, flags, { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
const toBrowser = browser.stdio[3];
const fromBrowser = browser.stdio[4];
let nextId = 1;
const waiting = new Map();
let buffered = '';
fromBrowser.on('data', (chunk) => {
  buffered += chunk.toString();
  let end;
  while ((end = buffered.indexOf('\0')) >= 0) {
    const message = JSON.parse(buffered.slice(0, end));
    buffered = buffered.slice(end + 1);
    if (message.id && waiting.has(message.id)) {
      waiting.get(message.id)(message);
      waiting.delete(message.id);
    }
  }
});
function send(method, params = {}, sessionId) {
  const id = nextId++;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
  });
}
let session;
// What an expression gives in the page; nothing while the page is between two loads.
async function inPage(expression) {
  const reply = await send('Runtime.evaluate', { expression, returnByValue: true }, session);
  return reply.result && reply.result.result && !reply.result.exceptionDetails ? reply.result.result.value : undefined;
}
const drawing = () => inPage("document.getElementById('watch') && document.readyState === 'complete' ? " +
  "document.getElementById('watch').getAttribute('data-stamp') : ''");
const pageText = () => inPage('document.body ? document.body.innerText : ""');

const failures = [];
async function main() {
  await until('the first drawing', () => fs.existsSync(stamp));
  const target = await send('Target.createTarget', { url: 'file://' + page });
  const attached = await send('Target.attachToTarget', { targetId: target.result.targetId, flatten: true });
  session = attached.result.sessionId;
  let drawn = await until('the page to load', drawing);
  await until('the first value on the page', async () => ((await pageText()) || '').includes('base + cap 500'));
  await inPage('window.scrollTo(0, 1200), window.scrollY');
  const scrolled = await inPage('window.scrollY');

  const saves = [
    ['in place', (text) => fs.writeFileSync(ini, text)],
    ['by rename', (text) => { fs.writeFileSync(ini + '.tmp', text); fs.renameSync(ini + '.tmp', ini); }],
    ['deleted and written again', async (text) => { fs.unlinkSync(ini); await sleep(1500); fs.writeFileSync(ini, text); }],
  ];
  let cap = 500;
  for (const [how, save] of saves) {
    cap += 100;
    const before = Date.now();
    await save(fileWith(cap));
    const saved = Date.now();
    try {
      await until(`the page redrawn after a save ${how}`, async () => {
        const now = await drawing();
        const text = (await pageText()) || '';
        return now && now !== drawn && text.includes(`base + cap ${cap}`) ? now : '';
      });
    } catch (e) {
      failures.push(e.message);
      continue;
    }
    drawn = await drawing();
    const y = await inPage('window.scrollY');
    console.log(`saved ${how}: redrawn ${((Date.now() - saved) / 1000).toFixed(2)} s after the save ` +
      `(${((saved - before) / 1000).toFixed(2)} s to save), scrolled to ${y}`);
    if (Math.abs(y - scrolled) > 1) failures.push(`after the save ${how} the page is scrolled to ${y}, not ${scrolled}`);
    const said = await inPage("document.getElementById('watch').textContent");
    if (!/^Drawn at \d\d:\d\d:\d\d from the save of \d\d:\d\d:\d\d\./.test(said || '')) {
      failures.push(`after the save ${how} the page says: ${said}`);
    }
  }
  // A file broken for a moment (saved half-way) gets the plugin's verdict of that moment; the next
  // save draws the page again.
  fs.writeFileSync(ini, '[GeneralMajor]\nMultiplierMaxThreshold = "9');
  try {
    await until('the verdict on a half-saved file', async () => {
      const now = await drawing();
      return now && now !== drawn && ((await pageText()) || '').includes('a closing quote is missing') ? now : '';
    });
    drawn = await drawing();
    fs.writeFileSync(ini, fileWith(900));
    await until('the page redrawn after the file was whole again', async () => {
      const now = await drawing();
      return now && now !== drawn && ((await pageText()) || '').includes('base + cap 900') ? now : '';
    });
  } catch (e) {
    failures.push(e.message);
  }
  watch.stdin.end();
  const code = await Promise.race([watchEnded, sleep(30000).then(() => 'still running')]);
  if (code !== 0) failures.push(`the watch did not end with 0 when its input closed: ${code}`);
  if (native) {
    const openings = fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter((l) => l) : [];
    if (openings.length !== 1 || openings[0] !== page) {
      failures.push(`the watch opened the page ${openings.length} times, not once at its first drawing: ${openings}`);
    }
  }
}

main().catch((e) => failures.push(String(e && e.stack || e))).finally(() => {
  browser.kill();
  watch.kill();
  if (failures.length) {
    console.log('FAIL\n' + failures.join('\n'));
    process.exit(1);
  }
  console.log('PASS');
  process.exit(0);
});
