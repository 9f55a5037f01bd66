// Browser tests of the web lesson: the lesson made by make_lesson.py is exported with
// velunar-cli export-web and driven in headless Chromium through puppeteer-core, from file://
// as a reader opens it, and as a SCORM package hosted over http by a page whose API is
// scorm-again.
//
// Environment: VELUNAR_BIN_DIR (velunar-cli), VELUNAR_SOURCE_DIR, VELUNAR_SHARED (the shared
// Flash samples), CHROMIUM (the browser), VELUNAR_WEB_OUT (where screenshots are kept).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const source = process.env.VELUNAR_SOURCE_DIR;
const puppeteer = require(path.join(source, 'web', 'node_modules', 'puppeteer-core'));
const cli = path.join(process.env.VELUNAR_BIN_DIR, 'velunar-cli');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const shots = process.env.VELUNAR_WEB_OUT || fs.mkdtempSync(path.join(os.tmpdir(), 'velunar-web-shots-'));

// The page-turn guard of the player, waited out between turns that must count.
const GUARD_MS = 800;

let work, lessonDir, webDir, scormDir, expected, browser, exportMessage;

function run(args) {
  const r = spawnSync(cli, args, { encoding: 'utf8', env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });
  if (r.status !== 0) throw new Error(`velunar-cli ${args.join(' ')} failed: ${r.stderr}`);
  return r;
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'velunar-web-'));
  lessonDir = path.join(work, 'lesson');
  fs.mkdirSync(lessonDir);
  execFileSync('python3', [path.join(__dirname, 'make_lesson.py'), lessonDir, process.env.VELUNAR_SHARED]);
  expected = JSON.parse(fs.readFileSync(path.join(lessonDir, 'expected.json'), 'utf8'));
  webDir = path.join(work, '网页 课件');
  exportMessage = run(['export-web', path.join(lessonDir, 'lesson.epm'), webDir]).stderr;
  scormDir = path.join(work, 'scorm');
  run(['export-web', path.join(lessonDir, 'lesson.epm'), scormDir, '--scorm']);
  run(['render', path.join(lessonDir, 'lesson.epm'), '1', path.join(shots, 'render-page1.png')]);
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--autoplay-policy=no-user-gesture-required',
           `--user-data-dir=${path.join(work, 'profile')}`],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

async function openLesson(url, viewport = { width: 1024, height: 768 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  // A touch screen is set up by reloading the blank page; that reload ends first.
  if (viewport.hasTouch) await page.goto('about:blank', { waitUntil: 'load' });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.velunarPlayer && window.velunarPlayer.currentPage() >= 1);
  page.scriptErrors = errors;
  return page;
}

const currentPage = (page) => page.evaluate(() => window.velunarPlayer.currentPage());
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Each component of a page where the project puts it, with its text, in page coordinates.
async function checkComponents(page, n) {
  const shown = await page.evaluate(() => {
    const stage = document.querySelector('.vl-stage').getBoundingClientRect();
    const scale = stage.width / 1024;
    return [...document.querySelectorAll('.vl-board [data-name]')].map((e) => {
      const r = e.getBoundingClientRect();
      return { name: e.dataset.name, left: Math.round((r.left - stage.left) / scale),
               top: Math.round((r.top - stage.top) / scale), width: Math.round(r.width / scale),
               height: Math.round(r.height / scale), text: e.textContent,
               elements: e.querySelectorAll('*').length, tag: e.tagName };
    });
  });
  const want = expected.pages[n - 1].components;
  assert.deepEqual(shown.map((c) => c.name), want.map((c) => c.name), `components of page ${n}`);
  for (const c of want) {
    const s = shown.find((x) => x.name === c.name);
    for (const k of ['left', 'top', 'width', 'height'])
      assert.ok(Math.abs(s[k] - c[k]) <= 1, `${c.name} ${k}: ${s[k]} instead of ${c[k]}`);
    if (c.text !== null) {
      assert.equal(s.text, c.text, `text of ${c.name}`);
      assert.equal(s.elements, 0, `${c.name} holds only text`);
    }
  }
}

