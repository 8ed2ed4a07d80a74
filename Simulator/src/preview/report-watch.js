(function () {
  // A page drawn by the watch asks five times a second for the script beside it, which names the
  // latest drawing; a newer one reloads the page, and the browser keeps where the player had
  // scrolled. A script, not a request: a page opened from disk may load scripts beside it, and
  // needs no server.
  var me = document.getElementById('watch');
  var stamp = me.getAttribute('data-stamp');
  var source = me.getAttribute('data-source');
  window.zephyrunDrawn = function (drawn) {
    if (drawn !== stamp) location.reload();
  };
  var asked = 0;
  setInterval(function () {
    var s = document.createElement('script');
    s.src = source + '?' + (++asked);
    s.onload = s.onerror = function () { s.remove(); };
    document.head.appendChild(s);
  }, 200);
})();
