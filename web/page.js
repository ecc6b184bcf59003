// page.js: the page's start: reads the files dropped or picked, asks the module about them and
// hands what it says to the page's parts (page_state.js names them). Every fact, verdict, action
// and place comes from the module, and so from the image library; the page only shows them and
// passes the visitor's choices back.
'use strict';

(function () {
  const { $, plural, setStatus, announce, showMessage, namesOf } = PageWords;
  const { showVerdictOnly, announceVerdict } = PageVerdict;
  const { LARGEST_FILE } = PageRequests;

  function clearShown() {
    PageState.current = null;
    PageState.saved = null;
    PageState.compared = null;
    PageState.compareTicket += 1;
    $('confirm-dialog').open && $('confirm-dialog').close();
    showMessage('message', '');
    showMessage('advanced-message', '');
    for (const id of ['findings', 'comparison', 'maps-section', 'picture-section', 'more']) {
      $(id).hidden = true;
    }
    $('compare-pick').hidden = true;
    PageEditing.stop();
  }

  /** Several files: two are compared; of more, the first is opened and the visitor told so. */
  async function openFiles(/** @type {FileList | File[]} */ list) {
    const files = [...list];
    if (!files.length) return;
    if (files.length === 2) {
      if (await openFile(files[0])) await PageComparison.compareWith(files[1]);
      return;
    }
    await openFile(files[0], files.length > 2 ?
      plural(files.length, 'file', 'files') + ' given: opened ' + files[0].name +
        ' only; the page opens one file, or compares two.' : '');
  }

  /**
   * Opens one file; true when it was opened and is still the newest choice.
   * @param {File} file @param {string} [note]
   */
  async function openFile(file, note) {
    const mine = ++PageState.ticket;
    await PageRequests.stopAll();
    clearShown();
    PageState.opened = null;
    $('bar').hidden = false;
    $('bar').className = 'bar';
    $('headline').textContent = 'Opening ' + file.name + '…';
    $('facts').textContent = '';
    setStatus('');
    PageVerdict.renderActions([]);
    if (file.size > LARGEST_FILE) {
      showVerdictOnly('Not opened: ' + file.name + ' is too large',
        file.name + ' is ' + file.size + ' bytes, far larger than a 14CUX image (16 or 32 KiB).');
      return false;
    }
    let content;
    try {
      content = await PageRequests.readBytes(file);
    } catch (error) {
      if (mine === PageState.ticket) showVerdictOnly('Not opened: ' + file.name, String(error));
      return false;
    }
    if (!content || mine !== PageState.ticket) return false;
    const answer = await PageRequests.work('openFile', [content, file.name], 'Checking ' + file.name + '…');
    if (!answer || mine !== PageState.ticket) return false;
    if (answer.error !== undefined) {
      showVerdictOnly('Not a valid ' + answer.shape.format_name + ' file', answer.error);
      return false;
    }
    PageState.opened = Object.assign({ name: file.name, shape: answer.shape }, namesOf(file.name, answer.shape));
    const bytes = answer.bytes || content;
    PageVerdict.show(bytes, file.name, answer.report, true);
    const read = answer.shape.format_name === 'binary' ? '' : ', read as ' + answer.shape.format_name;
    const what = answer.report.file.description ? ', ' + answer.report.file.description : '';
    setStatus(file.name + ': ' + plural(bytes.length, 'byte', 'bytes') + read + what + '.' +
      (note ? ' ' + note : ''));
    announceVerdict(file.name, answer.report, note);
    return true;
  }

  $('apply-button').addEventListener('click', PageRequests.applyAdvanced);
  $('stop-button').addEventListener('click', async () => {
    PageState.ticket += 1;
    PageState.compareTicket += 1;
    await PageRequests.stopAll();
    const current = PageState.current;
    if (!current) {
      showVerdictOnly('Stopped: no file is open', 'Drop a file or pick one to start again.');
      return;
    }
    setStatus('Stopped: ' + current.name + ' is as it was.');
    announce('Stopped.');
  });
  $('download-button').addEventListener('click', PageRequests.download);
  $('stop-comparing').addEventListener('click', PageComparison.stopComparing);

  // ---- Files: picked, or dropped anywhere on the page

  // The value is emptied after each pick, so that picking the same file again (after editing
  // it, say) reads it afresh.
  $('file-input').addEventListener('change', () => {
    const files = [...$('file-input').files];
    $('file-input').value = '';
    openFiles(files);
  });
  $('compare-input').addEventListener('change', () => {
    const file = $('compare-input').files[0];
    $('compare-input').value = '';
    if (file) PageComparison.compareWith(file);
  });

  let dragDepth = 0;
  const carriesFiles = (/** @type {DragEvent} */ event) =>
    event.dataTransfer && [...event.dataTransfer.types].includes('Files');
  window.addEventListener('dragenter', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    dragDepth += 1;
    $('drop-overlay').hidden = false;
    document.body.classList.add('dragging');
  });
  window.addEventListener('dragleave', () => {
    dragDepth = Math.max(0, dragDepth - 1);
    if (dragDepth === 0) {
      $('drop-overlay').hidden = true;
      document.body.classList.remove('dragging');
    }
  });
  // Without this the browser would open a dropped file in place of the page.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    dragDepth = 0;
    $('drop-overlay').hidden = true;
    document.body.classList.remove('dragging');
    if (event.dataTransfer && event.dataTransfer.files.length) openFiles(event.dataTransfer.files);
  });

  // The bar stays in view at the top: whatever gets the focus scrolls clear of it.
  new ResizeObserver(() => {
    document.documentElement.style.scrollPaddingTop = ($('bar').hidden ? 0 : $('bar').offsetHeight + 8) + 'px';
  }).observe($('bar'));

  // ---- Start

  setStatus('Loading the checksum module…');
  CuxsumEngine.start().then(async (info) => {
    const table = await CuxsumEngine.call('layoutTable', []);
    PageState.regions = table.regions;
    PageState.romSize = table.rom_size;
    PageState.chipSize = table.chip_size;
    if (info.result === 0) {
      $('plugin-info').textContent = 'Plug-in: ' + info.name + ', version ' + info.version +
        ', compiled to WebAssembly' + (CuxsumEngine.inWorker() ? ' and run in a Web Worker.' : '.');
    }
    document.body.dataset.ready = 'true';
    setStatus('');
  }, (error) => {
    $('bar').hidden = false;
    showVerdictOnly('The checksum module did not load', String(error));
  });
})();
