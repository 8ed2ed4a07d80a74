// The one-file preview page as a player uses it, opened from disk in a real browser (Debian's
// headless Chromium, driven over its DevTools pipe): the default file's report shown at once; a
// picked file's report shown; a slider moved redraws the report with the value and edits the
// file's text, which the download then holds; every setting listed; and the layout measured at
// 1280 and at 800 pixels, the page's own boxes and the report's (layout-check.js, as the program's
// page is checked).
//   node page-test.js PAGE CASES WORK [NODE_COMMAND]
// PAGE: build/web/Zephyrun-Preview.html; CASES: Simulator/tests/preview (its .ini and .expect
// files, layout-check.js); WORK: a folder of the test's own; NODE_COMMAND: the node build of the
// same module (zephyrun-preview.cjs), whose report for each file the page must show byte for byte.
// Exit code 77 (skipped) when no Chromium is installed.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const [pagePath, cases, work, nodeCommand] = process.argv.slice(2).map((p) => p && path.resolve(p));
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
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(path.join(work, 'downloads'), { recursive: true });
const shipped = path.resolve(cases, '../../../Plugin/src/Settings/Zephyrun.ini');
const layoutCheck = fs.readFileSync(path.join(cases, 'layout-check.js'), 'utf8');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(what, test, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}
function expectField(name, field, fallback) {
  const m = new RegExp(`^${field}: *(.*)$`, 'm').exec(fs.readFileSync(path.join(cases, `${name}.expect`), 'utf8'));
  return m ? m[1].trim() : fallback;
}

