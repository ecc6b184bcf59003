// page.js: the page's behaviour: reads the files dropped or picked, asks the module about them,
// shows the verdict with the actions that fit, the fuel maps, a comparison of two images and a
// picture of the halves, and saves results in the format the file came in. Every fact, verdict,
// action and place comes from the module (and so from the image library); this file only shows
// them and passes the visitor's choices back.
//
// A classic script, not an ES module: Chromium blocks module scripts on pages opened from
// file://, and the page must work from there as well as from any static server.
'use strict';

(function () {
  // Far beyond any 14CUX image; a larger file is refused before it is read.
  const LARGEST_FILE = 64 * 1024 * 1024;
  // Work that takes longer than this shows its progress.
  const PROGRESS_DELAY_MS = 250;
  const SVG = 'http://www.w3.org/2000/svg';

  const $ = (id) => document.getElementById(id);
  const hex = (value, digits) => '0x' + value.toString(16).toUpperCase().padStart(digits, '0');
  const range = (first, length) => hex(first, 4) + '..' + hex(first + length - 1, 4);
  const plural = (count, one, many) => count + ' ' + (count === 1 ? one : many);

  let regions = []; // the image library's layout table
  let romSize = 0; // the size of one image, and of a chip, as the library gives them
  let chipSize = 0;
  let ticket = 0; // the newest choice of file; answers for older ones are dropped
  let opened = null; // { name, base, ext, shape }: the file as the visitor gave it
  let current = null; // { bytes, name, report }: the image the page shows
  let saved = null; // { bytes, name }: what Download writes
  let compared = null; // { content, name, result }: the file compared with, and what came of it
  let compareTicket = 0;

  // ---- Words on the page

  function setStatus(text) {
    $('status').textContent = text;
  }

  function announce(text) {
    const region = $('announce');
    if (region.textContent !== text) {
      region.textContent = text;
      return;
    }
    // The same words again are heard again only once the region has changed in between.
    region.textContent = '';
    setTimeout(() => { region.textContent = text; }, 100);
  }

  // A message shows beside what it is about, brought into view so that it is never missed.
  function showMessage(id, text) {
    $(id).textContent = text;
    $(id).hidden = !text;
    if (text) $(id).scrollIntoView({ block: 'nearest' });
  }

  // The file's name without its extension, and the extension a result is saved with: a
  // programmer's text file keeps its own, anything else is saved as .bin.
  function namesOf(name, shape) {
    const dot = name.lastIndexOf('.');
    const base = dot > 0 ? name.slice(0, dot) : name;
    let ext = '.bin';
    if (shape.format_name !== 'binary') {
      ext = dot > 0 ? name.slice(dot) : shape.format_name === 'Intel HEX' ? '.hex' : '.srec';
    }
    return { base, ext };
  }

  // ---- Work, with its progress shown when it takes a while

  let working = 0;
  let workingTimer = null;

  function beginWork(label) {
    working += 1;
    document.querySelector('main').setAttribute('aria-busy', 'true');
    $('working-text').textContent = label;
    if (working === 1) {
      workingTimer = setTimeout(() => {
        $('working').hidden = false;
        $('bar').hidden = false;
      }, PROGRESS_DELAY_MS);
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

  // The module's answer, or null when the run was stopped for a newer choice or by Stop.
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

  let reading = null; // the FileReader of the file being opened, given up for a newer choice

  // The file's bytes, read with a progress bar for a large one.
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
      reader.onload = () => { endWork(); resolve(new Uint8Array(reader.result)); };
      reader.onerror = () => { endWork(); reject(reader.error); };
      reader.onabort = () => { endWork(); resolve(null); };
      reader.readAsArrayBuffer(file);
    });
  }

  // ---- Opening files

  function clearShown() {
    current = null;
    saved = null;
    compared = null;
    compareTicket += 1;
    $('confirm-dialog').open && $('confirm-dialog').close();
    showMessage('message', '');
    showMessage('advanced-message', '');
    for (const id of ['findings', 'comparison', 'maps-section', 'picture-section', 'more']) {
      $(id).hidden = true;
    }
    $('compare-pick').hidden = true;
  }

  // Several files: two are compared; of more, the first is opened and the visitor told so.
  async function openFiles(list) {
    const files = [...list];
    if (!files.length) return;
    if (files.length === 2) {
      if (await openFile(files[0])) await compareWith(files[1]);
      return;
    }
    await openFile(files[0], files.length > 2 ?
      plural(files.length, 'file', 'files') + ' given: opened ' + files[0].name +
        ' only; the page opens one file, or compares two.' : '');
  }

  // Opens one file; true when it was opened and is still the newest choice.
  async function openFile(file, note) {
    const mine = ++ticket;
    if (reading && reading.readyState === FileReader.LOADING) reading.abort();
    await CuxsumEngine.stop();
    clearShown();
    opened = null;
    $('bar').hidden = false;
    $('bar').className = 'bar';
    $('headline').textContent = 'Opening ' + file.name + '…';
    setStatus('');
    renderActions([]);
    if (file.size > LARGEST_FILE) {
      showVerdictOnly('Not opened: ' + file.name + ' is too large',
        file.name + ' is ' + file.size + ' bytes, far larger than a 14CUX image (16 or 32 KiB).');
      return false;
    }
    let content;
    try {
      content = await readBytes(file);
    } catch (error) {
      if (mine === ticket) showVerdictOnly('Not opened: ' + file.name, String(error));
      return false;
    }
    if (!content || mine !== ticket) return false;
    const answer = await work('openFile', [content, file.name], 'Checking ' + file.name + '…');
    if (!answer || mine !== ticket) return false;
    if (answer.error !== undefined) {
      showVerdictOnly('Not a valid ' + answer.shape.format_name + ' file', answer.error);
      return false;
    }
    opened = Object.assign({ name: file.name, shape: answer.shape }, namesOf(file.name, answer.shape));
    const bytes = answer.bytes || content;
    show(bytes, file.name, answer.report, true);
    const read = answer.shape.format_name === 'binary' ? '' : ', read as ' + answer.shape.format_name;
    const what = answer.report.file.description ? ', ' + answer.report.file.description : '';
    setStatus(file.name + ': ' + plural(bytes.length, 'byte', 'bytes') + read + what + '.' +
      (note ? ' ' + note : ''));
    announceVerdict(file.name, answer.report, note);
    return true;
  }

  // A file the page has nothing more to say about than why.
  function showVerdictOnly(headline, why) {
    $('headline').textContent = headline;
    $('bar').className = 'bar wrong';
    setStatus(why);
    renderActions([]);
    announce(headline + '. ' + why);
  }

  function announceVerdict(name, report, extra) {
    const verdict = report.verdict;
    const words = [name + ': ' + verdict.headline + '.'];
    for (const problem of report.problems) words.push(capital(problem) + '.');
    if (verdict.actions.length) {
      words.push('Buttons: ' + verdict.actions.map((a) => a.label).join(', ') + '.');
    }
    if (extra) words.push(extra);
    announce(words.join(' '));
  }

  const capital = (text) => text.charAt(0).toUpperCase() + text.slice(1);

  // ---- Showing an image

  function show(bytes, name, report, fresh) {
    current = { bytes, name, report };
    $('headline').textContent = report.verdict.headline;
    $('bar').className = 'bar ' + (report.verdict.right ? 'right' : 'wrong');
    $('bar').hidden = false;
    renderActions(report.verdict.actions);
    renderFindings(report);
    $('report').textContent = report.lines.join('\n');
    $('more').hidden = false;
    // An empty file has no bytes for a request to work on.
    $('advanced').hidden = bytes.length === 0;
    renderMaps();
    renderPicture(bytes, report);
    if (fresh) fillFields(report, bytes.length);
    $('compare-pick').hidden = !report.file.found;
  }

  function renderActions(actions) {
    const box = $('actions');
    for (const old of box.querySelectorAll('button.action')) old.remove();
    const download = $('download-button');
    actions.forEach((action, index) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'action-' + action.id;
      button.className = 'action' + (index === 0 ? ' primary' : '');
      button.textContent = action.label + (action.overwrites ? '…' : '');
      button.title = action.does;
      button.addEventListener('click', () => runAction(action));
      box.insertBefore(button, download);
    });
    download.hidden = !saved;
    if (saved) download.textContent = 'Download ' + saved.name;
  }

  function renderFindings(report) {
    const problems = $('problems');
    const notes = $('notes');
    problems.replaceChildren();
    notes.replaceChildren();
    for (const text of [...report.problems, ...report.verdict.details]) {
      const item = document.createElement('li');
      item.textContent = capital(text) + '.';
      problems.appendChild(item);
    }
    for (const text of report.notes) {
      const item = document.createElement('li');
      item.textContent = 'Note: ' + text + '.';
      notes.appendChild(item);
    }
    $('findings').hidden = !problems.children.length && !notes.children.length;
  }

  // ---- The fuel maps

  function imageTitle(report, offset) {
    if (report.kind !== 'chip32') return 'The image ' + range(offset, romSize);
    return offset ? 'Upper image ' + range(offset, romSize) + ', the one the controller reads'
      : 'Lower image ' + range(offset, romSize);
  }

  function regionNamed(quantity) {
    return regions.find((region) => region.quantity === quantity);
  }

  // The cells a comparison changed in the image at `offset` of the file shown, by map.
  function changesFor(offset) {
    const changes = new Map();
    if (!compared || !compared.result.comparison.comparable) return changes;
    if (compared.result.comparison.a.image_offset !== offset) return changes;
    for (const map of compared.result.comparison.images.maps) {
      changes.set(map.map, new Map(map.cells.map((cell) => [cell.row + ',' + cell.column, cell])));
    }
    return changes;
  }

  function drawImageMaps(parent, maps, scale, changes, headingText) {
    const heading = document.createElement('h3');
    heading.textContent = headingText;
    parent.appendChild(heading);
    if (!maps.read) {
      const why = document.createElement('p');
      why.textContent = 'Maps not read: ' + maps.reason + '.';
      parent.appendChild(why);
      return;
    }
    const lock = regionNamed('map_lock');
    const facts = document.createElement('p');
    facts.textContent = 'Map lock at ' + hex(lock.offset, 4) + ': ' + hex(maps.map_lock, 2) + ', ' +
      maps.map_lock_meaning + '. Base idle ' + maps.base_idle + ' RPM. Row 0 is the lowest load; ' +
      'the columns follow the RPM axis, as the tool prints them.';
    parent.appendChild(facts);
    parent.appendChild(CuxsumHeatMaps.legend(scale));
    const grids = document.createElement('div');
    grids.className = 'heat-maps';
    for (const map of maps.fuel_maps) {
      grids.appendChild(CuxsumHeatMaps.grid(map, maps.rpm_axis, scale, {
        selected: maps.map_lock_selects === map.map,
        changes: changes.get(map.map),
      }));
    }
    parent.appendChild(grids);
  }

  function renderMaps() {
    const box = $('maps');
    box.replaceChildren();
    const report = current.report;
    const shown = report.maps.filter((maps) => !maps.empty).sort((a, b) => a.offset - b.offset);
    $('maps-section').hidden = !shown.length;
    for (const maps of shown) {
      const scale = maps.read ? CuxsumHeatMaps.scaleOf([maps]) : null;
      const part = document.createElement('div');
      part.className = 'image-maps';
      drawImageMaps(part, maps, scale, changesFor(maps.offset), imageTitle(report, maps.offset));
      box.appendChild(part);
    }
  }

  // ---- The picture: the halves of the file and each image's tail

  function svg(parent, tag, attributes, title) {
    const element = document.createElementNS(SVG, tag);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    if (title) {
      const tip = document.createElementNS(SVG, 'title');
      tip.textContent = title;
      element.appendChild(tip);
    }
    parent.appendChild(element);
    return element;
  }

  function legendItem(role, text) {
    const item = document.createElement('li');
    const swatch = document.createElement('span');
    swatch.className = 'swatch ' + role;
    swatch.setAttribute('aria-hidden', 'true');
    item.append(swatch, text);
    $('legend').appendChild(item);
  }

  const LOWER_WORDS = { copy: 'a copy of the upper half', blank: 'blank',
    different: 'not a copy of the upper half' };

  // The last bytes of one 16 KiB image, from the first of the layout table's tail places on,
  // one cell each; cells that differ from the other half's copy are outlined.
  function tailCells(bytes, base, title, differs) {
    const tail = regions.filter((region) => region.tail);
    const first = Math.min(...tail.map((region) => region.offset));
    const grid = document.createElement('div');
    grid.className = 'tail';
    const heading = document.createElement('p');
    heading.className = 'tail-heading';
    heading.textContent = title + ', bytes ' + range(base + first, romSize - first);
    grid.appendChild(heading);
    const cells = document.createElement('div');
    cells.className = 'tail-cells';
    cells.setAttribute('role', 'list');
    for (let offset = first; offset < romSize; offset++) {
      const place = tail.find((region) => offset >= region.offset && offset < region.offset + region.length);
      const cell = document.createElement('span');
      cell.setAttribute('role', 'listitem');
      cell.className = 'cell ' + (place ? place.quantity : 'plain') + (differs(offset) ? ' differs' : '');
      cell.textContent = bytes[base + offset].toString(16).toUpperCase().padStart(2, '0');
      cell.title = hex(base + offset, 4) + (place ? ': ' + place.name : '') +
        (differs(offset) ? ', differs from the other half' : '');
      const words = document.createElement('span');
      words.className = 'visually-hidden';
      words.textContent = ' at ' + cell.title;
      cell.appendChild(words);
      cells.appendChild(cell);
    }
    grid.appendChild(cells);
    return grid;
  }

  function renderPicture(bytes, report) {
    const picture = $('picture');
    picture.replaceChildren();
    $('legend').replaceChildren();
    $('picture-section').hidden = !report.layout;
    if (!report.layout) return;
    const size = bytes.length;
    const chip = size === chipSize;
    const width = 1000;
    const x = (offset) => (offset * width) / size;
    const request = report.layout.request;
    const tail = regions.filter((region) => region.tail);
    const tailStart = Math.min(...tail.map((region) => region.offset));
    const differing = new Set();
    // Against a blank lower half every byte differs, which says nothing.
    const runs = report.lower_half === 'blank' ? [] : report.differing_runs;
    for (const [first, last] of runs) {
      for (let at = first; at <= last; at++) differing.add(at);
    }

    // The strip's text alternative says what its shapes show.
    let words = chip ? 'A 32 KiB chip: lower half ' + range(0, romSize) + ' ' +
      LOWER_WORDS[report.lower_half] + ', upper half ' + range(romSize, romSize) +
      ' the image the controller reads' : 'A 16 KiB image ' + range(0, romSize);
    if (chip && (report.differing_bytes || 0)) {
      words += '; ' + plural((report.differing_bytes || 0), 'byte differs', 'bytes differ') +
        ' between the halves, the first at ' + hex(report.first_difference, 4);
    }
    // Stretched to the page's width at a fixed height, so that a narrow screen keeps it tall
    // enough to see a single differing byte.
    const strip = svg(picture, 'svg', { viewBox: '0 0 ' + width + ' 92', class: 'strip',
      preserveAspectRatio: 'none', role: 'img', 'aria-label': words + '.' });
    svg(strip, 'rect', { x: x(request.start), y: 0, width: x(request.end + 1) - x(request.start),
      height: 14, class: 'region' }, 'region ' + hex(request.start, 4) + '..' + hex(request.end, 4));
    for (let base = 0; base < size; base += romSize) {
      const lower = chip && base === 0;
      svg(strip, 'rect', { x: x(base), y: 20, width: x(romSize) - 2, height: 48,
        class: 'half ' + (lower ? 'lower ' + report.lower_half : 'upper') },
      (chip ? (lower ? 'lower half ' : 'upper half ') : 'image ') + range(base, romSize));
      svg(strip, 'rect', { x: x(base + tailStart) - 4, y: 72, width: 4, height: 18, class: 'marker' },
        'the tail at ' + range(base + tailStart, romSize - tailStart));
    }
    for (const [first, last] of runs) {
      for (const base of [0, romSize]) {
        svg(strip, 'rect', { x: x(base + first), y: 20, width: Math.max(x(last - first + 1), 1.5),
          height: 48, class: 'diff' }, 'differs: ' + hex(base + first, 4) + '..' + hex(base + last, 4));
      }
    }

    // The tails in address order, as the strip draws the halves.
    const tails = document.createElement('div');
    tails.className = 'tails';
    for (const image of [...report.images].sort((a, b) => a.offset - b.offset)) {
      const title = !chip ? 'The image' : image.offset ? 'Upper image' : 'Lower image';
      tails.appendChild(tailCells(bytes, image.offset, title, (o) => differing.has(o)));
    }
    picture.appendChild(tails);

    legendItem('region', 'region ' + hex(request.start, 4) + '..' + hex(request.end, 4) +
      ' (method ' + request.method + '), checksum at ' + hex(request.store, 4));
    if (chip) {
      legendItem('lower ' + report.lower_half, 'lower half ' + range(0, romSize) + ': ' + LOWER_WORDS[report.lower_half]);
      legendItem('upper', 'upper half ' + range(romSize, romSize) + ': the image the controller reads');
      legendItem('diff', plural((report.differing_bytes || 0), 'byte differs', 'bytes differ') + ' between the halves' +
        ((report.differing_bytes || 0) ? ', first at ' + hex(report.first_difference, 4) : '') +
        '; in the tails such a byte is outlined');
    } else {
      legendItem('upper', 'the 16 KiB image ' + range(0, romSize));
    }
    const named = new Set();
    for (const region of tail) {
      if (named.has(region.quantity)) continue;
      named.add(region.quantity);
      const all = tail.filter((r) => r.quantity === region.quantity);
      const last = all[all.length - 1];
      legendItem(region.quantity, (all.length > 1 ? region.quantity === 'vector' ? 'vectors' : region.name : region.name) +
        ' at ' + range(region.offset, last.offset + last.length - region.offset));
    }
  }

  // ---- Advanced: the fields keep what was typed; a new file brings its layout's request

  function fillFields(report, size) {
    const request = report.layout ? report.layout.request : null;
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

  // ---- Running actions

  // Asks once before an action that overwrites something; resolves true to go ahead.
  function confirmOnce(title, text, confirm) {
    const dialog = $('confirm-dialog');
    $('confirm-title').textContent = title;
    $('confirm-text').textContent = text;
    $('confirm-button').textContent = confirm;
    return new Promise((resolve) => {
      const done = (answer) => {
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

  async function encodeFor(bytes, name) {
    if (opened.shape.format_name === 'binary' && name.endsWith('.bin')) return bytes;
    return work('encodeFile', [bytes, opened.shape, name], 'Writing ' + name + '…');
  }

  // A run's outcome: the module's own reason, the plug-in's refusal with its code, or the image
  // it made, shown and offered for saving.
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
    const mine = ticket;
    const file = await encodeFor(outcome.bytes, name);
    if (!file || mine !== ticket) return;
    saved = { bytes: file, name };
    show(outcome.bytes, name, outcome.report, false);
    const calls = plural(outcome.calls, 'call', 'calls') + ' to the plug-in, ' +
      outcome.changing_calls + ' changing the image' +
      (outcome.settled ? '' : ' (a further call would change it again)');
    setStatus(done + ': ' + name + ' is ready to download (' + (outcome.calls ? calls : 'no call to the plug-in') + ').');
    announce(done + '. ' + name + ': ' + outcome.report.verdict.headline + '. Download saves ' + name + '.');
    if (compared) rerunComparison();
    $('download-button').focus();
  }

  async function runAction(action) {
    if (!current) return;
    showMessage('message', '');
    if (action.overwrites && !(await confirmOnce(action.label + '?', action.overwrites, action.confirm))) {
      setStatus('Nothing was overwritten.');
      return;
    }
    const mine = ticket;
    const name = opened.base + '-' + action.suffix + opened.ext;
    const outcome = await work('runAction', [current.bytes, name, action.id], action.label + '…');
    if (!outcome || mine !== ticket) return;
    await takeOutcome(outcome, name, action.label, 'message');
  }

  async function applyAdvanced() {
    if (!current) return;
    showMessage('advanced-message', '');
    const fields = {};
    for (const field of ['method', 'start', 'end', 'store', 'bits']) fields[field] = $(field + '-input').value;
    const mine = ticket;
    const name = opened.base + '-fixed' + opened.ext;
    const bytes = current.bytes;
    let outcome = await work('applyRequest', [bytes, name, fields, false], 'Applying the request…');
    if (!outcome || mine !== ticket) return;
    if (outcome.objection !== undefined) {
      const go = await confirmOnce('Apply this request anyway?', capital(outcome.objection) +
        '. The page would usually refuse it as a likely mistake.', 'Apply it anyway');
      if (!go || mine !== ticket) return;
      outcome = await work('applyRequest', [bytes, name, fields, true], 'Applying the request…');
      if (!outcome || mine !== ticket) return;
    }
    await takeOutcome(outcome, name, 'Applied the request', 'advanced-message');
  }

  $('apply-button').addEventListener('click', applyAdvanced);
  $('stop-button').addEventListener('click', async () => {
    ticket += 1;
    compareTicket += 1;
    if (reading && reading.readyState === FileReader.LOADING) reading.abort();
    await CuxsumEngine.stop();
    if (!current) {
      showVerdictOnly('Stopped: no file is open', 'Drop a file or pick one to start again.');
      return;
    }
    setStatus('Stopped: ' + current.name + ' is as it was.');
    announce('Stopped.');
  });

  $('download-button').addEventListener('click', () => {
    if (!saved) return;
    const url = URL.createObjectURL(new Blob([saved.bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = saved.name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  });

  // ---- Comparing with a second file

  function signed(value) {
    return (value > 0 ? '+' : '') + value;
  }

  function percentText(percent) {
    return percent === null ? '' : (percent > 0 ? '+' : '') + percent.toFixed(1) + '%';
  }

  function table(captionText, headings, rows, className) {
    const t = document.createElement('table');
    t.className = 'changes ' + (className || '');
    const caption = document.createElement('caption');
    caption.textContent = captionText;
    t.appendChild(caption);
    const head = document.createElement('tr');
    for (const text of headings) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = text;
      head.appendChild(th);
    }
    const thead = document.createElement('thead');
    thead.appendChild(head);
    t.appendChild(thead);
    const body = document.createElement('tbody');
    for (const cells of rows) {
      const tr = document.createElement('tr');
      for (const text of cells) {
        const td = document.createElement('td');
        td.textContent = text;
        tr.appendChild(td);
      }
      body.appendChild(tr);
    }
    t.appendChild(body);
    const wrap = document.createElement('div');
    wrap.className = 'table-wrap';
    wrap.tabIndex = 0;
    wrap.setAttribute('role', 'region');
    wrap.setAttribute('aria-label', captionText);
    wrap.appendChild(t);
    return wrap;
  }

  // `summarised`: the comparison's last line already says what changed, and nothing else does.
  function comparisonParts(parent, images, mapsA, mapsB, title, summarised) {
    if (images.same) {
      const same = document.createElement('p');
      same.textContent = title + ': the same.';
      parent.appendChild(same);
      return;
    }
    const heading = document.createElement('h3');
    heading.textContent = title + (summarised ? '' : ': ' + images.summary);
    parent.appendChild(heading);
    if (images.by_address) {
      const note = document.createElement('p');
      note.textContent = 'An image has the layout of tunes before R2666: only its tail is ' +
        'compared by name, the rest by address.';
      parent.appendChild(note);
    }
    if (images.axes_differ) {
      const note = document.createElement('p');
      note.textContent = 'The RPM axes differ: cells are labelled by A\u2019s RPM, B\u2019s in brackets.';
      parent.appendChild(note);
    }
    const cellRows = [];
    for (const map of images.maps) {
      for (const cell of map.cells) {
        cellRows.push([map.name, String(cell.row),
          cell.rpm + (cell.rpm_b !== cell.rpm ? ' (' + cell.rpm_b + ')' : ''),
          hex(cell.old, 2) + ' → ' + hex(cell.new, 2), signed(cell.difference), percentText(cell.percent)]);
      }
    }
    if (cellRows.length) {
      parent.appendChild(table('Changed map cells, A → B',
        ['map', 'row', 'RPM', 'old → new', 'difference', 'change'], cellRows, 'cell-changes'));
    }
    if (mapsB && mapsB.read && images.maps.length) {
      const scale = CuxsumHeatMaps.scaleOf([mapsA, mapsB]);
      parent.appendChild(CuxsumHeatMaps.legend(scale));
      const grids = document.createElement('div');
      grids.className = 'heat-maps';
      for (const change of images.maps) {
        const map = mapsB.fuel_maps[change.map];
        grids.appendChild(CuxsumHeatMaps.grid(map, mapsB.rpm_axis, scale, {
          changes: new Map(change.cells.map((cell) => [cell.row + ',' + cell.column, cell])),
        }));
      }
      parent.appendChild(grids);
    }
    if (images.values.length) {
      parent.appendChild(table('Changed values, A → B', ['value', 'at', 'old → new', 'difference', 'change'],
        images.values.map((value) => [value.name, range(value.offset, value.length),
          value.old_text + ' → ' + value.new_text,
          value.difference === undefined ? '' : signed(value.difference) + (value.unit ? ' ' + value.unit : ''),
          value.difference === undefined ? '' : percentText(value.percent)]), 'value-changes'));
    }
    if (images.other_ranges.length) {
      parent.appendChild(table('Other changed bytes: ' + plural(images.other_bytes, 'byte', 'bytes'),
        ['bytes', 'how many', 'in'],
        images.other_ranges.map((r) => [r.length === 1 ? hex(r.first, 4) : range(r.first, r.length),
          plural(r.length, 'byte', 'bytes'), r.within || 'code or data not in the layout table']),
        'range-changes'));
    }
  }

  function renderComparison() {
    const { result, name } = compared;
    const body = $('comparison-body');
    body.replaceChildren();
    $('comparison').hidden = false;
    $('comparison-report').textContent = result.lines.join('\n');
    const c = result.comparison;
    $('comparison-heading').textContent = 'Compared with ' + name;
    $('comparison-summary').textContent = result.lines[result.lines.length - 1] + '.';
    for (const line of result.lines.slice(0, 2)) {
      const p = document.createElement('p');
      p.className = 'compared-file';
      p.textContent = line + '.';
      body.appendChild(p);
    }
    if (c.comparable) {
      comparisonParts(body, c.images, result.maps_a, result.maps_b,
        c.lower_halves ? 'The images the controller reads' : 'What changed', !c.lower_halves);
      if (c.lower_halves) {
        if (c.lower_halves.comparison) {
          comparisonParts(body, c.lower_halves.comparison, null, null, 'The lower halves', false);
        } else {
          const p = document.createElement('p');
          p.textContent = 'The lower halves: ' + (c.lower_halves.same ? 'the same' : 'they differ') + '.';
          body.appendChild(p);
        }
      }
    }
    renderMaps();
  }

  async function runComparison(content, name) {
    const mine = ++compareTicket;
    const result = await work('compareWith', [current.bytes, content, current.name, name],
      'Comparing with ' + name + '…');
    if (!result || mine !== compareTicket || !current) return;
    if (result.reason !== undefined) {
      compared = null;
      showMessage('message', 'Not compared: ' + result.reason + '.');
      announce('Not compared: ' + result.reason + '.');
      return;
    }
    compared = { content, name, result };
    renderComparison();
    const last = result.lines[result.lines.length - 1];
    announce(last + '.');
  }

  function rerunComparison() {
    runComparison(compared.content, compared.name);
  }

  async function compareWith(file) {
    if (!current) return;
    const mine = ++compareTicket;
    showMessage('message', '');
    if (file.size > LARGEST_FILE) {
      showMessage('message', 'Not compared: ' + file.name + ' is ' + file.size + ' bytes, far larger than a 14CUX image.');
      return;
    }
    const content = await readBytes(file);
    if (!content || mine !== compareTicket) return;
    await runComparison(content, file.name);
  }

  $('stop-comparing').addEventListener('click', () => {
    compared = null;
    compareTicket += 1;
    $('comparison').hidden = true;
    renderMaps();
    $('compare-input').focus();
  });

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
    if (file) compareWith(file);
  });

  let dragDepth = 0;
  const carriesFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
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
    regions = table.regions;
    romSize = table.rom_size;
    chipSize = table.chip_size;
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
