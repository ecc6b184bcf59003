// page_requests.js: the page's requests to the module, each through the engine with its progress
// shown and Stop offered: the actions' runs, asked about first where they overwrite something or
// where the tool would refuse them without --force; Advanced's request; the file Download saves.
'use strict';

const PageRequests = (function () {
  const { $, hex, capital, setStatus, announce, showMessage } = PageWords;
  // Far beyond any 14CUX image; a larger file is refused before it is read.
  const LARGEST_FILE = 64 * 1024 * 1024;
  // Work that takes longer than this shows its progress (a test may ask for it at once).
  const progress = { delayMs: 250 };

  let working = 0;
  let workingTimer = null;

  /**
   * Progress and Stop stand after the control that started the work, so that Stop follows it
   * in the Tab order; both are announced when they appear.
   * @param {string} label
   */
  function beginWork(label) {
    working += 1;
    document.querySelector('main').setAttribute('aria-busy', 'true');
    $('working-text').textContent = label;
    if (working === 1) {
      const from = document.activeElement;
      const panel = $('working');
      if (from && $('advanced').contains(from)) $('apply-button').after(panel);
      else if (from && $('edit-section').contains(from)) $('edit-message').before(panel);
      else if (from && $('compare-pick').contains(from)) $('compare-pick').after(panel);
      else $('actions').after(panel);
      workingTimer = setTimeout(() => {
        panel.hidden = false;
        $('bar').hidden = false;
        announce(label + ' Stop ends it.');
      }, progress.delayMs);
    }
  }

  function endWork() {
    working = Math.max(0, working - 1);
    if (working === 0) {
      document.querySelector('main').setAttribute('aria-busy', 'false');
      clearTimeout(workingTimer);
      $('working').hidden = true;
      $('progress').removeAttribute('value');
    }
  }

  /**
   * The module's answer, or null when the run was stopped for a newer choice or by Stop.
   * @template {keyof CuxsumModule} K
   * @param {K} name
   * @param {Parameters<CuxsumModule[K]>} args
   * @param {string} label
   * @returns {Promise<ReturnType<CuxsumModule[K]> | null>}
   */
  async function work(name, args, label) {
    beginWork(label);
    try {
      return await CuxsumEngine.call(name, args);
    } catch (error) {
      if (error.stopped) return null;
      throw error;
    } finally {
      endWork();
    }
  }

  /** @type {FileReader | null} the reader of the file being opened, given up for a newer choice */
  let reading = null;

  /**
   * The file's bytes, read with a progress bar for a large one; null when given up.
   * @param {File} file
   * @returns {Promise<Uint8Array | null>}
   */
  function readBytes(file) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reading = reader;
      beginWork('Reading ' + file.name + '…');
      reader.onprogress = (event) => {
        if (event.lengthComputable) {
          $('progress').max = event.total;
          $('progress').value = event.loaded;
        }
      };
      reader.onload = () => { endWork(); resolve(new Uint8Array(/** @type {ArrayBuffer} */ (reader.result))); };
      reader.onerror = () => { endWork(); reject(reader.error); };
      reader.onabort = () => { endWork(); resolve(null); };
      reader.readAsArrayBuffer(file);
    });
  }

  /** Gives up a file still being read, and whatever the module runs. */
  async function stopAll() {
    if (reading && reading.readyState === FileReader.LOADING) reading.abort();
    await CuxsumEngine.stop();
  }

  /**
   * Asks once before an action that overwrites something or that the tool refuses without
   * --force; resolves true to go ahead.
   * @param {string} title @param {string} text @param {string} confirm
   * @returns {Promise<boolean>}
   */
  function confirmOnce(title, text, confirm) {
    const dialog = $('confirm-dialog');
    $('confirm-title').textContent = title;
    $('confirm-text').textContent = text;
    $('confirm-button').textContent = confirm;
    return new Promise((resolve) => {
      const done = (/** @type {boolean} */ answer) => {
        $('confirm-button').onclick = null;
        $('cancel-button').onclick = null;
        dialog.onclose = null;
        if (dialog.open) dialog.close();
        resolve(answer);
      };
      $('confirm-button').onclick = () => done(true);
      $('cancel-button').onclick = () => done(false);
      dialog.onclose = () => done(false);
      dialog.showModal();
      $('cancel-button').focus();
    });
  }

  /** @param {Uint8Array} bytes @param {string} name */
  async function encodeFor(bytes, name) {
    const opened = PageState.opened;
    if (opened.shape.format_name === 'binary' && name.endsWith('.bin')) return bytes;
    return work('encodeFile', [bytes, opened.shape, name], 'Writing ' + name + '…');
  }

  /**
   * A run's outcome: the module's own reason, the plug-in's refusal with its code, or the image
   * it made, shown and offered for saving, Download then the main button.
   * @param {Outcome} outcome @param {string} name @param {string} done @param {string} messageId
   */
  async function takeOutcome(outcome, name, done, messageId) {
    if (outcome.reason !== undefined) {
      showMessage(messageId, 'Refused: ' + outcome.reason + '.');
      announce('Refused: ' + outcome.reason + '.');
      return;
    }
    if (outcome.result !== 0) {
      const text = 'Refused by the plug-in: ' + (outcome.text || 'no reason given') + ' (result ' +
        outcome.result_hex + ')';
      showMessage(messageId, text);
      announce(text);
      return;
    }
    const mine = PageState.ticket;
    const file = await encodeFor(outcome.bytes, name);
    if (!file || mine !== PageState.ticket) return;
    PageState.saved = { bytes: file, name };
    PageEditing.superseded();
    PageVerdict.show(outcome.bytes, name, outcome.report, false);
    setStatus(done + ': ' + name + ' is ready to download' +
      (outcome.settled ? '.' : '; a further run would change it again.'));
    announce(done + '. ' + name + ': ' + outcome.report.verdict.headline + '. Download saves ' + name + '.');
    if (PageState.compared) PageComparison.rerunComparison();
    $('download-button').focus();
  }

  /** @param {FileAction} action */
  async function runAction(action) {
    const current = PageState.current;
    if (!current) return;
    showMessage('message', '');
    if (action.overwrites && !(await confirmOnce(action.label + '?', action.overwrites, action.confirm))) {
      setStatus('Nothing was made: ' + current.name + ' is as it was.');
      return;
    }
    const mine = PageState.ticket;
    const opened = PageState.opened;
    const name = opened.base + '-' + action.suffix + opened.ext;
    const outcome = await work('runAction', [current.bytes, name, action.id], action.label + '…');
    if (!outcome || mine !== PageState.ticket) return;
    await takeOutcome(outcome, name, action.label, 'message');
  }

  async function applyAdvanced() {
    const current = PageState.current;
    if (!current) return;
    showMessage('advanced-message', '');
    const fields = /** @type {RequestFields} */ ({});
    for (const field of ['method', 'start', 'end', 'store', 'bits']) fields[field] = $(field + '-input').value;
    const mine = PageState.ticket;
    const { bytes, name } = current;
    let outcome = await work('applyRequest', [bytes, name, fields, false], 'Applying the request…');
    if (!outcome || mine !== PageState.ticket) return;
    if (outcome.objection !== undefined) {
      const go = await confirmOnce('Apply this request anyway?', capital(outcome.objection) +
        '. The tool does this only with --force; what it writes is made from these bytes as ' +
        'they are.', 'Apply it anyway');
      if (!go || mine !== PageState.ticket) return;
      outcome = await work('applyRequest', [bytes, name, fields, true], 'Applying the request…');
      if (!outcome || mine !== PageState.ticket) return;
    }
    $('advanced-command').textContent = outcome.command || '';
    $('advanced-command-part').hidden = !outcome.command;
    await takeOutcome(outcome, outcome.output, 'Applied the request', 'advanced-message');
  }

  /** Advanced keeps what was typed; a new file brings its layout's request. */
  function fillFields(/** @type {Report} */ report, /** @type {number} */ size) {
    const request = report.layout ? report.layout.request : null;
    $('advanced-command-part').hidden = true;
    if (request) {
      $('method-input').value = String(request.method);
      $('start-input').value = hex(request.start, 4);
      $('end-input').value = hex(request.end, 4);
      $('store-input').value = hex(request.store, 4);
      $('bits-input').value = String(request.bits);
    } else if (size > 0) {
      // No layout fits: the whole file as the region, the rest as the visitor left it.
      if (!$('method-input').value) $('method-input').value = '0';
      $('start-input').value = hex(0, 4);
      $('end-input').value = hex(size - 1, 4);
    }
  }

  function download() {
    const saved = PageState.saved;
    if (!saved) return;
    const url = URL.createObjectURL(new Blob([/** @type {BlobPart} */ (saved.bytes)], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = saved.name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }

  return { LARGEST_FILE, progress, work, readBytes, stopAll, confirmOnce, encodeFor, runAction,
    applyAdvanced, fillFields, download };
})();
