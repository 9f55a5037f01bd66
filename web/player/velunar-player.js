// The web lesson's player: shows the pages of window.VELUNAR_LESSON (written by the editor's
// web export) on a 1024×768 stage scaled to the window, with page turns, the page directory,
// the attached resources and the music boxes as the courseware player has them. In a SCORM
// package it also reports to the learning platform.
//
// Every text of the lesson goes into the page through textContent or createTextNode, never as
// markup, so nothing a lesson holds can become HTML or script.
(function () {
  'use strict';

  var lesson = window.VELUNAR_LESSON;
  var root = document.getElementById('velunar-player');
  if (!lesson || !root || !lesson.pages || lesson.pages.length === 0) {
    if (root) root.textContent = '课件数据缺失或没有页面。';
    return;
  }

  // Page turns closer than this to the last accepted one are ignored.
  var PAGE_TURN_GUARD_MS = 800;
  // The music boxes are looked at once a second, as the player's music timer does.
  var MUSIC_TICK_MS = 1000;
  // A swipe turns a page when it runs at least this far across the screen, mostly sideways.
  var SWIPE_MIN_PX = 50;

  var pages = lesson.pages;
  var pageCount = pages.length;
  var stageWidth = lesson.width || 1024;
  var stageHeight = lesson.height || 768;
  var servedOverHttp = location.protocol === 'http:' || location.protocol === 'https:';

  // ---- elements -------------------------------------------------------------------------

  function el(tag, className, text) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }

  function place(e, c) {
    e.style.left = c.left + 'px';
    e.style.top = c.top + 'px';
    e.style.width = c.width + 'px';
    e.style.height = c.height + 'px';
  }

  var stage = el('div', 'vl-stage');
  stage.style.width = stageWidth + 'px';
  stage.style.height = stageHeight + 'px';
  var board = el('div', 'vl-board');
  var backgroundImage = el('img', 'vl-background');
  backgroundImage.alt = '';
  board.appendChild(backgroundImage);
  stage.appendChild(board);

  var bar = el('div', 'vl-bar');
  function barButton(name, text, left) {
    var b = el('button', 'vl-button ' + name, text);
    b.type = 'button';
    b.style.left = left + 'px';
    bar.appendChild(b);
    return b;
  }
  var previousButton = barButton('vl-previous', '◀ 上页', 132);
  var nextButton = barButton('vl-next', '下页 ▶', 222);
  var pageLabel = el('div', 'vl-page-label');
  pageLabel.style.left = '320px';
  bar.appendChild(pageLabel);
  var directoryButton = barButton('vl-directory-button', '目  录', 444);
  var resourcesButton = barButton('vl-resources-button', '附加资源', 536);
  stage.appendChild(bar);

  var directory = el('div', 'vl-directory');
  directory.hidden = true;
  stage.appendChild(directory);

  var resourcesPanel = el('div', 'vl-resources');
  resourcesPanel.hidden = true;
  stage.appendChild(resourcesPanel);

  var viewer = el('div', 'vl-viewer');
  viewer.hidden = true;
  stage.appendChild(viewer);

  // Music plays through audio elements kept here, outside the pages, so global music goes on
  // while pages change.
  var audioShelf = el('div', 'vl-audio');
  audioShelf.hidden = true;

  root.appendChild(stage);
  root.appendChild(audioShelf);

  // ---- scaling ---------------------------------------------------------------------------

  function fitStage() {
    var w = window.innerWidth, h = window.innerHeight;
    var scale = Math.min(w / stageWidth, h / stageHeight);
    if (!(scale > 0)) scale = 1;
    var left = Math.max(0, (w - stageWidth * scale) / 2);
    var top = Math.max(0, (h - stageHeight * scale) / 2);
    stage.style.transform = 'translate(' + left + 'px,' + top + 'px) scale(' + scale + ')';
  }
  window.addEventListener('resize', fitStage);
  fitStage();

  // ---- waiting for the reader's first gesture --------------------------------------------

  // Browsers refuse sound before the reader has touched the page; what was refused starts at
  // the first click, key or touch.
  var waitingForGesture = [];
  function onFirstGesture(action) {
    waitingForGesture.push(action);
  }
  function releaseGestureWaiters() {
    var actions = waitingForGesture;
    waitingForGesture = [];
    actions.forEach(function (a) { a(); });
  }
  ['pointerdown', 'keydown', 'touchstart'].forEach(function (type) {
    window.addEventListener(type, releaseGestureWaiters, true);
  });

  function startPlaying(media, onRefused) {
    var p;
    try {
      p = media.play();
    } catch (e) {
      return;
    }
    if (p && p.catch) {
      p.catch(function (err) {
        if (err && err.name === 'NotAllowedError') onRefused();
      });
    }
  }

  // ---- music boxes -----------------------------------------------------------------------

  // "播放次数": the leading number truncated and kept modulo 256 ("257" plays once).
  function repeatCount(text) {
    var m = /^\s*[-+]?(\d+\.?\d*|\.\d+)/.exec(String(text || ''));
    if (!m) return 0;
    var v = Math.trunc(parseFloat(m[0]));
    return ((v % 256) + 256) % 256;
  }

  // One record per page and music-box number the reader has seen.
  var records = {};
  function recordOf(page, k) {
    var key = page + ':' + k;
    if (!records[key]) records[key] = { page: page, k: k, src: null, auto: false, repeat: 0,
                                        global: false, playsDone: 0, audio: null,
                                        refused: false };
    return records[key];
  }

  // The status words of the media player object: "playing", "stopped", or "" with nothing open.
  function musicStatus(r) {
    if (!r.audio || r.audio.error) return '';
    if (r.refused) return 'playing'; // waiting for the reader's first gesture
    if (r.audio.ended || r.audio.paused) return 'stopped';
    return 'playing';
  }

  function closeMusic(r) {
    if (!r.audio) return;
    r.audio.pause();
    r.audio.removeAttribute('src');
    r.audio.load();
    if (r.audio.parentNode) r.audio.parentNode.removeChild(r.audio);
    r.audio = null;
    r.refused = false;
  }

  function openAndPlay(r) {
    if (musicStatus(r) !== '') closeMusic(r);
    if (!r.src) return;
    var audio = document.createElement('audio');
    audio.preload = 'auto';
    audio.setAttribute('data-page', String(r.page));
    audio.setAttribute('data-box', String(r.k));
    audio.src = r.src;
    audioShelf.appendChild(audio);
    r.audio = audio;
    r.refused = false;
    startPlaying(audio, function () {
      if (r.audio !== audio) return;
      r.refused = true;
      onFirstGesture(function () {
        if (r.audio !== audio) return;
        r.refused = false;
        startPlaying(audio, function () {});
      });
    });
  }

  var musicButtons = {}; // k -> button of the page on screen
  function showIcon(page, k, playing) {
    if (page !== currentPage) return;
    var b = musicButtons[k];
    if (!b) return;
    b.classList.toggle('vl-playing', playing);
    b.setAttribute('aria-pressed', playing ? 'true' : 'false');
  }

  function musicBoxShown(page, c) {
    var r = recordOf(page, c.number);
    r.src = c.src;
    r.auto = !!c.autoPlay;
    r.repeat = repeatCount(c.repeat);
    r.global = !!c.global;
    r.playsDone = 0;
    if (!r.auto) return;
    openAndPlay(r);
    showIcon(page, c.number, true);
    r.playsDone = 1;
  }

  function musicClicked(page, c) {
    var r = recordOf(page, c.number);
    if (musicStatus(r) === 'playing') {
      closeMusic(r);
      showIcon(page, c.number, false);
      return;
    }
    r.src = c.src;
    openAndPlay(r);
    showIcon(page, c.number, true);
    r.playsDone = 1;
  }

  // Before leaving a page: forward stops its non-global boxes, backward every box.
  function leaveMusic(page, forward) {
    Object.keys(records).forEach(function (key) {
      var r = records[key];
      if (r.page !== page || (forward && r.global)) return;
      if (musicStatus(r) !== '') closeMusic(r);
    });
  }

  function musicTick() {
    Object.keys(records).forEach(function (key) {
      var r = records[key];
      if (r.page > currentPage) return;
      if (!r.global && r.page !== currentPage) return;
      var status = musicStatus(r);
      if (status === 'playing') {
        showIcon(r.page, r.k, true);
      } else if (status === 'stopped') {
        closeMusic(r);
        if (r.playsDone < r.repeat) {
          openAndPlay(r);
          showIcon(r.page, r.k, true);
          r.playsDone += 1;
        } else {
          showIcon(r.page, r.k, false);
        }
      }
    });
  }
  setInterval(musicTick, MUSIC_TICK_MS);

  // ---- components ------------------------------------------------------------------------

  var BORDER_CLASSES = ['', 'vl-border-sunken', 'vl-border-raised', 'vl-border-thin-sunken',
                        'vl-border-frame', 'vl-border-single'];

  function boxWithBorder(className, c) {
    var box = el('div', 'vl-component ' + className + ' ' + (BORDER_CLASSES[c.border] || ''));
    place(box, c);
    if (c.background) box.style.backgroundColor = c.background;
    return box;
  }

  function textBox(c) {
    var box = el('div', 'vl-component vl-text', c.text);
    place(box, c);
    var f = c.font || {};
    box.style.fontFamily = f.families || 'serif';
    box.style.fontSize = (f.size || 18) + 'pt';
    box.style.fontWeight = f.bold ? 'bold' : 'normal';
    box.style.fontStyle = f.italic ? 'italic' : 'normal';
    var lines = [];
    if (f.underline) lines.push('underline');
    if (f.strike) lines.push('line-through');
    box.style.textDecoration = lines.length ? lines.join(' ') : 'none';
    box.style.textAlign = ['left', 'center', 'right'][c.align] || 'left';
    box.style.whiteSpace = c.multiLine ? 'pre-wrap' : 'pre';
    box.style.color = c.colour || '#000000';
    return box;
  }

  function pictureBox(c) {
    var box = boxWithBorder('vl-picture', c);
    if (!c.src) return box;
    var img = el('img', 'vl-display-' + (c.display === 1 ? 'scaled' : c.display === 2 ? 'centred' : 'corner'));
    img.alt = '';
    img.src = c.src;
    // An animated picture that is not to play shows its first frame.
    if (!c.animate && /\.gif$/i.test(c.src)) {
      img.addEventListener('load', function () {
        var canvas = el('canvas', img.className);
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        try {
          canvas.getContext('2d').drawImage(img, 0, 0);
          if (img.parentNode) img.parentNode.replaceChild(canvas, img);
        } catch (e) { /* a picture the canvas may not read stays as it is */ }
      }, { once: true });
    }
    box.appendChild(img);
    return box;
  }

  function videoBox(c) {
    var box = boxWithBorder('vl-video', c);
    if (!c.src) return box;
    var video = el('video', 'vl-media');
    video.controls = true;
    video.preload = 'auto';
    video.playsInline = true;
    video.src = c.src;
    box.appendChild(video);
    return box;
  }

  function musicBox(page, c) {
    var b = el('button', 'vl-component vl-music');
    b.type = 'button';
    b.title = c.name;
    b.setAttribute('aria-label', c.name);
    b.setAttribute('aria-pressed', 'false');
    place(b, c);
    musicButtons[c.number] = b;
    b.addEventListener('click', function (event) {
      event.stopPropagation();
      if (c.src) musicClicked(page, c);
    });
    return b;
  }

  var rufflePromise = null;
  function loadRuffle() {
    if (!rufflePromise) {
      rufflePromise = new Promise(function (resolve, reject) {
        window.RufflePlayer = window.RufflePlayer || {};
        window.RufflePlayer.config = { autoplay: 'on', unmuteOverlay: 'hidden', splashScreen: false,
                                       letterbox: 'on', contextMenu: 'off' };
        var s = document.createElement('script');
        s.src = lesson.ruffle;
        s.onload = function () { resolve(window.RufflePlayer); };
        s.onerror = reject;
        document.head.appendChild(s);
      });
    }
    return rufflePromise;
  }

  function animationVideo(box, c) {
    if (!c.video) return;
    var video = el('video', 'vl-media');
    video.preload = 'auto';
    video.loop = true;
    video.playsInline = true;
    video.src = c.video;
    box.appendChild(video);
    startPlaying(video, function () {
      // Played muted until the reader's first gesture brings the sound.
      video.muted = true;
      startPlaying(video, function () {});
      onFirstGesture(function () { video.muted = false; });
    });
  }

  // Over http(s) the movie plays in Ruffle; browsers refuse its WebAssembly from file://, so
  // there (and without Ruffle) the video made of it plays.
  function animationBox(c) {
    var box = el('div', 'vl-component vl-animation');
    place(box, c);
    if (servedOverHttp && lesson.ruffle && c.swf) {
      loadRuffle().then(function (ruffle) {
        if (!box.isConnected) return;
        var player = ruffle.newest().createPlayer();
        player.className = 'vl-media';
        box.appendChild(player);
        player.load({ url: c.swf });
      }).catch(function () {
        if (box.isConnected) animationVideo(box, c);
      });
    } else {
      animationVideo(box, c);
    }
    return box;
  }

  // ---- pages -----------------------------------------------------------------------------

  var currentPage = 0;
  var lastTurn = null;

  function clearPage() {
    var media = board.querySelectorAll('video, audio');
    for (var i = 0; i < media.length; ++i) {
      media[i].pause();
      media[i].removeAttribute('src');
      media[i].load();
    }
    while (board.lastChild && board.lastChild !== backgroundImage) board.removeChild(board.lastChild);
    musicButtons = {};
  }

  function renderPage(n) {
    var page = pages[n - 1];
    currentPage = n;
    pageLabel.textContent = '第 ' + n + ' 页共 ' + pageCount + ' 页';
    previousButton.disabled = n === 1;
    nextButton.disabled = n === pageCount;
    if (page.background) {
      backgroundImage.src = page.background;
      backgroundImage.hidden = false;
    } else {
      backgroundImage.removeAttribute('src');
      backgroundImage.hidden = true;
    }
    // Within a kind, later components lie above earlier ones; between kinds the templates'
    // order decides: pictures, videos, animations, text, music.
    var layer = { picture: 1, video: 2, animation: 3, text: 4, music: 5 };
    page.components.forEach(function (c, i) {
      var e;
      switch (c.kind) {
        case 'text': e = textBox(c); break;
        case 'picture': e = pictureBox(c); break;
        case 'video': e = videoBox(c); break;
        case 'music': e = musicBox(n, c); break;
        case 'animation': e = animationBox(c); break;
        default: return;
      }
      e.setAttribute('data-name', c.name);
      e.style.zIndex = String(layer[c.kind] * 10000 + i + 1);
      board.appendChild(e);
    });
    page.components.forEach(function (c) {
      if (c.kind === 'music' && c.src) musicBoxShown(n, c);
    });
    fillResources(page);
    scorm.pageShown(n);
    document.dispatchEvent(new CustomEvent('velunar:pageshown', { detail: { page: n } }));
  }

  // Turns to page target; ignored within the guard time of the last accepted turn, and for
  // the page on screen.
  function turnTo(target) {
    if (target < 1 || target > pageCount || target === currentPage) return false;
    var now = performance.now();
    if (lastTurn !== null && now - lastTurn < PAGE_TURN_GUARD_MS) return false;
    lastTurn = now;
    closePopups();
    leaveMusic(currentPage, target > currentPage);
    clearPage();
    renderPage(target);
    return true;
  }

  previousButton.addEventListener('click', function () { turnTo(currentPage - 1); });
  nextButton.addEventListener('click', function () { turnTo(currentPage + 1); });

  document.addEventListener('keydown', function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    var target = null;
    switch (event.key) {
      case 'PageDown': case 'ArrowRight': case 'ArrowDown': target = currentPage + 1; break;
      case 'PageUp': case 'ArrowLeft': case 'ArrowUp': target = currentPage - 1; break;
      case 'Home': target = 1; break;
      case 'End': target = pageCount; break;
      case 'Escape': closePopups(); return;
      default: return;
    }
    // Keys inside a playing video's controls stay with the video.
    if (event.target && event.target.tagName === 'VIDEO') return;
    event.preventDefault();
    turnTo(target);
  });

  var touchStart = null;
  stage.addEventListener('touchstart', function (event) {
    if (event.touches.length !== 1) { touchStart = null; return; }
    touchStart = { x: event.touches[0].clientX, y: event.touches[0].clientY };
  }, { passive: true });
  stage.addEventListener('touchend', function (event) {
    if (!touchStart || event.changedTouches.length < 1) return;
    var dx = event.changedTouches[0].clientX - touchStart.x;
    var dy = event.changedTouches[0].clientY - touchStart.y;
    touchStart = null;
    if (Math.abs(dx) < SWIPE_MIN_PX || Math.abs(dx) < 2 * Math.abs(dy)) return;
    turnTo(dx < 0 ? currentPage + 1 : currentPage - 1);
  });

  // ---- page directory --------------------------------------------------------------------

  function closePopups() {
    directory.hidden = true;
    resourcesPanel.hidden = true;
    stopResourceMusic();
  }

  directoryButton.addEventListener('click', function (event) {
    event.stopPropagation();
    var show = directory.hidden;
    closePopups();
    if (!show) return;
    while (directory.firstChild) directory.removeChild(directory.firstChild);
    pages.forEach(function (page, i) {
      var item = el('button', 'vl-directory-item', page.title || ('第 ' + (i + 1) + ' 页'));
      item.type = 'button';
      if (i + 1 === currentPage) item.classList.add('vl-current');
      item.addEventListener('click', function () {
        directory.hidden = true;
        turnTo(i + 1);
      });
      directory.appendChild(item);
    });
    directory.hidden = false;
  });

  // ---- attached resources ----------------------------------------------------------------

  var resourceMusic = null;
  var resourceRows = [];
  var resourceSelected = -1;
  var resourcesList = el('div', 'vl-resources-list');
  var demoButton = el('button', 'vl-button vl-demo', '演 示');
  demoButton.type = 'button';
  var resourcesClose = el('button', 'vl-button vl-close', '关 闭');
  resourcesClose.type = 'button';
  resourcesPanel.appendChild(el('div', 'vl-resources-title', '附加资源'));
  resourcesPanel.appendChild(resourcesList);
  resourcesPanel.appendChild(demoButton);
  resourcesPanel.appendChild(resourcesClose);

  function stopResourceMusic() {
    if (resourceMusic) {
      resourceMusic.pause();
      resourceMusic.removeAttribute('src');
      resourceMusic.load();
      resourceMusic = null;
    }
    demoButton.textContent = '演 示';
  }

  function fillResources(page) {
    while (resourcesList.firstChild) resourcesList.removeChild(resourcesList.firstChild);
    resourceRows = page.resources || [];
    resourceSelected = -1;
    resourceRows.forEach(function (r, i) {
      var row = el('div', 'vl-resource-row');
      row.appendChild(el('span', 'vl-resource-category', ' ' + r.category));
      row.appendChild(el('span', 'vl-resource-name', r.name));
      if (!r.src) row.classList.add('vl-missing');
      row.addEventListener('click', function () { selectResource(i); });
      row.addEventListener('dblclick', function () { selectResource(i); demonstrate(); });
      resourcesList.appendChild(row);
    });
    resourcesButton.disabled = resourceRows.length === 0;
  }

  function selectResource(i) {
    resourceSelected = i;
    var rows = resourcesList.children;
    for (var j = 0; j < rows.length; ++j) rows[j].classList.toggle('vl-selected', j === i);
  }

  function demonstrate() {
    if (resourceMusic) { stopResourceMusic(); return; }
    var r = resourceRows[resourceSelected];
    if (!r || !r.src) return;
    switch (r.category) {
      case '音乐':
        resourceMusic = new Audio(r.src);
        resourceMusic.addEventListener('ended', stopResourceMusic);
        startPlaying(resourceMusic, function () {});
        demoButton.textContent = '停 止';
        break;
      case '文档':
        window.open(r.src, '_blank', 'noopener');
        break;
      default:
        openViewer(r);
    }
  }

  resourcesButton.addEventListener('click', function (event) {
    event.stopPropagation();
    var show = resourcesPanel.hidden;
    closePopups();
    resourcesPanel.hidden = !show;
  });
  demoButton.addEventListener('click', demonstrate);
  resourcesClose.addEventListener('click', closePopups);

  function openViewer(r) {
    while (viewer.firstChild) viewer.removeChild(viewer.firstChild);
    var content;
    if (r.category === '图片') {
      content = el('img', 'vl-viewer-content');
      content.alt = '';
      content.src = r.src;
    } else if (r.category === '动画' && servedOverHttp && lesson.ruffle) {
      content = el('div', 'vl-viewer-content');
      loadRuffle().then(function (ruffle) {
        var player = ruffle.newest().createPlayer();
        player.className = 'vl-media';
        content.appendChild(player);
        player.load({ url: r.src });
      });
    } else if (r.category === '动画') {
      content = el('div', 'vl-viewer-content vl-viewer-note',
                    '动画需要通过网页服务器（http/https）打开课件才能播放：' + r.name);
    } else {
      content = el('video', 'vl-viewer-content');
      content.controls = true;
      content.src = r.src;
      startPlaying(content, function () {});
    }
    var end = el('button', 'vl-button vl-viewer-end', '单击此处结束演示');
    end.type = 'button';
    end.addEventListener('click', closeViewer);
    viewer.appendChild(content);
    viewer.appendChild(el('div', 'vl-viewer-status', r.name));
    viewer.appendChild(end);
    viewer.hidden = false;
  }

  function closeViewer() {
    var media = viewer.querySelectorAll('video');
    for (var i = 0; i < media.length; ++i) {
      media[i].pause();
      media[i].removeAttribute('src');
      media[i].load();
    }
    while (viewer.firstChild) viewer.removeChild(viewer.firstChild);
    viewer.hidden = true;
  }

  document.addEventListener('click', function (event) {
    if (!directory.hidden && !directory.contains(event.target)) directory.hidden = true;
  });

  // ---- SCORM 1.2 -------------------------------------------------------------------------

  var scorm = (function () {
    var api = null;
    var seen = {};
    var started = Date.now();
    var finished = false;

    function findApi(win) {
      for (var depth = 0; win && depth < 500; ++depth) {
        try {
          if (win.API) return win.API;
        } catch (e) { /* a window of another origin */ }
        if (!win.parent || win.parent === win) break;
        win = win.parent;
      }
      return null;
    }

    function call(name) {
      try {
        return api[name].apply(api, Array.prototype.slice.call(arguments, 1));
      } catch (e) {
        return 'false';
      }
    }

    // HHHH:MM:SS.SS as SCORM 1.2 writes a time span.
    function sessionTime(ms) {
      var hundredths = Math.floor(ms / 10);
      var h = Math.floor(hundredths / 360000);
      var m = Math.floor(hundredths / 6000) % 60;
      var s = Math.floor(hundredths / 100) % 60;
      var f = hundredths % 100;
      function pad(v, n) { v = String(v); while (v.length < n) v = '0' + v; return v; }
      return pad(Math.min(h, 9999), 4) + ':' + pad(m, 2) + ':' + pad(s, 2) + '.' + pad(f, 2);
    }

    function allSeen() {
      for (var n = 1; n <= pageCount; ++n) if (!seen[n]) return false;
      return true;
    }

    function start() {
      if (!lesson.scorm) return 1;
      api = findApi(window);
      if (!api && window.opener) api = findApi(window.opener);
      if (!api) return 1;
      if (String(call('LMSInitialize', '')) !== 'true') { api = null; return 1; }
      var data = String(call('LMSGetValue', 'cmi.suspend_data') || '');
      var m = /^seen=([\d,]*)$/.exec(data);
      if (m) m[1].split(',').forEach(function (n) { if (n) seen[Number(n)] = true; });
      var status = String(call('LMSGetValue', 'cmi.core.lesson_status') || '');
      if (status !== 'completed' && status !== 'passed') {
        call('LMSSetValue', 'cmi.core.lesson_status', 'incomplete');
      }
      var resume = parseInt(String(call('LMSGetValue', 'cmi.core.lesson_location') || ''), 10);
      return resume >= 1 && resume <= pageCount ? resume : 1;
    }

    function pageShown(n) {
      seen[n] = true;
      if (!api || finished) return;
      call('LMSSetValue', 'cmi.core.lesson_location', String(n));
      call('LMSSetValue', 'cmi.suspend_data', 'seen=' + Object.keys(seen).join(','));
      if (allSeen()) call('LMSSetValue', 'cmi.core.lesson_status', 'completed');
      call('LMSCommit', '');
    }

    function finish() {
      if (!api || finished) return;
      finished = true;
      call('LMSSetValue', 'cmi.core.session_time', sessionTime(Date.now() - started));
      call('LMSCommit', '');
      call('LMSFinish', '');
    }

    window.addEventListener('pagehide', finish);
    window.addEventListener('unload', finish);
    return { start: start, pageShown: pageShown, finish: finish, sessionTime: sessionTime };
  })();

  // ---- start -----------------------------------------------------------------------------

  // What the browser tests and a curious author can ask.
  window.velunarPlayer = {
    currentPage: function () { return currentPage; },
    pageCount: function () { return pageCount; },
    turnTo: turnTo,
    musicStatus: function (page, k) {
      var r = records[page + ':' + k];
      return r ? musicStatus(r) : '';
    },
    repeatCount: repeatCount,
    sessionTime: scorm.sessionTime,
    finish: scorm.finish
  };

  renderPage(scorm.start());
})();
