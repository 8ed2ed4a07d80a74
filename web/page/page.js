// The preview page: the plugin's own code (the web module, ZephyrunPreview) draws the report for the
// settings file's bytes; the page shows it beside the file's settings, edits the file's text as the
// player changes a value, and re-reads a file it may watch.
(function () {
  'use strict';
  var $ = function (id) { return document.getElementById(id); };

  function bytesOfHex(hex) {
    hex = hex.replace(/\s+/g, '');
    var bytes = new Uint8Array(hex.length / 2);
    for (var i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.substr(i * 2, 2), 16);
    return bytes;
  }
  // The plugin's default file, as it writes it where none is.
  var defaultFile = bytesOfHex($('default-ini').textContent);

  var file = {
    name: null,            // the picked file's name; null: the default file
    picked: defaultFile,   // its bytes as read
    bytes: defaultFile,    // as edited here
    handle: null,          // a file handle the page may read again (watching)
    modified: 0, size: 0,  // of the last reading through the handle
    changes: 0
  };
  var zephyrun = null;
  var settings = [];
  var rows = {};

  function clock(ms) {
    var d = new Date(ms);
    return [d.getHours(), d.getMinutes(), d.getSeconds()].map(function (n) { return n < 10 ? '0' + n : '' + n; }).join(':');
  }
  function say(text, kind) {
    $('status').textContent = text;
    $('status').className = kind || '';
  }

  // The file's text for reading on the page; the file itself stays bytes.
  function textOf(bytes) {
    if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder('utf-16le').decode(bytes);
    if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder('utf-16be').decode(bytes);
    try {
      return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (e) {
      return new TextDecoder('windows-1252').decode(bytes);
    }
  }

  // Drawing: the report loads in the hidden frame and takes the front once loaded. A drawing asked
  // for while one loads waits, and only the newest of those is drawn.
  var frames = [$('report-a'), $('report-b')];
  var front = 0;
  var loading = null;
  var waiting = null;
  var draws = 0;
  function draw(html, asked, after) {
    waiting = { html: html, asked: asked, after: after };
    if (!loading) drawNext();
  }
  function drawNext() {
    loading = waiting;
    waiting = null;
    var back = frames[1 - front];
    back.onload = function () {
      var was = frames[front].contentWindow;
      var doc = back.contentDocument;
      try {
        back.contentWindow.scrollTo(was.scrollX, was.scrollY);
      } catch (e) { /* the first drawing: nothing scrolled yet */ }
      keepLinksInFrame(doc);
      listenForDrops(doc);
      back.classList.add('front');
      back.removeAttribute('aria-hidden');
      frames[front].classList.remove('front');
      frames[front].setAttribute('aria-hidden', 'true');
      front = 1 - front;
      draws++;
      var job = loading;
      loading = null;
      var took = Math.round(performance.now() - job.asked);
      document.documentElement.setAttribute('data-draws', String(draws));
      document.documentElement.setAttribute('data-drawn-in', String(took));
      if (job.after) job.after(took);
      if (waiting) drawNext();
      else editsWhenFree();
    };
    back.srcdoc = loading.html;
  }
  // A report's links to its own lines (#line-N): in a frame drawn from text a link would resolve
  // against this page's address and load it in the frame; the frame's own fragment is set instead.
  function keepLinksInFrame(doc) {
    doc.addEventListener('click', function (event) {
      var a = event.target.closest && event.target.closest('a[href^="#"]');
      if (!a) return;
      event.preventDefault();
      doc.defaultView.location.hash = a.getAttribute('href');
    });
  }

  function describe() {
    var what = file.name ? 'Your file ' + file.name : "The plugin's default settings file (the one it writes where there is none)";
    if (file.changes) what += ', with ' + file.changes + (file.changes === 1 ? ' change' : ' changes') + ' made here';
    $('where').textContent = what + '.';
    $('show-defaults').hidden = !file.name;
    $('undo').disabled = !file.changes;
    $('changes').textContent = file.changes ? 'The download holds your changes.' : '';
  }

  // The whole page for the file as it is now: report, settings, text.
  function redraw(asked, why) {
    var html, started = performance.now(), computed;
    try {
      html = zephyrun.report(file.bytes);
      settings = zephyrun.settings(file.bytes);
      computed = Math.round(performance.now() - started);
      document.documentElement.setAttribute('data-computed-in', String(computed));
    } catch (e) {
      say('The plugin\'s code failed on this file: ' + e, 'failed');
      return;
    }
    showSettings();
    showText();
    describe();
    draw(html, asked, function (took) {
      if (why === 'saved') {
        say('Watching ' + file.name + ': drawn at ' + clock(Date.now()) + ' from the save of ' + clock(file.modified) +
          ', in ' + took + ' ms (the course ' + computed + ' ms).', 'watching');
      } else {
        say('Drawn at ' + clock(Date.now()) + ', in ' + took + ' ms (the course ' + computed + ' ms).' + (file.handle ? ' Watching ' + file.name +
          ': save it in your editor and the report redraws.' : ''), file.handle ? 'watching' : '');
      }
    });
  }

  function showText() {
    var before = {};
    textOf(file.picked).split('\n').forEach(function (line) { before[line] = (before[line] || 0) + 1; });
    var out = $('edited-text');
    out.textContent = '';
    textOf(file.bytes).split('\n').forEach(function (line, i, all) {
      var text = line + (i < all.length - 1 ? '\n' : '');
      if (before[line]) {
        before[line]--;
        out.appendChild(document.createTextNode(text));
      } else {
        var mark = document.createElement('mark');
        mark.textContent = text;
        out.appendChild(mark);
      }
    });
  }

  // The settings, one row each: numbers as a slider and a field, switches as a box, keys and
  // buttons as a choice, other texts as a field.
  function nice(x) { return Number(x.toPrecision(12)).toString(); }
  function sliderRange(s, value) {
    var def = Number(s['default']);
    var lo, hi;
    if (s.min !== null && s.max !== null && s.max - s.min <= 100 * Math.max(Math.abs(def), 1)) {
      lo = s.min; hi = s.max;
    } else {
      // A wide or open range: a span about the default, which the field may leave.
      var span = Math.max(Math.abs(def) * 4, s.type === 'int' ? 4 : 1);
      lo = s.min !== null ? Math.max(s.min, def - span) : def >= 0 ? 0 : def - span;
      hi = s.max !== null ? Math.min(s.max, def + span) : def + span;
    }
    if (isFinite(value)) { lo = Math.min(lo, value); hi = Math.max(hi, value); }
    var step = s.type === 'int' ? 1 : Math.pow(10, Math.floor(Math.log10((hi - lo) / 1000)));
    if (!isFinite(step) || step <= 0) step = 'any';
    return { lo: lo, hi: hi, step: step };
  }
  function rowKind(s) {
    if (s.type === 'bool') return 'bool';
    if (s.type === 'int' || s.type === 'float') return 'number';
    return s.choices && s.choices.length ? 'choice' : 'text';
  }
  function idOf(s) { return 'setting-' + s.section + '-' + s.key; }

  function showSettings() {
    var box = $('settings');
    var shown = Object.keys(rows).join('\n');
    var wanted = settings.map(function (s) { return s.section + '.' + s.key + '.' + rowKind(s) + '.' + (s.choices || []).join(','); }).join('\n');
    if (box.getAttribute('data-shape') !== wanted || !shown) {
      build(box);
      box.setAttribute('data-shape', wanted);
    }
    settings.forEach(function (s) { rows[s.section + '.' + s.key].update(s); });
  }
  function build(box) {
    box.textContent = '';
    rows = {};
    var section = null;
    settings.forEach(function (s) {
      if (s.section !== section) {
        section = s.section;
        var h = document.createElement('h3');
        h.textContent = '[' + section + ']';
        box.appendChild(h);
      }
      var row = makeRow(s);
      rows[s.section + '.' + s.key] = row;
      box.appendChild(row.element);
    });
  }
  function makeRow(s) {
    var kind = rowKind(s);
    var el = document.createElement('div');
    el.className = 'setting ' + kind;
    el.setAttribute('data-setting', s.section + '.' + s.key);
    var name = document.createElement('label');
    name.className = 'name';
    name.htmlFor = idOf(s);
    name.textContent = s.key;
    el.appendChild(name);
    var info = document.createElement('div');
    info.className = 'info';
    var field, slider = null, select = null;
    if (kind === 'bool') {
      field = document.createElement('input');
      field.type = 'checkbox';
      field.addEventListener('change', function (event) { change(s, field.checked ? 'true' : 'false', event); });
    } else if (kind === 'choice') {
      field = select = document.createElement('select');
      field.addEventListener('change', function (event) { change(s, field.value, event); });
    } else {
      field = document.createElement('input');
      field.type = 'text';
      field.spellcheck = false;
      field.autocomplete = 'off';
      if (kind === 'number') {
        field.inputMode = 'decimal';
        slider = document.createElement('input');
        slider.type = 'range';
        slider.className = 'control';
        slider.setAttribute('aria-label', s.key);
        slider.addEventListener('input', function (event) {
          field.value = slider.value;
          change(s, slider.value, event);
        });
        el.appendChild(slider);
      }
      field.addEventListener('input', function (event) {
        if (slider && field.value.trim() !== '' && isFinite(Number(field.value))) place(slider, s, Number(field.value));
        change(s, field.value, event);
      });
    }
    field.className = 'field';
    field.id = idOf(s);
    el.appendChild(field);
    el.appendChild(info);

    function update(now) {
      s = now;
      var editing = document.activeElement === field || document.activeElement === slider;
      if (kind === 'bool') {
        field.checked = now.inForce === 'true';
      } else if (kind === 'choice') {
        var options = now.choices.slice();
        if (options.indexOf(now.inForce) < 0) options.unshift(now.inForce);
        if (select.options.length !== options.length || select.value !== now.inForce) {
          select.textContent = '';
          options.forEach(function (c) {
            var o = document.createElement('option');
            o.value = c;
            o.textContent = c === '' ? '(none)' : c;
            select.appendChild(o);
          });
          select.value = now.inForce;
        }
      } else if (!editing) {
        field.value = now.inForce;
        if (slider) place(slider, now, Number(now.inForce));
      }
      el.classList.toggle('changed', kind === 'number' ? Number(now.inForce) !== Number(now['default']) : now.inForce !== now['default']);
      info.textContent = '';
      var parts = [['in force ', now.inForce], ['default ', now['default']]];
      if (now.rule) parts.push(['', now.rule]);
      parts.forEach(function (p, i) {
        if (i) info.appendChild(document.createTextNode(' · '));
        info.appendChild(document.createTextNode(p[0]));
        var b = document.createElement('b');
        b.textContent = p[1] === '' ? '""' : p[1];
        info.appendChild(b);
      });
    }
    return { element: el, update: update };
  }
  function place(slider, s, value) {
    var r = sliderRange(s, value);
    slider.min = nice(r.lo);
    slider.max = nice(r.hi);
    slider.step = r.step === 'any' ? 'any' : nice(r.step);
    if (isFinite(value)) slider.value = String(value);
  }

  // Changes made while the page is busy (running the course, loading a drawing) are written into
  // the text together once it is free, then drawn once: a slider dragged draws as fast as it can.
  var edits = [];
  var editsAsked = 0;
  var editsDue = false;
  function change(s, value, event) {
    if (!edits.length) editsAsked = event && event.timeStamp ? event.timeStamp : performance.now();
    edits = edits.filter(function (e) { return e.s.section !== s.section || e.s.key !== s.key; });
    edits.push({ s: s, value: value });
    editsWhenFree();
  }
  function editsWhenFree() {
    if (editsDue || loading || !edits.length) return;
    editsDue = true;
    setTimeout(function () {
      editsDue = false;
      applyEdits();
    }, 0);
  }
  function applyEdits() {
    var now = edits;
    edits = [];
    try {
      now.forEach(function (e) {
        file.bytes = new Uint8Array(zephyrun.edit(file.bytes, e.s.section, e.s.key, e.value));
      });
    } catch (err) {
      say('The plugin\'s code could not edit the file: ' + err, 'failed');
      return;
    }
    file.changes = countChanges();
    redraw(editsAsked, 'edited');
  }
  function countChanges() {
    var a = textOf(file.picked).split('\n'), b = textOf(file.bytes).split('\n');
    var n = Math.abs(a.length - b.length);
    for (var i = 0; i < Math.min(a.length, b.length); i++) if (a[i] !== b[i]) n++;
    return n;
  }

  // The file the player picks, chosen or dropped; read again through its handle where the browser
  // gives one (Chromium), as the program's watch does.
  function open(picked, handle, asked) {
    return picked.arrayBuffer().then(function (buffer) {
      file.name = picked.name;
      file.picked = file.bytes = new Uint8Array(buffer);
      file.handle = handle || null;
      file.modified = picked.lastModified;
      file.size = picked.size;
      file.changes = 0;
      redraw(asked, 'picked');
    }, function (e) {
      say('Cannot read ' + picked.name + ': ' + e, 'failed');
    });
  }
  $('file-input').addEventListener('change', function (event) {
    var picked = event.target.files[0];
    if (picked) open(picked, null, event.timeStamp);
    event.target.value = '';
  });
  $('pick').addEventListener('click', function (event) {
    var asked = event.timeStamp;
    if (!window.showOpenFilePicker) {
      $('file-input').click();
      return;
    }
    window.showOpenFilePicker({
      id: 'zephyrun-ini',
      types: [{ description: 'Zephyrun settings', accept: { 'text/plain': ['.ini'] } }]
    }).then(function (handles) {
      return handles[0].getFile().then(function (picked) { return open(picked, handles[0], asked); });
    }, function (e) {
      // Closed without a pick, or pickers are not allowed here: the plain chooser then.
      if (e && e.name !== 'AbortError') $('file-input').click();
    });
  });
  // A drag over the page or over a report shows the drop zone, a box of this page's own above
  // the frames: the file is taken in this page, since a file handle taken in a report's frame
  // would die with it at the next redraw.
  var zone = $('drop-zone');
  function listenForDrops(doc) {
    doc.addEventListener('dragenter', function (event) {
      if (event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0) zone.hidden = false;
    });
    doc.addEventListener('dragover', function (event) { event.preventDefault(); });
    doc.addEventListener('drop', function (event) {
      event.preventDefault();
      zone.hidden = true;
      if (doc === document && event.target !== zone) take(event);
    });
  }
  zone.addEventListener('dragleave', function (event) {
    if (!event.relatedTarget || !zone.contains(event.relatedTarget)) zone.hidden = true;
  });
  zone.addEventListener('drop', take);
  function take(event) {
    event.preventDefault();
    zone.hidden = true;
    var asked = event.timeStamp;
    var item = event.dataTransfer.items && event.dataTransfer.items[0];
    var dropped = event.dataTransfer.files[0];
    var asHandle = item && item.kind === 'file' && item.getAsFileSystemHandle ? item.getAsFileSystemHandle() : null;
    if (asHandle) {
      asHandle.then(function (handle) {
        if (handle && handle.kind === 'file') return handle.getFile().then(function (f) { return open(f, handle, asked); });
        if (dropped) return open(dropped, null, asked);
      }, function () { if (dropped) open(dropped, null, asked); });
    } else if (dropped) {
      open(dropped, null, asked);
    }
  }
  listenForDrops(document);

  var reading = false;
  setInterval(function () {
    if (!file.handle || reading || !zephyrun) return;
    reading = true;
    var handle = file.handle;
    handle.getFile().then(function (now) {
      if (handle !== file.handle || (now.lastModified === file.modified && now.size === file.size)) return;
      return now.arrayBuffer().then(function (buffer) {
        if (handle !== file.handle) return;
        var hadChanges = file.changes;
        file.picked = file.bytes = new Uint8Array(buffer);
        file.modified = now.lastModified;
        file.size = now.size;
        file.changes = 0;
        redraw(performance.now(), 'saved');
        if (hadChanges) say('Your file was saved outside this page: the changes made here gave way to its text.', 'watching');
      });
    }).catch(function (e) {
      say('Watching ' + file.name + ': it cannot be read just now (moved, deleted, or being saved); trying again.', 'watching');
    }).then(function () { reading = false; });
  }, 250);

  $('show-defaults').addEventListener('click', function (event) {
    file.name = null;
    file.picked = file.bytes = defaultFile;
    file.handle = null;
    file.changes = 0;
    redraw(event.timeStamp, 'defaults');
  });
  $('undo').addEventListener('click', function (event) {
    file.bytes = file.picked;
    file.changes = 0;
    redraw(event.timeStamp, 'undone');
  });
  $('download').addEventListener('click', function () {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([file.bytes], { type: 'application/octet-stream' }));
    a.download = 'Zephyrun.ini';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  });

  ZephyrunPreview().then(function (module) {
    zephyrun = module;
    document.documentElement.setAttribute('data-started-in', String(Math.round(performance.now())));
    redraw(0, 'opened');
  }, function (e) {
    say('The plugin\'s code did not start in this browser: ' + e, 'failed');
  });
})();
