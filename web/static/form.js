// The evaluator's form. Each change is saved after a short pause; the
// progress, the save state and the list of values still at 0 follow the
// fields. A save the server refuses because the file changed since the
// page was made reloads the page and puts back what was typed; a changed
// outline reloads it too and lists what could not be saved. Without this
// script the form still works: its buttons POST every field.
(function () {
  'use strict';
  var form = document.getElementById('values');
  if (!form || !window.fetch || !window.URLSearchParams) return;

  var Pause = 700;          // ms after the last keystroke before a save
  var Retry = 5000;         // ms before a save that met no server is tried again
  var Every = 20000;        // ms between two questions whether the file or the outline changed
  var Kept = 'vornweb-kept';
  var state = document.getElementById('state');
  var progress = document.getElementById('progress');
  var zeroCount = document.getElementById('zero-count');
  var zeros = document.getElementById('zeros');
  var outline = form.getAttribute('data-outline');
  var askPath = form.getAttribute('data-ask');
  var fields = Array.prototype.slice.call(form.querySelectorAll('input[type=number]'));
  var pending = {};         // field name -> value typed and not saved yet
  var timer = null;
  var saving = false;
  var leaving = false;
  var outlineChanged = false;
  var saves = 0;            // saves begun, so that an answer to ask() from before one is set aside

  function show(kind, text) {
    state.setAttribute('data-state', kind);
    state.textContent = text;
  }

  function has(object, name) { return Object.prototype.hasOwnProperty.call(object, name); }

  function hasPending() {
    for (var name in pending) if (has(pending, name)) return true;
    return false;
  }

  // The whole number a field holds, '' counting as 0; null when it holds
  // anything else or a number outside 0 to 100.
  function valueOf(field) {
    var text = field.value.trim();
    if (text === '') return field.validity.badInput ? null : 0;
    if (!/^[0-9]{1,3}$/.test(text)) return null;
    var value = Number(text);
    return value <= 100 ? value : null;
  }

  function pathOf(field) {
    var leaf = field.closest('fieldset');
    var label = form.querySelector('label[for="' + field.id + '"]');
    return (leaf ? leaf.getAttribute('data-path') : '') + ': ' + (label ? label.textContent : '');
  }

  function countText(count) {
    if (count === 0) return 'No value is still at 0.';
    return count + (count === 1 ? ' value is' : ' values are') +
      ' still at 0. A 0 is a value like any other; follow a link to change one.';
  }

  // The progress and the count of zeros follow each keystroke; the list of
  // links to zeros (the first `shown` of them) is made anew after a pause,
  // since a large outline has tens of thousands of fields.
  var shown = Number(zeros.getAttribute('data-shown')) || 100;
  var more = document.getElementById('zeros-more');
  var isZero = [];
  var zeroTotal = 0;
  var listTimer = null;

  function rebuildList() {
    var list = document.createDocumentFragment();
    var listed = 0;
    for (var k = 0; k < fields.length && listed < shown; ++k) {
      if (!isZero[k]) continue;
      var item = document.createElement('li');
      var link = document.createElement('a');
      link.href = '#' + fields[k].id;
      link.textContent = pathOf(fields[k]);
      item.appendChild(link);
      list.appendChild(item);
      listed++;
    }
    zeros.replaceChildren(list);
    var rest = zeroTotal - listed;
    more.textContent = rest > 0 ? 'The list shows the first ' + listed + '; ' + rest +
      (rest === 1 ? ' more is' : ' more are') + ' at 0.' : '';
  }

  // With a field, after that field changed; without, counted anew.
  function refreshSummary(field) {
    if (field) {
      var k = Number(field.id.slice(1));
      var zero = valueOf(field) === 0;
      if (fields[k] === field && isZero[k] !== zero) {
        isZero[k] = zero;
        zeroTotal += zero ? 1 : -1;
      }
    } else {
      isZero = fields.map(function (each) { return valueOf(each) === 0; });
      zeroTotal = isZero.filter(Boolean).length;
    }
    progress.textContent = (fields.length - zeroTotal) + ' of ' + fields.length + ' values entered';
    zeroCount.textContent = countText(zeroTotal);
    clearTimeout(listTimer);
    listTimer = setTimeout(rebuildList, field ? 250 : 0);
  }

  function keep(kept) {
    try { sessionStorage.setItem(Kept, JSON.stringify(kept)); } catch (e) { /* nothing kept */ }
  }

  function merge(into, from) {
    for (var name in from) if (has(from, name) && !has(into, name)) into[name] = from[name];
    return into;
  }

  function reload() {
    leaving = true;
    window.location.reload();
  }

  // The outline changed under the page: the cells typed and not saved
  // belong to the old outline, so they are not put back into the new one
  // but listed by name after the reload.
  function reloadForOutline(cells) {
    var lines = [];
    for (var name in cells) {
      var field = form.elements[name];
      if (has(cells, name) && field) lines.push(pathOf(field) + ' = ' + cells[name]);
    }
    keep({ outline: lines });
    reload();
  }

  function schedule(delay) {
    clearTimeout(timer);
    timer = setTimeout(function () { save(false); }, delay);
  }

  function save(finish) {
    clearTimeout(timer);
    if (outlineChanged) { reloadForOutline(pending); return; }
    if (saving) { schedule(Pause); return; }
    if (!hasPending() && !finish) {
      if (state.getAttribute('data-state') !== 'error') show('saved', 'saved');
      return;
    }
    var sending = pending;
    pending = {};
    var body = new URLSearchParams();
    body.set('csrf', form.elements.csrf.value);
    body.set('version', form.elements.version.value);
    for (var name in sending) if (has(sending, name)) body.set(name, sending[name]);
    if (finish) body.set('finish', '1');
    saving = true;
    saves++;
    show('saving', 'saving\u2026');
    fetch(form.action, {
      method: 'POST', body: body, credentials: 'same-origin', redirect: 'error',
      headers: { 'Accept': 'application/json' }
    }).then(function (response) {
      return response.json().catch(function () { return {}; }).then(function (answer) {
        saving = false;
        if (response.status === 200 && typeof answer.version === 'string') {
          form.elements.version.value = answer.version;
          if (finish) { reload(); return; }
          if (hasPending()) { show('pending', 'not saved yet'); schedule(Pause); return; }
          show('saved', answer.saved ? 'saved ' + answer.saved : 'saved');
        } else if (response.status === 409 && answer.refused === 'stale') {
          keep({ cells: merge(pending, sending) });
          reload();
        } else if (response.status === 409 && answer.refused === 'outline') {
          reloadForOutline(merge(pending, sending));
        } else if (response.status === 403) {
          merge(pending, sending);
          show('error', 'not saved: this session has ended; open your link again');
        } else {
          merge(pending, sending);
          show('error', 'not saved: the server refused the save (' + response.status + ')' +
            (typeof answer.message === 'string' ? ': ' + answer.message : ''));
        }
      });
    }, function () {
      saving = false;
      merge(pending, sending);
      show('error', 'not saved: the server cannot be reached; trying again');
      schedule(Retry);
    });
  }

  function changed(field) {
    var value = valueOf(field);
    if (value === null) {
      field.setAttribute('aria-invalid', 'true');
      delete pending[field.name];
      show('error', 'not saved: a value is a whole number from 0 to 100');
      clearTimeout(timer);
    } else {
      field.removeAttribute('aria-invalid');
      pending[field.name] = String(value);
      show('pending', 'not saved yet');
      schedule(Pause);
    }
  }

  function notice(text, extra) {
    var paragraph = document.createElement('p');
    paragraph.id = 'notice';
    paragraph.className = 'notice warn';
    paragraph.setAttribute('role', 'alert');
    paragraph.textContent = text;
    var old = document.getElementById('notice');
    if (old) old.replaceWith(paragraph); else document.querySelector('main').prepend(paragraph);
    if (extra) paragraph.appendChild(extra);
    return paragraph;
  }

  // What this tab typed before a refused save reloaded it: put back over
  // the saved values and left for the evaluator to save, or, after a
  // change of the outline, listed.
  function restoreKept() {
    var text = null;
    try { text = sessionStorage.getItem(Kept); sessionStorage.removeItem(Kept); } catch (e) { return; }
    if (!text) return;
    var kept;
    try { kept = JSON.parse(text); } catch (e) { return; }
    if (kept && Array.isArray(kept.outline)) {
      var list = document.createElement('ul');
      kept.outline.forEach(function (line) {
        var item = document.createElement('li');
        item.textContent = String(line);
        list.appendChild(item);
      });
      notice('The outline has changed since the page was made, so the page now shows the new outline. ' +
        (kept.outline.length ? 'These values you typed were not saved; please enter them again where they ' +
          'belong now:' : 'Please look over your values again.'), kept.outline.length ? list : null);
      return;
    }
    var cells = kept ? kept.cells : null;
    if (!cells) return;
    var any = false;
    for (var name in cells) {
      var field = form.elements[name];
      if (!has(cells, name) || !field || field.type !== 'number') continue;
      field.value = String(cells[name]);
      field.classList.add('kept');
      pending[name] = String(cells[name]);
      any = true;
    }
    if (!any) return;
    notice('The file was changed elsewhere (in another tab, in the terminal editor or by a change of the ' +
      'outline), so your last change was not saved. The page now shows the saved file with what you ' +
      'typed put back (marked): check it and press Save.');
    show('unsaved', 'not saved');
  }

  // Whether the outline or the file changed since the page was made. A new
  // outline is announced. When the page is shown again (`shown`), another
  // tab's save reloads it if nothing was typed here since, so that it shows
  // the values as they are; a page that has typed values learns of the
  // change at its next save instead, which puts them back over the file.
  function ask(shown) {
    if (!askPath || saving || leaving || document.hidden) return;
    var before = saves;
    fetch(askPath, { credentials: 'same-origin', redirect: 'error', headers: { 'Accept': 'application/json' } })
      .then(function (response) { return response.ok ? response.json() : null; })
      .then(function (answer) {
        if (!answer || saving || leaving || saves !== before) return;
        if (typeof answer.outline === 'string' && answer.outline !== outline) {
          if (outlineChanged) return;
          outlineChanged = true;
          var button = document.createElement('button');
          button.type = 'button';
          button.textContent = 'Show the new outline';
          button.addEventListener('click', function () { reloadForOutline(pending); });
          notice('The outline has changed (the chair rebuilt the weights file). ', button);
          show('unsaved', hasPending() ? 'not saved: the outline changed' : 'the outline changed');
        } else if (shown && typeof answer.version === 'string' && answer.version !== form.elements.version.value &&
                   !hasPending() && !form.querySelector('.kept')) {
          reload();
        }
      })
      .catch(function () { /* asked again at the next turn */ });
  }

  form.addEventListener('input', function (event) {
    if (event.target.type !== 'number') return;
    event.target.classList.remove('kept');
    changed(event.target);
    refreshSummary(event.target);
  });

  form.addEventListener('submit', function (event) {
    event.preventDefault();
    var finish = event.submitter && event.submitter.name === 'finish';
    save(finish);
  });

  window.addEventListener('beforeunload', function (event) {
    if (leaving || (!hasPending() && !saving)) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // A link of the list of zeros puts the cursor in its field, below the
  // bar that stays at the top.
  zeros.addEventListener('click', function (event) {
    var link = event.target.closest('a');
    var field = link ? document.getElementById(link.getAttribute('href').slice(1)) : null;
    if (!field) return;
    event.preventDefault();
    field.focus({ preventScroll: true });
    field.scrollIntoView({ block: 'center' });
    field.select();
  });

  document.addEventListener('visibilitychange', function () { ask(true); });
  setInterval(function () { ask(false); }, Every);
  restoreKept();
  refreshSummary();
})();