test('the export names the missing file and goes on; the files keep names every browser takes', () => {
  assert.match(exportMessage, /不存在 的\.avi/);
  for (const name of fs.readdirSync(path.join(webDir, 'media')))
    assert.match(name, /^[\p{L}\p{N}_().-]+$/u, name);
  assert.ok(fs.existsSync(path.join(webDir, 'media', '图__引号_____尖_.png')));
});

test('from file://: components at their places with their texts, page turns by key, click, directory', async () => {
  const page = await openLesson(pathToFileURL(path.join(webDir, 'index.html')).href);
  await checkComponents(page, 1);
  // Markup in a text stays text.
  assert.equal(await page.evaluate(() => window.__injected), undefined);
  assert.equal(await page.$eval('.vl-page-label', (e) => e.textContent), '第 1 页共 3 页');

  // Two turns within the guard time turn one page.
  await page.keyboard.press('PageDown');
  await page.keyboard.press('PageDown');
  assert.equal(await currentPage(page), 2);
  await checkComponents(page, 2);
  await sleep(GUARD_MS + 100);
  await page.click('.vl-next');
  assert.equal(await currentPage(page), 3);
  await checkComponents(page, 3);
  assert.equal(await page.$eval('.vl-next', (b) => b.disabled), true);
  await sleep(GUARD_MS + 100);
  await page.keyboard.press('Home');
  assert.equal(await currentPage(page), 1);

  // The directory lists each page by its first text box and jumps.
  await sleep(GUARD_MS + 100);
  await page.click('.vl-directory-button');
  const items = await page.$$eval('.vl-directory-item', (l) => l.map((e) => e.textContent));
  assert.deepEqual(items, ['第一页 标题', '第二页', '第三页']);
  await page.click('.vl-directory-item:nth-child(3)');
  assert.equal(await currentPage(page), 3);

  // Attached resources of page 1: the missing one is listed but has no file.
  await sleep(GUARD_MS + 100);
  await page.keyboard.press('Home');
  await page.click('.vl-resources-button');
  const rows = await page.$$eval('.vl-resource-row', (l) =>
    l.map((e) => [e.textContent, e.classList.contains('vl-missing')]));
  assert.deepEqual(rows, [[' 视频不存在 的.avi', true], [' 图片图 "引号" & <尖>.png', false],
                          [' 文档讲义 <1>.txt', false]]);
  await page.click('.vl-resource-row:nth-child(2)');
  await page.click('.vl-demo');
  await page.waitForFunction(() => {
    const img = document.querySelector('.vl-viewer img');
    return img && img.complete && img.naturalWidth === 200;
  });
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});

