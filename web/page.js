// page.js: the page's behaviour: reads the dropped or picked file, asks the module, shows its
// report and a picture of the image, and saves results. Every fact and verdict comes from the
// module; this file only shows them.
//
// A classic script, not an ES module: Chromium blocks module scripts on pages opened from
// file://, and the page must work from there as well as from any static server.
'use strict';

(function () {
  const ROM_SIZE = 0x4000;
  const CHIP_SIZE = 0x8000;
  // Where the controller's fixed places lie in each 16 KiB image; the module knows the same.
  const TAIL_START = 0x3fe0;
  const PLACES = [
    { first: 0x3fe9, last: 0x3fea, role: 'tune', label: 'tune number' },
    { first: 0x3feb, last: 0x3feb, role: 'fixer', label: 'checksum fixer' },
    { first: 0x3fec, last: 0x3fec, role: 'ident', label: 'ident' },
    { first: 0x3fee, last: 0x3fff, role: 'vectors', label: 'vectors' },
  ];
  // Far beyond any 14CUX image; a larger file is refused before it is copied into the module.
  const LARGEST_FILE = 64 * 1024 * 1024;
  const SVG = 'http://www.w3.org/2000/svg';

  const $ = (id) => document.getElementById(id);
  let module = null;
  let original = null; // { name, base }: the file as the user gave it
  let current = null; // { bytes, name, report }: the image the page shows
  let saved = null; // { bytes, name }: what Download writes

  const hex = (value, digits) => '0x' + value.toString(16).toUpperCase().padStart(digits, '0');

  function setStatus(text) {
    $('status').textContent = text;
  }

  // The message sits above the report, far from Apply at the bottom: brought into view, so that
  // a refusal is never missed.
  function refuse(text) {
    $('refusal').textContent = text;
    $('refusal').hidden = false;
    $('refusal').scrollIntoView({ block: 'nearest' });
  }

  function clearRefusal() {
    $('refusal').hidden = true;
    $('refusal').textContent = '';
  }

  // The file's name without its extension: results are saved beside it, never over it.
  function baseName(name) {
    const dot = name.lastIndexOf('.');
    return dot > 0 ? name.slice(0, dot) : name;
  }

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
    item.append(swatch, text);
    $('legend').appendChild(item);
  }

  // The last 32 bytes of one 16 KiB image, where the controller keeps its fixed places, one
  // cell each; cells that differ from the other half's copy are marked.
  function tailCells(bytes, base, title, differs) {
    const grid = document.createElement('div');
    grid.className = 'tail';
    const heading = document.createElement('p');
    heading.className = 'tail-heading';
    heading.textContent = title + ', bytes ' + hex(base + TAIL_START, 4) + '..' + hex(base + ROM_SIZE - 1, 4);
    grid.appendChild(heading);
    for (let offset = TAIL_START; offset < ROM_SIZE; offset++) {
      const place = PLACES.find((p) => offset >= p.first && offset <= p.last);
      const cell = document.createElement('span');
      cell.className = 'cell ' + (place ? place.role : 'plain') + (differs(offset) ? ' differs' : '');
      cell.textContent = bytes[base + offset].toString(16).toUpperCase().padStart(2, '0');
      cell.title = hex(base + offset, 4) + (place ? ': ' + place.label : '');
      grid.appendChild(cell);
    }
    return grid;
  }

  function drawPicture(bytes, report) {
    const picture = $('picture');
    picture.replaceChildren();
    $('legend').replaceChildren();
    if (!report.layout) {
      picture.textContent = 'No picture: the file is neither a 16 KiB image nor a 32 KiB chip.';
      return;
    }
    const size = bytes.length;
    const width = 1000;
    const x = (offset) => (offset * width) / size;
    // Stretched to the page's width at a fixed height, so that a narrow screen keeps it tall
    // enough to see a single differing byte.
    const strip = svg(picture, 'svg', { viewBox: '0 0 ' + width + ' 92', class: 'strip',
      preserveAspectRatio: 'none' });
    const request = report.layout.request;
    svg(strip, 'rect', { x: x(request.start), y: 0, width: x(request.end + 1) - x(request.start),
      height: 14, class: 'region' }, 'region ' + hex(request.start, 4) + '..' + hex(request.end, 4));

    const differing = new Set();
    for (let base = 0; base < size; base += ROM_SIZE) {
      const lower = size === CHIP_SIZE && base === 0;
      const role = lower ? 'lower ' + report.lower : 'upper';
      svg(strip, 'rect', { x: x(base), y: 20, width: x(ROM_SIZE) - 2, height: 48, class: 'half ' + role },
        (size === CHIP_SIZE ? (lower ? 'lower half ' : 'upper half ') : 'image ') +
          hex(base, 4) + '..' + hex(base + ROM_SIZE - 1, 4));
      svg(strip, 'rect', { x: x(base + 0x3fe9) - 4, y: 72, width: 4, height: 18, class: 'marker' },
        'tune number, fixer, ident and vectors at ' + hex(base + 0x3fe9, 4) + '..' +
          hex(base + ROM_SIZE - 1, 4));
    }
    // Every byte where the halves differ, drawn in both halves, at least a line wide.
    for (const [first, last] of report.differingRuns) {
      for (let at = first; at <= last; at++) differing.add(at);
      for (const base of [0, ROM_SIZE]) {
        svg(strip, 'rect', { x: x(base + first), y: 20, width: Math.max(x(last - first + 1), 1.5),
          height: 48, class: 'diff' }, 'differs: ' + hex(base + first, 4) + '..' + hex(base + last, 4));
      }
    }

    const details = document.createElement('div');
    details.className = 'tails';
    for (const rom of report.roms) {
      const title = size !== CHIP_SIZE ? 'Image' : rom.offset ? 'Upper image' : 'Lower image';
      details.appendChild(tailCells(bytes, rom.offset, title, (o) => differing.has(o)));
    }
    picture.appendChild(details);

    legendItem('region', 'region ' + hex(request.start, 4) + '..' + hex(request.end, 4) +
      ' (method ' + request.method + '), checksum at ' + hex(request.store, 4));
    if (size === CHIP_SIZE) {
      legendItem('upper', 'upper half 0x4000..0x7FFF: the image the controller reads');
      legendItem('lower ' + report.lower, 'lower half 0x0000..0x3FFF: ' +
        { copy: 'a copy of the upper half', blank: 'blank', different: 'not a copy',
          stale: 'a copy out of date', misplaced: 'the image, the upper half blank' }[report.lower]);
      legendItem('diff', report.differingBytes + ' bytes differ between the halves' +
        (report.differingRuns.length ? ', first at ' + hex(report.differingRuns[0][0], 4) : ''));
    } else {
      legendItem('upper', 'the 16 KiB image 0x0000..0x3FFF');
    }
    for (const place of PLACES) {
      legendItem(place.role, place.label + ' at ' + hex(place.first + size - ROM_SIZE, 4) +
        (place.last > place.first ? '..' + hex(place.last + size - ROM_SIZE, 4) : ''));
    }
  }

  function show(bytes, name, report) {
    current = { bytes, name, report };
    $('report').textContent = report.lines.join('\n');
    drawPicture(bytes, report);
    const request = report.layout ? report.layout.request : null;
    for (const field of ['method', 'start', 'end', 'store']) {
      const value = request ? request[field] : null;
      $(field + '-input').value = value === null ? '' : field === 'method' ? String(value) : hex(value, 4);
    }
    $('bits-input').value = request ? String(request.bits) : '8';
    $('result').hidden = false;
  }

  function offerDownload(bytes, name) {
    saved = { bytes, name };
    $('download-button').disabled = false;
    $('download-button').textContent = 'Download ' + name;
  }

  // A run's outcome: the module's own reason, the plug-in's refusal with its code, or the image
  // it made, shown and offered for saving.
  function takeOutcome(outcome, name, done) {
    if (outcome.reason !== undefined) {
      refuse('Refused: ' + outcome.reason + '.');
      return;
    }
    if (outcome.result !== 0) {
      refuse('Refused by the plug-in: ' + (outcome.text || 'no reason given') + ' (result ' +
        outcome.resultHex + ')');
      return;
    }
    show(outcome.bytes, name, outcome.report);
    offerDownload(outcome.bytes, name);
    setStatus(done + ' ' + outcome.calls + ' call' + (outcome.calls === 1 ? '' : 's') +
      ' to the plug-in, ' + outcome.changingCalls + ' changing the image' +
      (outcome.settled ? '' : ' (a further call would change it again)') + '. Download saves ' + name + '.');
  }

  async function open(file) {
    clearRefusal();
    saved = null;
    $('download-button').disabled = true;
    $('download-button').textContent = 'Download';
    if (file.size > LARGEST_FILE) {
      $('result').hidden = true;
      refuse(file.name + ' is ' + file.size + ' bytes: far larger than a 14CUX image (16 or 32 KiB); not opened.');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    original = { name: file.name, base: baseName(file.name) };
    const report = module.inspectImage(bytes, file.name);
    show(bytes, file.name, report);
    if (bytes.length === 0) {
      refuse(file.name + ' is empty: there is no image in it to check or fix.');
    } else if (!report.layout) {
      refuse(file.name + ' is ' + bytes.length + ' bytes: neither a 16 KiB image (16384 bytes) nor a ' +
        '32 KiB chip (32768 bytes). Fix needs one of those; Advanced takes any addresses.');
    }
    setStatus('Opened ' + file.name + ' (' + bytes.length + ' bytes).');
  }

  function whenReady(action) {
    return () => {
      if (!module || !current) return;
      clearRefusal();
      action();
    };
  }

  $('fix-button').addEventListener('click', whenReady(() => {
    const name = original.base + '-fixed.bin';
    takeOutcome(module.fixImage(current.bytes, name, $('force-input').checked), name, 'Fixed with');
  }));

  $('stack-button').addEventListener('click', whenReady(() => {
    const name = original.base + '-chip.bin';
    takeOutcome(module.stackImage(current.bytes, name, $('force-input').checked), name, 'Made the chip with');
  }));

  $('apply-button').addEventListener('click', whenReady(() => {
    const name = original.base + '-fixed.bin';
    const fields = {};
    for (const field of ['method', 'start', 'end', 'store', 'bits']) fields[field] = $(field + '-input').value;
    takeOutcome(module.applyRequest(current.bytes, name, fields, $('force-input').checked), name, 'Applied with');
  }));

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

  $('file-input').addEventListener('change', () => {
    const file = $('file-input').files[0];
    if (file && module) open(file);
  });

  const zone = $('drop-zone');
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('dragging');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('dragging'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('dragging');
    const file = event.dataTransfer.files[0];
    if (file && module) open(file);
  });
  // A file dropped beside the zone would make the browser open it in place of the page.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());

  setStatus('Loading the checksum module...');
  // Compiled synchronously, the factory hands back the module itself rather than a promise.
  Promise.resolve().then(() => createCuxsumModule()).then((loaded) => {
    module = loaded;
    const info = module.pluginInfo();
    if (info.result === 0) $('plugin-info').textContent = 'Plug-in: ' + info.name + ' ' + info.version + ', compiled to WebAssembly.';
    document.body.dataset.ready = 'true';
    setStatus('Ready: drop an image or pick a file.');
  }, (error) => refuse('The checksum module did not load: ' + error));
})();
