// The chair's page follows the panel: every little while it fetches itself
// anew and, when anything changed, puts the new rows and the new ranking in
// place of the old.
(function () {
  'use strict';
  var Every = 15000;
  var main = document.querySelector('main');
  if (!main || !window.fetch || !window.DOMParser) return;

  function refresh() {
    fetch(window.location.href, { credentials: 'same-origin', redirect: 'error' })
      .then(function (response) { return response.ok ? response.text() : null; })
      .then(function (text) {
        if (text === null) return;
        var fresh = new DOMParser().parseFromString(text, 'text/html').querySelector('main');
        if (fresh && fresh.innerHTML !== main.innerHTML) main.replaceChildren.apply(main, fresh.childNodes);
      }, function () { /* tried again at the next turn */ })
      .then(function () { setTimeout(refresh, Every); });
  }
  setTimeout(refresh, Every);
})();