test('the stage keeps its proportions in any window', async () => {
  const page = await openLesson(pathToFileURL(path.join(webDir, 'index.html')).href,
                                { width: 1600, height: 900 });
  const r = await page.$eval('.vl-stage', (e) => {
    const b = e.getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  assert.ok(Math.abs(r.height - 900) < 1 && Math.abs(r.width - 1200) < 1, JSON.stringify(r));
  assert.ok(Math.abs(r.left - 200) < 1, 'centred');
  await checkComponents(page, 1);
  await page.close();
});

test('every media element reaches canplay; global music plays on after a page turn, other music stops', async () => {
  const page = await openLesson(pathToFileURL(path.join(webDir, 'index.html')).href);
  const mediaReady = () => page.waitForFunction(() => {
    const media = [...document.querySelectorAll('video, audio')];
    return media.length > 0 && media.every((m) => m.readyState >= 3);
  }, { timeout: 20000 });
  await mediaReady();
  const sources = await page.$$eval('video, audio', (l) => l.map((m) => m.getAttribute('src')));
  assert.ok(sources.includes('media/片段_A_B.mp4'), sources.join());
  assert.ok(sources.includes('media/背景_音乐.mp3'), sources.join());
  // The animation as a video made by our engine, since from file:// Ruffle cannot run.
  assert.ok(sources.includes('media/动画_1.mp4'), sources.join());
  await page.waitForFunction(() => window.velunarPlayer.musicStatus(1, 1) === 'playing');

  await page.keyboard.press('PageDown');
  assert.equal(await currentPage(page), 2);
  const before = await page.$eval('audio[data-page="1"]', (a) => a.currentTime);
  await sleep(600);
  const state = await page.$eval('audio[data-page="1"]', (a) => ({ t: a.currentTime, paused: a.paused }));
  assert.equal(state.paused, false);
  assert.ok(state.t > before, 'the global music goes on');

  // A click-to-play box of page 2 plays on a click and stops when the reader moves on.
  // Its wma became an mp3, its bmp picture a png.
  assert.equal(await page.$eval('[data-name="图片框1"] img', (i) => i.naturalWidth), 120);
  await page.click('[data-name="音乐框1"]');
  await page.waitForFunction(() => window.velunarPlayer.musicStatus(2, 1) === 'playing');
  assert.equal(await page.$eval('audio[data-page="2"]', (a) => a.getAttribute('src')), 'media/提示_音.mp3');
  await mediaReady();
  await sleep(GUARD_MS + 100);
  await page.keyboard.press('PageDown');
  assert.equal(await page.evaluate(() => window.velunarPlayer.musicStatus(2, 1)), '');
  assert.equal(await page.evaluate(() => window.velunarPlayer.musicStatus(1, 1)), 'playing');
  // Back to page 1: page 3 had no music; page 1's box starts anew.
  await sleep(GUARD_MS + 100);
  await page.keyboard.press('Home');
  await page.waitForFunction(() => window.velunarPlayer.musicStatus(1, 1) === 'playing');
  assert.equal(await page.$$eval('audio[data-page="1"]', (l) => l.length), 1, 'no second copy plays');
  await page.close();
});

test('a swipe turns the page on a touch screen', async () => {
  const page = await openLesson(pathToFileURL(path.join(webDir, 'index.html')).href,
                                { width: 1024, height: 768, hasTouch: true });
  const swipe = async (fromX, toX, y) => {
    await page.touchscreen.touchStart(fromX, y);
    await page.touchscreen.touchMove((fromX + toX) / 2, y);
    await page.touchscreen.touchMove(toX, y);
    await page.touchscreen.touchEnd();
  };
  await swipe(800, 300, 500); // to the left: the next page
  assert.equal(await currentPage(page), 2);
  await swipe(300, 800, 500); // back within the guard time: ignored
  assert.equal(await currentPage(page), 2);
  await sleep(GUARD_MS + 100);
  await swipe(300, 800, 500);
  assert.equal(await currentPage(page), 1);
  await sleep(GUARD_MS + 100);
  await swipe(500, 520, 100); // a short or upright move is no swipe
  await swipe(500, 560, 700);
  assert.equal(await currentPage(page), 1);
  await page.close();
});

test('repeat counts as the player reads them', async () => {
  const page = await openLesson(pathToFileURL(path.join(webDir, 'index.html')).href);
  const counts = await page.evaluate(() =>
    ['0', '1', '3', '257', '3.9', '-1', 'abc', ' 2x'].map((t) => window.velunarPlayer.repeatCount(t)));
  assert.deepEqual(counts, [0, 1, 3, 1, 3, 255, 0, 2]);
  await page.close();
});

// Decodes two PNGs in the browser and gives the share of pixels whose channels differ by at
// most `tolerance`, leaving out the rectangles `skip`.
async function shareOfClosePixels(page, a, b, tolerance, skip) {
  return page.evaluate(async (a, b, tolerance, skip) => {
    const load = (src) => new Promise((ok, fail) => {
      const i = new Image(); i.onload = () => ok(i); i.onerror = fail; i.src = src;
    });
    const data = (img) => {
      const c = document.createElement('canvas');
      c.width = 1024; c.height = 768;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0, 1024, 768);
      return g.getImageData(0, 0, 1024, 768).data;
    };
    const [x, y] = [data(await load(a)), data(await load(b))];
    let close = 0, counted = 0;
    for (let i = 0; i < x.length; i += 4) {
      const px = (i / 4) % 1024, py = Math.floor(i / 4 / 1024);
      if (skip.some((r) => px >= r.left && px < r.left + r.width && py >= r.top && py < r.top + r.height))
        continue;
      counted++;
      if (Math.abs(x[i] - y[i]) <= tolerance && Math.abs(x[i + 1] - y[i + 1]) <= tolerance &&
          Math.abs(x[i + 2] - y[i + 2]) <= tolerance) close++;
    }
    return close / counted;
  }, a, b, tolerance, skip);
}

test('page 1 in Chromium looks like velunar-cli render of it', async () => {
  const page = await openLesson(pathToFileURL(path.join(webDir, 'index.html')).href);
  // The render draws the page alone, without the bottom row of buttons.
  await page.addStyleTag({ content: '.vl-bar { display: none; }' });
  await page.evaluate(() => document.fonts.ready);
  const shot = path.join(shots, 'chromium-page1.png');
  await page.screenshot({ path: shot });
  const dataUrl = (f) => 'data:image/png;base64,' + fs.readFileSync(f).toString('base64');
  // Video and animation boxes show moving pictures in the browser; the render shows the
  // player's placeholder and an animation frame before it plays.
  const moving = expected.pages[0].components.filter((c) => /^(视频框|动画框)/.test(c.name));
  const blank = await browser.newPage();
  const share = await shareOfClosePixels(blank, dataUrl(shot),
                                         dataUrl(path.join(shots, 'render-page1.png')), 24, moving);
  console.log(`page 1: ${(share * 100).toFixed(1)} % of the pixels close to the render`);
  await blank.close();
  assert.ok(share > 0.95, `only ${(share * 100).toFixed(1)} % of the pixels are close`);
  await page.close();
});

// A learning platform: a page whose API is scorm-again and that records every call, with the
// package in a frame, all served over http.
function startPlatform(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                  '.wasm': 'application/wasm', '.png': 'image/png', '.jpg': 'image/jpeg',
                  '.mp3': 'audio/mpeg', '.mp4': 'video/mp4', '.wav': 'audio/wav', '.swf': 'application/x-shockwave-flash' };
  const scormAgain = path.join(source, 'web', 'node_modules', 'scorm-again', 'dist', 'scorm12.js');
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let file;
    if (url.pathname === '/host.html') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(`<!DOCTYPE html><meta charset="utf-8"><script src="/scorm12.js"></script><script>
        window.calls = [];
        window.API = new Scorm12API({ logLevel: 5 });
        const resume = new URL(location.href).searchParams.get('resume');
        if (resume) window.API.loadFromJSON({ core: { lesson_location: resume } });
        for (const name of ['LMSInitialize', 'LMSSetValue', 'LMSGetValue', 'LMSCommit', 'LMSFinish']) {
          const f = window.API[name].bind(window.API);
          window.API[name] = (...a) => { const r = f(...a); window.calls.push([name, ...a.map(String), String(r)]); return r; };
        }
      </script><iframe id="sco" src="/package/index.html" style="width:1024px;height:768px;border:0"></iframe>`);
      return;
    } else if (url.pathname === '/scorm12.js') {
      file = scormAgain;
    } else if (url.pathname.startsWith('/package/')) {
      file = path.join(root, decodeURIComponent(url.pathname.slice('/package/'.length)));
      if (!file.startsWith(root + path.sep)) file = null;
    }
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file).toLowerCase()] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

