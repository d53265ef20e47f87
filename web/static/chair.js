// The chair's page follows the panel: every little while it fetches itself
// anew and, when the rows changed, puts the new rows in place of the old
// and reloads the ranking beside them.
(function () {
  'use strict';
  var Every = 15000;
  var rows = document.getElementById('rows-section');
  if (!rows || !window.fetch || !window.DOMParser) return;

  function refresh() {
    fetch(window.location.href, { credentials: 'same-origin', redirect: 'error' })
      .then(function (response) { return response.ok ? response.text() : null; })
      .then(function (text) {
        if (text === null) return;
        var page = new DOMParser().parseFromString(text, 'text/html');
        var fresh = page.getElementById('rows-section');
        if (!fresh || fresh.innerHTML === rows.innerHTML) return;
        rows.replaceChildren.apply(rows, Array.prototype.slice.call(fresh.childNodes));
        var ranking = document.getElementById('ranking-section');
        var newRanking = page.getElementById('ranking-section');
        var frame = document.getElementById('explanation');
        if (frame && newRanking && newRanking.querySelector('#explanation')) {
          frame.contentWindow.location.reload();
        } else if (ranking && newRanking) {
          ranking.replaceChildren.apply(ranking, Array.prototype.slice.call(newRanking.childNodes));
        }
      }, function () { /* tried again at the next turn */ })
      .then(function () { setTimeout(refresh, Every); });
  }
  setTimeout(refresh, Every);
})();
