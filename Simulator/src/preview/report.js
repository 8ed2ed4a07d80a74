(function () {
  var data = JSON.parse(document.getElementById('course-data').textContent);
  function nearest(series, t) {
    var best = null;
    for (var i = 0; i < series.length; i++) {
      if (best === null || Math.abs(series[i][0] - t) < Math.abs(best[0] - t)) best = series[i];
    }
    return best;
  }
  function text(v) { return v === null ? '-' : (Math.round(v * 100) / 100).toString(); }
  document.querySelectorAll('svg.chart').forEach(function (svg) {
    var leg = data.legs[Number(svg.getAttribute('data-leg'))];
    svg.addEventListener('mousemove', function (event) {
      var box = svg.getBoundingClientRect();
      var x = (event.clientX - box.left) * 920 / box.width;
      var t = leg.t0 + (x - data.left) * (leg.t1 - leg.t0) / (920 - data.left - data.right);
      var mine = nearest(leg.yours, t), base = nearest(leg.defaults, t);
      var parts = ['at ' + text(t) + ' ' + data.unit];
      if (mine) parts.push('yours: SPEEDMULT ' + text(mine[1]) + ', FALLSPEEDMULT ' + text(mine[2]) + ', jumpMult ' + text(mine[3]));
      if (base) parts.push('defaults: SPEEDMULT ' + text(base[1]) + ', FALLSPEEDMULT ' + text(base[2]) + ', jumpMult ' + text(base[3]));
      document.getElementById('readout-' + svg.getAttribute('data-leg')).textContent = parts.join('  |  ');
      svg.parentNode.querySelectorAll('line.cursor').forEach(function (c) {
        c.setAttribute('x1', x); c.setAttribute('x2', x);
      });
    });
  });
  // A problem's line number leads to that line of the listing, which it opens first.
  document.querySelectorAll('a.to-line').forEach(function (a) {
    a.addEventListener('click', function () {
      var listing = document.querySelector('details.file');
      if (listing) listing.open = true;
    });
  });
  window.addEventListener('load', function () {
    var charts = 0, lines = 0;
    document.querySelectorAll('svg.chart').forEach(function (svg) {
      if (svg.getBoundingClientRect().width > 0) charts++;
      svg.querySelectorAll('polyline').forEach(function (p) {
        if (p.getBBox().width > 0) lines++;
      });
    });
    var problems = 0;
    document.querySelectorAll('#problems li').forEach(function (li) { if (li.offsetHeight > 0) problems++; });
    document.body.setAttribute('data-check', 'script:ok charts:' + charts + ' lines:' + lines +
      ' problems:' + problems + ' errors:' + window.reportErrors.length);
  });
})();