// Chromium over --remote-debugging-pipe: JSON messages ended by a NUL byte, in on fd 3, out on fd 4.
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${path.join(work, 'profile')}`,
  '--remote-debugging-pipe', '--window-size=1280,900', '--hide-scrollbars', 'about:blank'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const browser = spawn(browserPath, flags, { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
const toBrowser = browser.stdio[3];
let nextId = 1;
const waiting = new Map();
const events = [];
const consoleErrors = [];
let buffered = '';
browser.stdio[4].on('data', (chunk) => {
  buffered += chunk.toString();
  let end;
  while ((end = buffered.indexOf('\0')) >= 0) {
    const message = JSON.parse(buffered.slice(0, end));
    buffered = buffered.slice(end + 1);
    if (message.id && waiting.has(message.id)) {
      waiting.get(message.id)(message);
      waiting.delete(message.id);
    } else if (message.method) {
      events.push(message);
      if (message.method === 'Runtime.exceptionThrown') consoleErrors.push(JSON.stringify(message.params.exceptionDetails));
      if (message.method === 'Log.entryAdded' && message.params.entry.level === 'error') consoleErrors.push(message.params.entry.text);
      if (message.method === 'Runtime.consoleAPICalled' && process.env.PAGE_DEBUG) console.log('page: ' + message.params.args.map((a) => a.value).join(' '));
    }
  }
});
let session;
function send(method, params = {}, sessionId = session) {
  const id = nextId++;
  return new Promise((resolve, reject) => {
    waiting.set(id, (m) => (m.error ? reject(new Error(`${method}: ${m.error.message}`)) : resolve(m.result)));
    toBrowser.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
  });
}
// What an expression gives in the page (awaited); undefined when it throws.
async function inPage(expression) {
  const reply = await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
  if (reply.exceptionDetails) return undefined;
  return reply.result.value;
}
const draws = async () => Number(await inPage("document.documentElement.getAttribute('data-draws') || 0"));
// The report in the front frame: its source text and what its own script found once loaded.
const shown = () => inPage(`(() => { const f = document.querySelector('#report-pane iframe.front');
  const b = f && f.contentDocument && f.contentDocument.body;
  return { srcdoc: f ? f.srcdoc : '', check: b ? b.getAttribute('data-check') || '' : '', text: b ? b.innerText : '',
           where: document.getElementById('where').textContent, status: document.getElementById('status').textContent }; })()`);

const failures = [];
const fail = (text) => { failures.push(text); console.log('FAIL: ' + text); };

// The report the node build writes for a file, which the page must show byte for byte. The
// report names the file as the command was given it, and the page's as Zephyrun.ini.
function nodeReport(ini) {
  if (!nodeCommand) return null;
  const folder = fs.mkdtempSync(path.join(work, 'node-'));
  fs.copyFileSync(ini, path.join(folder, 'Zephyrun.ini'));
  execFileSync(process.execPath, [nodeCommand, '--ini', 'Zephyrun.ini', '--report', 'report.html'], { cwd: folder, stdio: 'ignore' });
  return fs.readFileSync(path.join(folder, 'report.html'), 'utf8');
}
function checkReport(what, report, name, ini) {
  const problems = expectField(name, 'problems', '0');
  const check = ` ${report.check} `;
  for (const want of ['script:ok', 'errors:0', `problems:${problems}`, 'charts:10', 'lines:30']) {
    if (!check.includes(` ${want} `)) fail(`${what}: the report says "${report.check}", not ${want}`);
  }
  const expected = nodeReport(ini);
  if (expected !== null && report.srcdoc !== expected) fail(`${what}: the report shown is not the one the node command writes`);
}

// The page's own boxes: nothing off the window, the panes and controls apart; and the report's
// layout as the program's page is held (layout-check.js, run in the front frame).
async function checkLayout(width, name) {
  await send('Emulation.setDeviceMetricsOverride', { width, height: 900, deviceScaleFactor: 1, mobile: false });
  await sleep(200);
  const own = await inPage(`(() => {
    const failures = [];
    const box = (el) => el.getBoundingClientRect();
    const seen = (el) => { const r = box(el), style = getComputedStyle(el);
      return r.width > 0 && r.height > 0 && style.visibility !== 'hidden' && style.opacity !== '0'; };
    const label = (el) => el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + ' "' + (el.textContent || el.value || '').trim().slice(0, 40) + '"';
    const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&
      Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;
    const apart = (els, where) => {
      els = els.filter(seen);
      for (let i = 0; i < els.length; i++) for (let j = 0; j < i; j++)
        if (overlap(box(els[i]), box(els[j]))) failures.push(where + ': ' + label(els[i]) + ' overlaps ' + label(els[j]));
    };
    const root = document.documentElement;
    if (root.scrollWidth > root.clientWidth) failures.push('the page scrolls sideways: ' + root.scrollWidth + ' in ' + root.clientWidth);
    if (root.scrollHeight > root.clientHeight) failures.push('the page is taller than the window: ' + root.scrollHeight + ' in ' + root.clientHeight);
    const pane = document.getElementById('settings-pane');
    if (pane.scrollWidth > pane.clientWidth) failures.push('the settings scroll sideways: ' + pane.scrollWidth + ' in ' + pane.clientWidth);
    const paneBox = box(pane);
    document.querySelectorAll('body *').forEach((el) => {
      if (!seen(el)) return;
      const r = box(el);
      const within = el !== pane && pane.contains(el) ? paneBox : { left: 0, right: root.clientWidth };
      if (r.left < within.left - 0.5 || r.right > within.right + 0.5)
        failures.push(label(el) + ' leaves ' + (within === paneBox ? 'the settings' : 'the page') + ' (' + Math.round(r.left) + ' to ' + Math.round(r.right) + ')');
    });
    apart([...document.querySelectorAll('header > *, header .actions > *')].filter((el) => !el.classList.contains('actions')), 'the header');
    apart([...document.querySelectorAll('header, #report-pane, #settings-pane')], 'the page');
    apart([...document.querySelectorAll('#settings > *')], 'the settings');
    document.querySelectorAll('.setting').forEach((row) => apart([...row.children], row.getAttribute('data-setting')));
    apart([...document.querySelectorAll('.download-row > *')], 'the download row');
    const frame = document.querySelector('#report-pane iframe.front');
    const frameWidth = frame.contentDocument.documentElement.clientWidth;
    // The report is laid out for 760 pixels and more.
    if (frameWidth < 760) failures.push('the report has ' + frameWidth + ' pixels, not 760');
    return { failures, frameWidth };
  })()`);
  own.failures.forEach((f) => fail(`at ${width} px: ${f}`));

  const unit = expectField(name, 'unit', 's');
  const slide = expectField(name, 'slide', '0.2');
  const theirs = await inPage(`(() => {
    const frame = document.querySelector('#report-pane iframe.front');
    const doc = frame.contentDocument, win = frame.contentWindow;
    const expected = doc.createElement('script');
    expected.type = 'application/json';
    expected.id = 'layout-expected';
    expected.textContent = ${JSON.stringify(JSON.stringify({ unit, slide }))};
    doc.body.appendChild(expected);
    win.eval(${JSON.stringify(layoutCheck)});
    win.dispatchEvent(new Event('load'));
    const list = doc.getElementById('layout-failures');
    return { layout: doc.documentElement.getAttribute('data-layout'), failures: list ? list.textContent : 'no measurement' };
  })()`);
  if (!theirs || !/ failures:0$/.test(theirs.layout || '')) {
    fail(`at ${width} px the report's layout: ${theirs && theirs.layout}\n${theirs && theirs.failures}`);
  }
  // The line links it followed kept the report in its frame, at the line.
  await sleep(300);
  const frameAt = await inPage(`(() => { try { return document.querySelector('#report-pane iframe.front').contentWindow.location.href; }
    catch (e) { return 'elsewhere: ' + e.message; } })()`);
  const lastLink = await inPage(`(() => { const links = document.querySelector('#report-pane iframe.front').contentDocument
    .querySelectorAll('#problems a.to-line, #notes a.to-line'); return links.length ? links[links.length - 1].getAttribute('href') : ''; })()`);
  if (frameAt !== 'about:srcdoc' + lastLink) fail(`at ${width} px the report's frame is at ${frameAt}, not at its line ${lastLink}`);
  console.log(`layout at ${width} px: the report ${own.frameWidth} px wide; ${theirs && theirs.layout}`);
  if (process.env.PAGE_SCREENSHOTS) {
    const shot = await send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(path.join(process.env.PAGE_SCREENSHOTS, `${name}-${width}.png`), Buffer.from(shot.data, 'base64'));
  }
  // The next drawing must not find this one's additions.
  await inPage(`(() => { const d = document.querySelector('#report-pane iframe.front').contentDocument;
    ['layout-expected', 'layout-failures'].forEach((id) => { const e = d.getElementById(id); if (e) e.remove(); }); })()`);
}