test('SCORM: manifest lists every file; the platform hears initialize, location, status, time, commit and finish', async () => {
  const zips = fs.readdirSync(scormDir);
  assert.deepEqual(zips, ['浏览器测试课件.zip']);
  const unpacked = path.join(work, 'unpacked');
  execFileSync('python3', ['-m', 'zipfile', '-e', path.join(scormDir, zips[0]), unpacked]);
  const manifest = fs.readFileSync(path.join(unpacked, 'imsmanifest.xml'), 'utf8');
  const listed = [...manifest.matchAll(/<file href="([^"]+)"/g)].map((m) => decodeURIComponent(m[1])).sort();
  const files = [];
  const walk = (d, rel) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      if (e.isDirectory()) walk(path.join(d, e.name), rel + e.name + '/');
      else if (rel + e.name !== 'imsmanifest.xml') files.push(rel + e.name);
    }
  };
  walk(unpacked, '');
  assert.deepEqual(listed, files.sort());
  assert.match(manifest, /adlcp:scormtype="sco" href="index.html"/);
  assert.equal((manifest.match(/<organization /g) || []).length, 1);

  const server = await startPlatform(unpacked);
  const base = `http://127.0.0.1:${server.address().port}`;
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 800 });
    await page.goto(`${base}/host.html`, { waitUntil: 'load' });
    const frame = () => page.frames().find((f) => f.url().includes('/package/index.html'));
    await page.waitForFunction(() => window.calls.some((c) => c[0] === 'LMSCommit'));
    const values = () => page.evaluate(() => ({
      location: window.API.cmi.core.lesson_location, status: window.API.cmi.core.lesson_status,
      calls: window.calls }));
    let v = await values();
    assert.deepEqual(v.calls[0].slice(0, 3), ['LMSInitialize', '', 'true']);
    assert.equal(v.location, '1');
    assert.equal(v.status, 'incomplete');

    // Over http the animation plays in Ruffle.
    await frame().waitForSelector('.vl-animation ruffle-player', { timeout: 15000 });

    const sco = frame();
    await sco.click('.vl-next');
    await page.waitForFunction(() => window.API.cmi.core.lesson_location === '2');
    assert.equal((await values()).status, 'incomplete');
    await sleep(GUARD_MS + 100);
    await sco.click('.vl-next');
    await page.waitForFunction(() => window.API.cmi.core.lesson_status === 'completed');

    // Leaving the lesson commits and finishes.
    await page.evaluate(() => { document.getElementById('sco').src = 'about:blank'; });
    await page.waitForFunction(() => window.calls.some((c) => c[0] === 'LMSFinish'));
    v = await values();
    const names = v.calls.map((c) => c[0]);
    assert.ok(names.lastIndexOf('LMSCommit') < names.lastIndexOf('LMSFinish'));
    const time = v.calls.find((c) => c[0] === 'LMSSetValue' && c[1] === 'cmi.core.session_time');
    assert.ok(time, 'session time set');
    assert.match(time[2], /^\d{4}:\d{2}:\d{2}\.\d{2}$/);
    assert.equal(time[3], 'true');
    assert.ok(v.calls.filter((c) => c[0] === 'LMSSetValue').every((c) => c[3] === 'true'),
              JSON.stringify(v.calls));
    await page.close();

    // A second visit resumes where the reader left off.
    const again = await browser.newPage();
    await again.goto(`${base}/host.html?resume=2`, { waitUntil: 'load' });
    await again.waitForFunction(() => window.calls.some((c) => c[0] === 'LMSCommit'));
    const resumed = again.frames().find((f) => f.url().includes('/package/index.html'));
    assert.equal(await resumed.evaluate(() => window.velunarPlayer.currentPage()), 2);
    await again.close();
  } finally {
    server.close();
  }
});

test('SCORM package alone (no platform) runs as the web lesson does', async () => {
  const unpacked = path.join(work, 'unpacked');
  const page = await openLesson(pathToFileURL(path.join(unpacked, 'index.html')).href);
  await checkComponents(page, 1);
  await page.keyboard.press('End');
  assert.equal(await currentPage(page), 3);
  assert.deepEqual(page.scriptErrors, []);
  await page.close();
});
