// page_editing.js: editing the tune of the file opened. The page keeps the EDIT words the visitor
// made, in steps (Undo and Redo move along them), and the module makes the whole list on the file
// as it was opened each time, as `cuxsum edit` makes it: the ranges, the rounding, the refusals
// and the fixed checksum are the tool's, and the page shows the tool's command for the list. The
// cells of the controller's image are chosen in its heat maps, with the mouse or the keyboard.
'use strict';

const PageEditing = (function () {
  const { $, hex, capital, setStatus, announce, showMessage } = PageWords;

  /**
   * @typedef {{ bytes: Uint8Array, name: string, report: Report, offset: number,
   *   steps: string[][], position: number, forced: boolean,
   *   told: Edited['told'] | null, command: string,
   *   anchor: { map: number, row: number, column: number } | null }} Editing
   */
  /** @type {Editing | null} the file as opened and the edits made on it */
  let editing = null;

  /** The image an edit changes: a chip's upper half, the one the controller reads. */
  function editOffset(/** @type {Report} */ report) {
    return report.kind === 'chip32' ? PageState.romSize : 0;
  }

  function mapsOf(/** @type {Report} */ report, /** @type {number} */ offset) {
    return report.maps.find((maps) => maps.offset === offset);
  }

  /** A file is edited as the tool edits it: a 16 KiB image or a 32 KiB chip whose maps are read. */
  function start(/** @type {Uint8Array} */ bytes, /** @type {string} */ name, /** @type {Report} */ report) {
    const offset = editOffset(report);
    const maps = mapsOf(report, offset);
    const editable = (report.kind === 'rom16' || report.kind === 'chip32') && maps && maps.read;
    editing = editable ? { bytes, name, report, offset, steps: [], position: 0, forced: false,
      told: null, command: '', anchor: null } : null;
    $('edit-section').hidden = !editable;
    showMessage('edit-message', '');
    if (!editable) return;
    const choices = maps.fuel_maps.map((map) => map.map);
    for (const id of ['edit-map', 'copy-from', 'copy-to']) {
      $(id).replaceChildren(...choices.map((n) => new Option('Map ' + n, String(n))));
    }
    $('copy-from').value = String(choices[choices.length - 1]);
    $('edit-rows').value = '0';
    $('edit-columns').value = '0';
    $('edit-value').value = '';
    renderHistory();
  }

  function stop() {
    editing = null;
    $('edit-section').hidden = true;
  }

  /** The named values as the image shown holds them, in the units the tool edits them in. */
  function fillValues() {
    if (!editing) return;
    const maps = mapsOf(PageState.current.report, editing.offset);
    const box = $('values-fields');
    box.replaceChildren();
    /** @param {string} name @param {string} label @param {string} value */
    const field = (name, label, value) => {
      const id = 'value-' + name.replace('.', '-');
      const tag = document.createElement('label');
      tag.htmlFor = id;
      tag.textContent = label;
      const input = document.createElement('input');
      input.id = id;
      input.type = 'text';
      input.autocomplete = 'off';
      input.spellcheck = false;
      input.dataset.name = name;
      input.dataset.shown = value;
      input.value = value;
      box.append(tag, input);
    };
    if (!maps || !maps.read) return;
    for (const map of maps.fuel_maps) {
      if (map.rev_limit === null) continue;
      field('map' + map.map + '.rev_limit', 'Map ' + map.map + ' rev limit (RPM)',
        map.rev_limit_rpm ? String(map.rev_limit_rpm) : '');
    }
    field('base_idle', 'Base idle (RPM)', String(maps.base_idle));
    field('map_lock', 'Map lock (0x00 the tune resistor chooses, 0xFF map 5 only)', hex(maps.map_lock, 2));
  }

  // ---- The cells chosen in the heat maps

  /** @returns {[number, number]} the first and last of "3" or "3-5", or NaNs */
  function span(/** @type {string} */ text) {
    const parts = text.trim().split('-').map((part) => Number(part));
    return parts.length === 1 ? [parts[0], parts[0]] : [parts[0], parts[1]];
  }

  const spanText = (/** @type {number} */ a, /** @type {number} */ b) =>
    a === b ? String(a) : Math.min(a, b) + '-' + Math.max(a, b);

  /** Marks the cells the fields choose in the grid of the chosen map. */
  function markSelection() {
    if (!editing) return;
    const [r1, r2] = span($('edit-rows').value);
    const [c1, c2] = span($('edit-columns').value);
    const map = $('edit-map').value;
    for (const td of document.querySelectorAll('#maps table.editable td')) {
      if (!(td instanceof HTMLElement)) continue;
      const table = td.closest('table');
      const row = Number(td.dataset.row);
      const column = Number(td.dataset.column);
      const chosen = table.dataset.map === map && row >= Math.min(r1, r2) && row <= Math.max(r1, r2) &&
        column >= Math.min(c1, c2) && column <= Math.max(c1, c2);
      td.classList.toggle('chosen', chosen);
      td.setAttribute('aria-selected', chosen ? 'true' : 'false');
    }
  }

  /** A cell chosen: alone, or with `extend` the block from the cell chosen before it. */
  function choose(/** @type {HTMLElement} */ td, /** @type {boolean} */ extend) {
    const map = Number(td.closest('table').dataset.map);
    const row = Number(td.dataset.row);
    const column = Number(td.dataset.column);
    const anchor = extend && editing.anchor && editing.anchor.map === map ? editing.anchor : null;
    if (!anchor) editing.anchor = { map, row, column };
    $('edit-map').value = String(map);
    $('edit-rows').value = spanText(anchor ? anchor.row : row, row);
    $('edit-columns').value = spanText(anchor ? anchor.column : column, column);
    markSelection();
  }

  /**
   * The grids of the controller's image take choices: a click or Enter chooses a cell (with
   * Shift the block from the one before), and typing a number there starts a value for it.
   */
  function decorate() {
    if (!editing) return;
    const part = document.querySelector('#maps .image-maps[data-offset="' + editing.offset + '"]');
    if (!part) return;
    for (const table of part.querySelectorAll('table[role=grid]')) {
      table.classList.add('editable');
      table.setAttribute('aria-describedby', 'edit-keys');
      table.addEventListener('click', (/** @type {MouseEvent} */ event) => {
        const td = /** @type {HTMLElement} */ (event.target).closest('td');
        if (td) choose(td, event.shiftKey);
      });
      table.addEventListener('keydown', (/** @type {KeyboardEvent} */ event) => {
        const td = /** @type {HTMLElement} */ (event.target).closest('td');
        if (!td || event.ctrlKey || event.metaKey || event.altKey) return;
        if (event.key === 'Enter') {
          event.preventDefault();
          choose(td, event.shiftKey);
          $('edit-value').focus();
        } else if (/^[0-9]$/.test(event.key)) {
          event.preventDefault();
          choose(td, false);
          $('edit-operator').value = '=';
          $('edit-value').value = event.key;
          $('edit-value').focus();
        }
      });
    }
    markSelection();
  }

  // ---- The edits: made, undone and redone as a list of words

  /** The image shown again after the list changed, its cells outlined against the file opened. */
  function renderHistory() {
    const list = $('edit-list');
    list.replaceChildren();
    for (const line of editing && editing.told ? editing.told.lines : []) {
      const item = document.createElement('li');
      item.textContent = line;
      list.appendChild(item);
    }
    $('edit-list-part').hidden = !list.children.length;
    $('undo-button').disabled = !editing || editing.position === 0;
    $('redo-button').disabled = !editing || editing.position === editing.steps.length;
    const command = editing && editing.told ? editing.command : '';
    $('edit-command').textContent = command;
    $('edit-command-part').hidden = !command;
  }

  /** The comparison of the edited file with the file opened, for the cells to outline. */
  function comparison() {
    return editing && editing.told ? editing.told.comparison : null;
  }

  /** Another action took over what is shown: its result is no longer the edit list's. */
  function superseded() {
    if (!editing) return;
    editing.told = null;
    renderHistory();
  }

  /**
   * The steps up to `position` made on the file as opened; the list is kept only when the
   * module made them, else the message says why in the library's words and nothing changes.
   * @param {string[][]} steps @param {number} position @param {string} what
   */
  async function run(steps, position, what) {
    if (!editing) return;
    const mine = PageState.ticket;
    const state = editing;
    showMessage('edit-message', '');
    const words = steps.slice(0, position).flat();
    if (!words.length) {
      Object.assign(state, { steps, position, told: null, command: '' });
      PageState.saved = null;
      PageVerdict.show(state.bytes, state.name, state.report, false);
      renderHistory();
      if (PageState.compared) PageComparison.rerunComparison();
      setStatus(what + ': ' + state.name + ' is shown as it was opened.');
      announce(what + '. ' + state.name + ' as it was opened.');
      return;
    }
    const opened = PageState.opened;
    const output = opened.base + '-edited' + opened.ext;
    const label = 'Editing ' + state.name + '…';
    let answer = await PageRequests.work('editImage', [state.bytes, state.name, output, words, state.forced], label);
    if (!answer || mine !== PageState.ticket || state !== editing) return;
    if (answer.objection !== undefined) {
      const go = await PageRequests.confirmOnce('Edit this file anyway?', capital(answer.objection) +
        '. The tool edits it only with --force; the edits are made on these bytes as they are.',
      'Edit it anyway');
      if (mine !== PageState.ticket || state !== editing) return;
      if (!go) {
        refused('Not edited: ' + capital(answer.objection) + '.');
        return;
      }
      state.forced = true;
      answer = await PageRequests.work('editImage', [state.bytes, state.name, output, words, true], label);
      if (!answer || mine !== PageState.ticket || state !== editing) return;
    }
    if (answer.reason !== undefined) {
      refused('Refused: ' + answer.reason + '.');
      return;
    }
    if (answer.result !== 0) {
      refused('Refused by the plug-in: ' + (answer.text || 'no reason given') + ' (result ' +
        answer.result_hex + '); nothing changed.');
      return;
    }
    const file = await PageRequests.encodeFor(answer.bytes, output);
    if (!file || mine !== PageState.ticket || state !== editing) return;
    Object.assign(state, { steps, position, told: answer.told, command: answer.command });
    PageState.saved = { bytes: file, name: output };
    PageVerdict.show(answer.bytes, output, answer.report, false);
    renderHistory();
    if (PageState.compared) PageComparison.rerunComparison();
    const last = answer.told.lines[answer.told.lines.length - 1];
    setStatus(what + ': ' + output + ' is ready to download, its checksum fixed' +
      (answer.settled ? '.' : '; a further run would change it again.'));
    announce(what + '. ' + (what === 'Edited' ? last + '. ' : '') + output + ': ' +
      answer.report.verdict.headline + '. Download saves ' + output + '.');
  }

  function refused(/** @type {string} */ text) {
    showMessage('edit-message', text);
    announce(text);
  }

  /** A new step after those kept: whatever was undone is dropped. */
  function make(/** @type {string[]} */ words) {
    if (!editing || !words.length) return;
    run([...editing.steps.slice(0, editing.position), words], editing.position + 1, 'Edited');
  }

  $('cells-form').addEventListener('submit', (/** @type {SubmitEvent} */ event) => {
    event.preventDefault();
    const value = $('edit-value').value.trim();
    if (!value) {
      refused('Type a value for the cells.');
      $('edit-value').focus();
      return;
    }
    const rows = $('edit-rows').value.trim().replace(/\s+/g, '');
    const columns = $('edit-columns').value.trim().replace(/\s+/g, '');
    // "+=%" is += with the value as a percent.
    const operator = $('edit-operator').value;
    make(['map' + $('edit-map').value + '[' + rows + ',' + columns + ']' + operator.replace('%', '') +
      value + (operator.endsWith('%') ? '%' : '')]);
  });
  $('copy-form').addEventListener('submit', (/** @type {SubmitEvent} */ event) => {
    event.preventDefault();
    make(['map' + $('copy-to').value + '=map' + $('copy-from').value]);
  });
  $('values-form').addEventListener('submit', (/** @type {SubmitEvent} */ event) => {
    event.preventDefault();
    const words = [];
    for (const input of $('values-fields').querySelectorAll('input')) {
      const value = input.value.trim();
      if (value && value !== input.dataset.shown) words.push(input.dataset.name + '=' + value);
    }
    if (!words.length) {
      refused('No value differs from what the image holds: nothing to set.');
      return;
    }
    make(words);
  });
  for (const id of ['edit-map', 'edit-rows', 'edit-columns']) $(id).addEventListener('input', markSelection);
  $('undo-button').addEventListener('click', () => {
    if (editing && editing.position > 0) run(editing.steps, editing.position - 1, 'Undone');
  });
  $('redo-button').addEventListener('click', () => {
    if (editing && editing.position < editing.steps.length) {
      run(editing.steps, editing.position + 1, 'Redone');
    }
  });

  return { start, stop, decorate, fillValues, comparison, superseded };
})();
