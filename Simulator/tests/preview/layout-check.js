// Added to a copy of the preview's report by browser-check.sh: measures the page as Chromium laid
// it out (getBoundingClientRect, getBBox) and writes what it found into data-layout of <html>.
// The expectations come from the case's .expect file: unit (s or frames), slide (seconds or -).
// It also follows each problem's line link and measures the listing's line spacing.
(function () {
  var failures = [];
  function fail(text) { if (failures.length < 40) failures.push(text); }
  function name(el) {
    var text = (el.textContent || '').replace(/\s+/g, ' ').trim();
    return el.tagName.toLowerCase() + (el.id ? '#' + el.id : '') + ' "' + text.slice(0, 60) + '"';
  }
  function overlaps(a, b) {
    // Boxes that merely touch are fine; half a pixel of tolerance for rounding.
    return Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x) > 0.5 &&
      Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y) > 0.5;
  }
  // A straight map from two (value, position) pairs.
  function linear(pairs) {
    if (pairs.length < 2) return null;
    var a = pairs[0], b = pairs[pairs.length - 1];
    if (a[0] === b[0]) return null;
    var slope = (b[1] - a[1]) / (b[0] - a[0]);
    return { slope: slope, at: function (v) { return a[1] + (v - a[0]) * slope; } };
  }

  function checkPage() {
    var width = document.documentElement.clientWidth;
    if (document.documentElement.scrollWidth > width) {
      fail('the page scrolls sideways: ' + document.documentElement.scrollWidth + ' px wide in ' + width);
    }
    document.querySelectorAll('body *').forEach(function (el) {
      var r = el.getBoundingClientRect();
      if (r.width > 0 && r.height > 0 && (r.left < -0.5 || r.right > width + 0.5)) {
        fail(name(el) + ' leaves the page (' + Math.round(r.left) + ' to ' + Math.round(r.right) + ' in ' + width + ')');
      }
    });
  }

  function checkChart(svg, number) {
    var view = svg.viewBox.baseVal;
    var where = 'chart ' + number + ' (' + svg.getAttribute('class') + ')';
    var texts = Array.prototype.slice.call(svg.querySelectorAll('text'));
    var boxes = texts.map(function (t) { return t.getBBox(); });
    boxes.forEach(function (b, i) {
      if (b.x < view.x - 0.5 || b.y < view.y - 0.5 || b.x + b.width > view.x + view.width + 0.5 ||
          b.y + b.height > view.y + view.height + 0.5) {
        fail(where + ': "' + texts[i].textContent + '" leaves its chart (' + Math.round(b.x) + ',' + Math.round(b.y) +
          ' ' + Math.round(b.width) + 'x' + Math.round(b.height) + ')');
      }
      for (var j = 0; j < i; j++) {
        if (overlaps(b, boxes[j])) fail(where + ': "' + texts[i].textContent + '" overlaps "' + texts[j].textContent + '"');
      }
    });

    // The value scale from the grid lines and their tick labels, in document order.
    var grid = svg.querySelectorAll('line.grid');
    var yTicks = svg.querySelectorAll('text.tick.y');
    var pairs = [];
    for (var k = 0; k < grid.length && k < yTicks.length; k++) {
      pairs.push([parseFloat(yTicks[k].textContent), Number(grid[k].getAttribute('y1'))]);
    }
    var y = linear(pairs);
    if (!y) { fail(where + ': no value scale'); return; }
    if (y.slope >= 0) fail(where + ': higher values are not drawn higher');
    pairs.forEach(function (p) {
      if (Math.abs(y.at(p[0]) - p[1]) > 0.6) fail(where + ': the tick ' + p[0] + ' is off the scale');
    });

    // Each reference line at the value its label names, its label beside it or joined to it.
    var base = null;
    var refs = Array.prototype.slice.call(svg.querySelectorAll('g.reference')).map(function (g) {
      var label = g.querySelector('text').textContent;
      var m = /^(?:your )?(base|base \+ cap|base \u2212 fall cap|jumpMult) (\S+)$/.exec(label);
      return { g: g, label: label, kind: m && m[1], number: m ? parseFloat(m[2]) : NaN };
    });
    refs.forEach(function (r) { if (r.kind === 'base') base = r.number; });
    refs.forEach(function (r) {
      var line = r.g.querySelector('line.ref');
      var drawn = Number(line.getAttribute('y1'));
      if (!r.kind || isNaN(r.number)) { fail(where + ': unreadable reference label "' + r.label + '"'); return; }
      var value = r.kind === 'base + cap' ? base + r.number : r.kind === 'base \u2212 fall cap' ? base - r.number : r.number;
      // A label's number is rounded to three digits.
      var slack = 1 + Math.abs(y.slope) * Math.abs(r.number) * 0.005;
      if (isNaN(value) || Math.abs(y.at(value) - drawn) > slack) {
        fail(where + ': "' + r.label + '" is drawn at y ' + drawn + ', its value ' + value + ' is at ' + y.at(value).toFixed(1));
      }
      var box = r.g.querySelector('text').getBBox();
      var middle = box.y + box.height / 2;
      var leader = r.g.querySelector('line.leader');
      var joined = leader && Math.abs(Number(leader.getAttribute('y1')) - drawn) < 0.6 &&
        Math.abs(Number(leader.getAttribute('y2')) - middle) < 3;
      if (Math.abs(middle - drawn) > 3 && !joined) fail(where + ': "' + r.label + '" stands away from its line');
    });

    // Time from the x tick labels.
    var xTicks = svg.querySelectorAll('text.tick.x');
    var tPairs = [];
    xTicks.forEach(function (t) { tPairs.push([parseFloat(t.textContent), Number(t.getAttribute('x'))]); });
    var x = linear(tPairs);
    if (!x || x.slope <= 0) { fail(where + ': no time scale'); return; }
    svg.querySelectorAll('rect.slide').forEach(function (rect) {
      slides++;
      var width = Number(rect.getAttribute('width'));
      var seconds = width / x.slope;
      // Positions are written to a tenth of a unit.
      if (expected.slide !== '-' && Math.abs(width - Number(expected.slide) * x.slope) > 0.5) {
        fail(where + ': the slide band is ' + seconds.toFixed(3) + ' ' + expected.unit + ' wide, not ' + expected.slide);
      }
    });
  }

  function checkReadout() {
    var svg = document.querySelector('svg.chart');
    var box = svg.getBoundingClientRect();
    svg.dispatchEvent(new MouseEvent('mousemove', { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2, bubbles: true }));
    var readout = document.getElementById('readout-' + svg.getAttribute('data-leg')).textContent;
    var m = /^at (-?[0-9.e+-]+) (\S+)  \|  yours: SPEEDMULT /.exec(readout);
    if (!m || m[2] !== expected.unit) fail('the pointer readout does not name the unit ' + expected.unit + ': "' + readout + '"');
  }

  // Each line number of a problem or note leads to its line of the listing and opens the listing.
  function checkLineLinks() {
    var listing = document.querySelector('details.file');
    document.querySelectorAll('#problems .where, #notes .line').forEach(function (where) {
      var m = /^Line ([0-9]+)/.exec(where.textContent);
      if (m && !where.querySelector('a.to-line[href="#line-' + m[1] + '"]')) fail('"' + where.textContent + '" is no link to its line');
    });
    document.querySelectorAll('#problems a.to-line, #notes a.to-line').forEach(function (a) {
      var target = document.getElementById(a.getAttribute('href').slice(1));
      if (!target || !listing || !listing.contains(target)) { fail('"' + a.textContent + '" leads to no line of the listing'); return; }
      listing.open = false;
      a.click();
      if (!listing.open || target.offsetHeight === 0) fail('"' + a.textContent + '" does not open the listing at its line');
    });
  }

  // The listing shows one line of the file per line of the page, with no blank line between two.
  function checkListing() {
    var items = document.querySelectorAll('details.file li');
    for (var i = 1; i < items.length; i++) {
      var gap = items[i].getBoundingClientRect().top - items[i - 1].getBoundingClientRect().bottom;
      if (gap > 1) { fail('the listing leaves ' + Math.round(gap) + ' px between lines ' + i + ' and ' + (i + 1)); return; }
    }
  }

  var expected = JSON.parse(document.getElementById('layout-expected').textContent);
  var slides = 0;
  window.addEventListener('load', function () {
    try {
      checkLineLinks();
      document.querySelectorAll('details').forEach(function (d) { d.open = true; });
      checkListing();
      checkPage();
      document.querySelectorAll('svg.chart').forEach(checkChart);
      if (expected.slide !== '-' && slides === 0) fail('no slide band drawn');
      checkReadout();
      if (document.documentElement.hasAttribute('data-injected')) {
        fail('a script from the settings file ran: ' + document.documentElement.getAttribute('data-injected'));
      }
    } catch (e) {
      fail('the check itself failed: ' + e);
    }
    document.documentElement.setAttribute('data-layout', 'width:' + document.documentElement.clientWidth +
      ' failures:' + failures.length);
    var list = document.createElement('pre');
    list.id = 'layout-failures';
    list.textContent = failures.join('\n');
    document.body.appendChild(list);
  });
})();
