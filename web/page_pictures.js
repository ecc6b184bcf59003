// page_pictures.js: the pictures of the image shown: its fuel maps as heat maps, with the cells
// a comparison changed outlined, and the strip of the file's halves with each image's tail.
'use strict';

const PagePictures = (function () {
  const { $, hex, range, plural } = PageWords;
  const SVG = 'http://www.w3.org/2000/svg';

  /** @param {string} name @param {Report} report @param {number} offset */
  function imageTitle(name, report, offset) {
    const romSize = PageState.romSize;
    if (report.kind !== 'chip32') return name + ': the image ' + range(offset, romSize);
    return name + ': ' + (offset ? 'upper image ' + range(offset, romSize) +
      ', the one the controller reads' : 'lower image ' + range(offset, romSize));
  }

  function regionNamed(/** @type {string} */ quantity) {
    return PageState.regions.find((region) => region.quantity === quantity);
  }

  /**
   * The cells a comparison changed in the image at `offset` of the file shown, by map.
   * @returns {Map<number, Map<string, CellChange>>}
   */
  function changesFor(/** @type {number} */ offset) {
    const changes = new Map();
    const compared = PageState.compared;
    // While comparing, against the other file; else against the file as opened, once edited.
    const comparison = compared ? compared.result.comparison : PageEditing.comparison();
    if (!comparison || !comparison.comparable || comparison.a.image_offset !== offset) return changes;
    for (const map of comparison.images.maps) {
      changes.set(map.map, new Map(map.cells.map((cell) => [cell.row + ',' + cell.column, cell])));
    }
    return changes;
  }

  /**
   * @param {HTMLElement} parent @param {ImageMaps} maps @param {{min: number, max: number}} scale
   * @param {Map<number, Map<string, CellChange>>} changes @param {string} headingText
   * @param {string} file the file's name, in every map's caption
   */
  function drawImageMaps(parent, maps, scale, changes, headingText, file) {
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
      maps.map_lock_meaning + '. Base idle ' + maps.base_idle + ' RPM. Rows are load steps, ' +
      'from the airflow reading, 0 the lowest; the columns follow the RPM axis, as the tool ' +
      'prints them.';
    parent.appendChild(facts);
    parent.appendChild(CuxsumHeatMaps.legend(scale, changes.size === 0 ? ''
      : PageState.compared ? 'has changed' : 'differs from the file as opened'));
    const grids = document.createElement('div');
    grids.className = 'heat-maps';
    for (const map of maps.fuel_maps) {
      grids.appendChild(CuxsumHeatMaps.grid(map, maps.rpm_axis, scale, {
        selected: maps.map_lock_selects === map.map,
        changes: changes.get(map.map),
        file,
      }));
    }
    parent.appendChild(grids);
  }

  function renderMaps() {
    const box = $('maps');
    box.replaceChildren();
    const { report, name } = PageState.current;
    const shown = report.maps.filter((maps) => !maps.empty).sort((a, b) => a.offset - b.offset);
    $('maps-section').hidden = !shown.length;
    for (const maps of shown) {
      const scale = maps.read ? CuxsumHeatMaps.scaleOf([maps]) : null;
      const part = document.createElement('div');
      part.className = 'image-maps';
      part.dataset.offset = String(maps.offset);
      drawImageMaps(part, maps, scale, changesFor(maps.offset), imageTitle(name, report, maps.offset),
        name);
      box.appendChild(part);
    }
  }

  /**
   * @param {Element} parent @param {string} tag @param {Record<string, string | number>} attributes
   * @param {string} [title]
   */
  function svg(parent, tag, attributes, title) {
    const element = document.createElementNS(SVG, tag);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
    if (title) {
      const tip = document.createElementNS(SVG, 'title');
      tip.textContent = title;
      element.appendChild(tip);
    }
    parent.appendChild(element);
    return element;
  }

  function legendItem(/** @type {string} */ role, /** @type {string} */ text) {
    const item = document.createElement('li');
    const swatch = document.createElement('span');
    swatch.className = 'swatch ' + role;
    swatch.setAttribute('aria-hidden', 'true');
    item.append(swatch, text);
    $('legend').appendChild(item);
  }

  /**
   * The last bytes of one 16 KiB image, from the first of the layout table's tail places on,
   * one cell each; cells that differ from the other half's copy are outlined.
   * @param {Uint8Array} bytes @param {number} base @param {string} title
   * @param {(offset: number) => boolean} differs
   */
  function tailCells(bytes, base, title, differs) {
    const romSize = PageState.romSize;
    const tail = PageState.regions.filter((region) => region.tail);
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

  /** @param {Uint8Array} bytes @param {Report} report */
  function renderPicture(bytes, report) {
    const { romSize, chipSize } = PageState;
    const picture = $('picture');
    picture.replaceChildren();
    $('legend').replaceChildren();
    $('picture-section').hidden = !report.layout;
    if (!report.layout) return;
    const size = bytes.length;
    const chip = size === chipSize;
    const width = 1000;
    const x = (/** @type {number} */ offset) => (offset * width) / size;
    const request = report.layout.request;
    const tail = PageState.regions.filter((region) => region.tail);
    const tailStart = Math.min(...tail.map((region) => region.offset));
    const differing = new Set();
    const differingBytes = report.differing_bytes || 0;
    // Against a blank lower half every byte differs, which says nothing.
    const runs = report.lower_half === 'blank' ? [] : report.differing_runs;
    for (const [first, last] of runs) {
      for (let at = first; at <= last; at++) differing.add(at);
    }
    const lowerWords = report.lower_half_words;

    // The strip's text alternative says what its shapes show.
    let words = chip ? 'A 32 KiB chip: lower half ' + range(0, romSize) + ' ' + lowerWords +
      ', upper half ' + range(romSize, romSize) + ' the image the controller reads'
      : 'A 16 KiB image ' + range(0, romSize);
    if (chip && differingBytes) {
      words += '; ' + plural(differingBytes, 'byte differs', 'bytes differ') +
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
      legendItem('lower ' + report.lower_half, 'lower half ' + range(0, romSize) + ': ' + lowerWords);
      legendItem('upper', 'upper half ' + range(romSize, romSize) + ': the image the controller reads');
      if (report.lower_half !== 'blank') legendItem('diff', plural(differingBytes, 'byte differs', 'bytes differ') + ' between the halves' +
        (differingBytes ? ', first at ' + hex(report.first_difference, 4) : '') +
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

  return { renderMaps, renderPicture, drawImageMaps };
})();