// The report's "Every setting" table: the value in force of a key, as the report writes it.
const inForceOf = (key) => `(() => { const f = document.querySelector('#report-pane iframe.front').contentDocument;
  const tr = [...f.querySelectorAll('table.settings tr')].find((r) => r.querySelector('th') && r.querySelector('th').textContent === '${key}');
  return tr && tr.cells[1] ? tr.cells[1].textContent : ''; })()`;

async function pick(ini) {
  const before = await draws();
  const { root } = await send('DOM.getDocument', {});
  const { nodeId } = await send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file-input' });
  await send('DOM.setFileInputFiles', { nodeId, files: [ini] });
  await until(`the report of ${path.basename(ini)}`, async () => (await draws()) > before);
  return until('the picked report laid out', async () => { const s = await shown(); return s.check ? s : null; });
}

// A file dropped onto the report is watched, as the program's --watch does: each save (in place,
// by rename, deleted and written again) redraws the report by itself where the player had
// scrolled; a file saved half-way gets its verdict, and the next save draws it again.
async function watch() {
  const folder = path.join(work, 'watched');
  fs.mkdirSync(folder);
  const ini = path.join(folder, 'Zephyrun.ini');
  const withCap = (cap) => fs.readFileSync(shipped, 'utf8').replace(/^MultiplierMaxThreshold = "[^"]*"/m, `MultiplierMaxThreshold = "${cap}"`);
  fs.writeFileSync(ini, withCap(500));
  const drawnWith = async (what, text, after) => {
    await until(what, async () => (await draws()) > after && ((await shown()).text || '').includes(text));
  };
  let before = await draws();
  const pane = await inPage("(() => { const r = document.getElementById('report-pane').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
  const data = { items: [], files: [ini], dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await send('Input.dispatchDragEvent', { type, x: pane[0], y: pane[1], data });
  }
  try {
    await drawnWith('the dropped file drawn', 'base + cap 500', before);
  } catch (e) {
    fail(e.message);
    return;
  }
  const frameY = "document.querySelector('#report-pane iframe.front').contentWindow.scrollY";
  await inPage(`document.querySelector('#report-pane iframe.front').contentWindow.scrollTo(0, 1200)`);
  const scrolled = await inPage(frameY);
  const saves = [
    ['in place', (text) => fs.writeFileSync(ini, text)],
    ['by rename', (text) => { fs.writeFileSync(ini + '.tmp', text); fs.renameSync(ini + '.tmp', ini); }],
    ['deleted and written again', async (text) => { fs.unlinkSync(ini); await sleep(1000); fs.writeFileSync(ini, text); }],
  ];
  let cap = 500;
  for (const [how, save] of saves) {
    cap += 100;
    before = await draws();
    await save(withCap(cap));
    try {
      await drawnWith(`the report redrawn after a save ${how}`, `base + cap ${cap}`, before);
    } catch (e) {
      fail(`${e.message}; the page says: ${(await shown()).status}`);
      continue;
    }
    const y = await inPage(frameY);
    if (Math.abs(y - scrolled) > 1) fail(`after the save ${how} the report is scrolled to ${y}, not ${scrolled}`);
    const said = (await shown()).status;
    if (!/^Watching Zephyrun\.ini: drawn at \d\d:\d\d:\d\d from the save of \d\d:\d\d:\d\d/.test(said)) fail(`after the save ${how} the page says: ${said}`);
    const field = await inPage(`document.querySelector('[data-setting="GeneralMajor.MultiplierMaxThreshold"] .field').value`);
    if (Number(field) !== cap) fail(`after the save ${how} the cap's field says ${field}`);
  }
  try {
    before = await draws();
    fs.writeFileSync(ini, '[GeneralMajor]\nMultiplierMaxThreshold = "9');
    await drawnWith('the verdict on a half-saved file', 'a closing quote is missing', before);
    before = await draws();
    fs.writeFileSync(ini, withCap(900));
    await drawnWith('the report redrawn after the file was whole again', 'base + cap 900', before);
  } catch (e) {
    fail(e.message);
  }
}

async function main() {
  const target = await send('Target.createTarget', { url: 'about:blank' }, undefined);
  session = (await send('Target.attachToTarget', { targetId: target.targetId, flatten: true }, undefined)).sessionId;
  await send('Runtime.enable');
  await send('Log.enable');
  await send('Page.enable');
  await send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });
  await send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: path.join(work, 'downloads'),
    eventsEnabled: true }, undefined);
  const pageSize = fs.statSync(pagePath).size;
  await send('Page.navigate', { url: 'file://' + pagePath });

  // The default file's report, at once.
  await until('the first report', async () => (await draws()) >= 1);
  const first = await until('the first report laid out', async () => { const s = await shown(); return s.check ? s : null; });
  const opened = await inPage("['drawn-in', 'started-in', 'computed-in'].map((a) => document.documentElement.getAttribute('data-' + a)).join(' ')");
  checkReport('the default file', first, 'shipped', shipped);
  if (!/default settings file/.test(first.where)) fail(`the page does not say it shows the default file: "${first.where}"`);

  // Every setting of the default file has its row, with its value in force.
  const rows = await inPage(`[...document.querySelectorAll('.setting')].map((r) => [r.getAttribute('data-setting'),
    r.querySelector('.field').type === 'checkbox' ? String(r.querySelector('.field').checked) : r.querySelector('.field').value])`);
  let section = '';
  for (const line of fs.readFileSync(shipped, 'utf8').split(/\r?\n/)) {
    const header = /^\[(\w+)\]/.exec(line);
    if (header) section = header[1];
    const m = /^(\w+)\s*=\s*"([^"]*)"/.exec(line);
    if (!m) continue;
    const row = rows.find((r) => r[0] === `${section}.${m[1]}`);
    if (!row) fail(`no row for ${section}.${m[1]}`);
    else if (row[1] !== m[2] && Number(row[1]) !== Number(m[2])) fail(`${section}.${m[1]} shows ${row[1]}, the file says ${m[2]}`);
  }
  await checkLayout(1280, 'shipped');

  // Files picked: one the plugin refuses (its problem's link to its line is followed by the
  // report's layout check), one whose texts would be markup if shown unescaped (none of it may
  // run, in the report or on the page).
  for (const name of ['broken', 'markup']) {
    const ini = path.join(cases, `${name}.ini`);
    const picked = await pick(ini);
    checkReport(`the picked ${name}.ini`, picked, name, ini);
    if (!picked.where.includes(`${name}.ini`)) fail(`the page does not name the picked file: "${picked.where}"`);
    await checkLayout(1280, name);
    await checkLayout(800, name);
    const injected = await inPage("document.documentElement.getAttribute('data-injected')");
    if (injected) fail(`a script from ${name}.ini ran on the page: ${injected}`);
  }
  await send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });

  // A file the plugin takes, changed on the page as a player does: each change redraws the report
  // with the value in force and edits its line of the file's text, and no other.
  const ini = path.join(work, 'Zephyrun.ini');
  fs.copyFileSync(shipped, ini);
  await pick(ini);
  const changes = [
    // [setting, how the control is set, the value written, what the report then shows]
    ['GeneralMajor.MultiplierMaxThreshold', "c = row.querySelector('input[type=range]'); c.focus(); c.value = '700'; c.dispatchEvent(new Event('input', { bubbles: true }))", '700', 'base + cap 700'],
    // Dragged from 500 to 900: the last value is the one drawn and written.
    ['GeneralMajor.MultiplierMaxThreshold', "c = row.querySelector('input[type=range]'); c.focus(); for (let v = 500; v <= 900; v += 20) " +
      "{ c.value = String(v); c.dispatchEvent(new Event('input', { bubbles: true })); await new Promise((r) => setTimeout(r, 8)); }", '900', 'base + cap 900'],
    ['GeneralMajor.EffectShaderForSpeedupOn', "c = row.querySelector('input[type=checkbox]'); c.click()", 'false', null],
    ['GeneralMajor.SpeedManagerKey1', "c = row.querySelector('select'); c.value = 'G'; c.dispatchEvent(new Event('change', { bubbles: true }))", 'G', 'the key G'],
    ['GeneralMinor.TimePerFrame', "c = row.querySelector('input.field'); c.focus(); c.value = '40'; c.dispatchEvent(new Event('input', { bubbles: true }))", '40', '40 ms between frames'],
  ];
  const picked = fs.readFileSync(ini, 'utf8');
  const pickedLines = picked.split('\n');
  let redraw = '';
  let text = '';
  for (const [setting, how, value, said] of changes) {
    const key = setting.split('.')[1];
    const before = await draws();
    await inPage(`(async () => { const row = document.querySelector('[data-setting="${setting}"]'); let c; ${how}; })()`);
    const inForce = inForceOf(key);
    try {
      await until(`the redraw after ${key} was set to ${value}`, async () => (await draws()) > before &&
        (await inPage(inForce)) === `"${value}"` && (!said || ((await shown()).text || '').includes(said)));
      if (!redraw) redraw = await inPage("['drawn-in', 'computed-in'].map((a) => document.documentElement.getAttribute('data-' + a)).join(' ')");
    } catch (e) {
      fail(`${e.message}: the report says ${key} is ${await inPage(inForce)}`);
    }
    text = await inPage("document.getElementById('edited-text').textContent");
    const shownLines = text.split('\n');
    const changed = shownLines.filter((line, i) => line !== pickedLines[i]);
    // The changes made so far, the latest first: a key's latest is its value.
    const done = changes.slice(0, changes.findIndex((c) => c[0] === setting && c[2] === value) + 1).reverse();
    const wanted = pickedLines.filter((line) => done.some((c) => line.startsWith(c[0].split('.')[1] + ' ')))
      .map((line) => { const c = done.find((d) => line.startsWith(d[0].split('.')[1] + ' ')); return line.replace(/"[^"]*"/, `"${c[2]}"`); });
    if (shownLines.length !== pickedLines.length || JSON.stringify(changed) !== JSON.stringify(wanted)) {
      fail(`after ${key} was set to ${value} the text differs from the file in ${JSON.stringify(changed)}, not ${JSON.stringify(wanted)}`);
    }
  }
  const field = await inPage(`document.querySelector('[data-setting="GeneralMajor.MultiplierMaxThreshold"] .field').value`);
  if (field !== '900') fail(`the cap's field says ${field} after the slider`);

  // The download, clicked as a player does: Zephyrun.ini holding the text shown.
  await inPage("document.getElementById('download').scrollIntoView({ block: 'center' })");
  const at = await inPage("(() => { const r = document.getElementById('download').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
  for (const type of ['mousePressed', 'mouseReleased']) {
    await send('Input.dispatchMouseEvent', { type, x: at[0], y: at[1], button: 'left', clickCount: 1 });
  }
  try {
    const begun = await until('the download to begin', () => events.find((e) => e.method === 'Browser.downloadWillBegin'));
    if (begun.params.suggestedFilename !== 'Zephyrun.ini') fail(`the download is named ${begun.params.suggestedFilename}`);
    await until('the download to end', () => events.find((e) => e.method === 'Browser.downloadProgress' &&
      e.params.guid === begun.params.guid && e.params.state === 'completed'));
    const downloaded = fs.readFileSync(path.join(work, 'downloads', begun.params.guid), 'utf8');
    if (downloaded !== text) fail('the downloaded file is not the text shown');
  } catch (e) {
    fail(e.message);
  }
  // Undone: the file as picked, drawn again.
  const beforeUndo = await draws();
  await inPage("document.getElementById('undo').click()");
  try {
    await until('the file as picked drawn again', async () => (await draws()) > beforeUndo &&
      (await inPage(inForceOf('MultiplierMaxThreshold'))) === '"400"');
    if ((await inPage("document.getElementById('edited-text').textContent")) !== picked) fail('after the undo the text is not the file as picked');
  } catch (e) {
    fail(e.message);
  }
  for (const width of [800, 1024, 1920]) await checkLayout(width, 'shipped');
  await send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false });
  await watch();

  // The button opens the browser's own picker, whose file the page may read again (the file
  // input's chooser gives no handle to watch).
  await send('Page.setInterceptFileChooserDialog', { enabled: true });
  const pickAt = await inPage("(() => { const r = document.getElementById('pick').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
  for (const type of ['mousePressed', 'mouseReleased']) {
    await send('Input.dispatchMouseEvent', { type, x: pickAt[0], y: pickAt[1], button: 'left', clickCount: 1 });
  }
  try {
    const chooser = await until('a file chooser', () => events.find((e) => e.method === 'Page.fileChooserOpened'), 10);
    if (chooser.params.backendNodeId !== undefined) fail('the button opened the file input\'s chooser, not the picker that lets the page watch the file');
  } catch (e) {
    fail(e.message);
  }
  // A browser without that picker: the button opens the plain chooser, and its file is drawn.
  await inPage('window.showOpenFilePicker = undefined');
  const chosen = events.length;
  const drawnBefore = await draws();
  for (const type of ['mousePressed', 'mouseReleased']) {
    await send('Input.dispatchMouseEvent', { type, x: pickAt[0], y: pickAt[1], button: 'left', clickCount: 1 });
  }
  try {
    const chooser = await until('the plain chooser', () => events.slice(chosen).find((e) => e.method === 'Page.fileChooserOpened'), 10);
    if (chooser.params.backendNodeId === undefined) throw new Error('the button opened no plain chooser');
    await send('DOM.setFileInputFiles', { backendNodeId: chooser.params.backendNodeId, files: [path.join(cases, 'pace.ini')] });
    await until('the chosen file drawn', async () => (await draws()) > drawnBefore && (await shown()).where.includes('pace.ini'));
    checkReport('the file of the plain chooser', await shown(), 'pace', path.join(cases, 'pace.ini'));
  } catch (e) {
    fail(e.message);
  }

  if (consoleErrors.length) fail('the page met script errors: ' + consoleErrors.join('\n'));
  const [drawnIn, startedIn, computedIn] = String(opened).split(' ');
  const [redrawIn, recomputedIn] = String(redraw).split(' ');
  console.log(`page ${pageSize} bytes (${(pageSize / 1024).toFixed(0)} KB); first report ${drawnIn} ms after opening ` +
    `(the module started at ${startedIn} ms, its course ${computedIn} ms); redrawn ${redrawIn} ms after the slider moved ` +
    `(the course ${recomputedIn} ms)`);
}

main().catch((e) => fail(String(e && e.stack || e))).finally(() => {
  browser.kill();
  if (failures.length) {
    console.log(`FAIL (${failures.length})`);
    process.exit(1);
  }
  console.log('PASS');
  process.exit(0);
});
