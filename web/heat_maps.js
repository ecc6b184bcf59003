// heat_maps.js: a fuel map drawn as a heat-map table of 8 load rows by 16 RPM columns, from the
// cells and the RPM axis the module read by the image library's layout table. Every cell shows
// its value; hover or focus tells its row, RPM and value in words. The colours run along a scale
// that stays readable to colour-blind visitors (dark blue to yellow, lightness rising steadily),
// and each cell's ink is whichever of black or white stands out from it more.
'use strict';

const CuxsumHeatMaps = (function () {
  // Stops of the scale, evenly spaced from the lowest value to the highest.
  const STOPS = ['#00224e', '#123570', '#3b496c', '#575d6d', '#707173', '#8a8779', '#a69d75',
    '#c4b56c', '#fee838'];

  const hex2 = (value) => value.toString(16).toUpperCase().padStart(2, '0');
  const hex4 = (value) => '0x' + value.toString(16).toUpperCase().padStart(4, '0');

  function rgbOf(colour) {
    return [1, 3, 5].map((at) => parseInt(colour.slice(at, at + 2), 16));
  }

  function luminance(rgb) {
    const [r, g, b] = rgb.map((channel) => {
      const c = channel / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }

  // The scale's colour for `value`, and the ink that reads on it.
  function colourOf(value, scale) {
    const span = scale.max - scale.min;
    const t = span > 0 ? (value - scale.min) / span : 0.5;
    const at = t * (STOPS.length - 1);
    const low = Math.min(Math.floor(at), STOPS.length - 2);
    const f = at - low;
    const [a, b] = [rgbOf(STOPS[low]), rgbOf(STOPS[low + 1])];
    const rgb = a.map((channel, i) => Math.round(channel + (b[i] - channel) * f));
    const light = luminance(rgb);
    // Contrast with black is (L + 0.05) / 0.05, with white 1.05 / (L + 0.05).
    const ink = (light + 0.05) / 0.05 >= 1.05 / (light + 0.05) ? '#000000' : '#ffffff';
    return { background: 'rgb(' + rgb.join(',') + ')', ink };
  }

  // The lowest and highest cell of the maps given, so that maps drawn together share one scale.
  function scaleOf(mapsList) {
    let min = 255;
    let max = 0;
    for (const maps of mapsList) {
      for (const map of maps.fuel_maps) {
        for (const row of map.cells) {
          for (const cell of row) {
            min = Math.min(min, cell);
            max = Math.max(max, cell);
          }
        }
      }
    }
    return { min, max };
  }

  function rpmText(rpm) {
    return rpm ? String(rpm) : '–';
  }

  function captionOf(map) {
    let text = 'Fuel map ' + map.map + ' (' + (map.map === 0 ? 'limp home, ' : '') +
      (map.closed_loop ? 'closed' : 'open') + ' loop): multiplier ' + hex4(map.multiplier) +
      ' (' + map.multiplier + ')';
    if (map.row_scaler !== null) text += ', row scaler 0x' + hex2(map.row_scaler);
    if (map.rpm_margin !== null) text += ', RPM margin 0x' + hex2(map.rpm_margin);
    if (map.rev_limit !== null) {
      text += ', rev limit ' + (map.rev_limit_rpm ? map.rev_limit_rpm + ' RPM' : 'none') +
        ' (' + hex4(map.rev_limit) + ')';
    }
    return text;
  }

  /**
   * What a cell holds, in words, for the readout below the table; a changed cell's old and new
   * value, whichever of the two files the map is.
   * @param {FuelMap} map @param {RpmAxisEntry[]} axis @param {number} row @param {number} column
   * @param {CellChange} [change]
   */
  function cellWords(map, axis, row, column, change) {
    const place = 'Row ' + row + ', column ' + column + ' (' + rpmText(axis[column].rpm) + ' RPM): ';
    if (!change) return place + '0x' + hex2(map.cells[row][column]) + ' (' + map.cells[row][column] + ')';
    return place + 'was 0x' + hex2(change.old) + ' (' + change.old + '), now 0x' + hex2(change.new) +
      ' (' + change.new + '): ' + (change.difference > 0 ? '+' : '') + change.difference +
      (change.percent === null ? '' : ', ' + (change.percent > 0 ? '+' : '') +
        change.percent.toFixed(1) + '%');
  }

  // Arrow keys, Home and End move the one focusable cell about the table.
  function roam(table, event) {
    const cell = event.target.closest('td');
    if (!cell) return;
    const row = Number(cell.dataset.row);
    const column = Number(cell.dataset.column);
    const moves = {
      ArrowUp: [row - 1, column], ArrowDown: [row + 1, column],
      ArrowLeft: [row, column - 1], ArrowRight: [row, column + 1],
      Home: [row, 0], End: [row, Number(table.dataset.columns) - 1],
    };
    const move = moves[event.key];
    if (!move) return;
    const next = table.querySelector('td[data-row="' + move[0] + '"][data-column="' + move[1] + '"]');
    event.preventDefault();
    if (!next) return;
    cell.tabIndex = -1;
    next.tabIndex = 0;
    next.focus();
  }

  /**
   * One map as a table. `changes` maps "row,column" to the cell's change, for the cells to
   * outline; `selected` marks the map the lock byte holds the controller to; `file` names the
   * file the map is of, in its caption.
   * @param {FuelMap} map @param {RpmAxisEntry[]} axis @param {{min: number, max: number}} scale
   * @param {{ selected?: boolean, changes?: Map<string, CellChange>, file: string }} options
   */
  function grid(map, axis, scale, options) {
    const figure = document.createElement('figure');
    figure.className = 'heat-map' + (options.selected ? ' selected' : '');
    const table = document.createElement('table');
    table.setAttribute('role', 'grid');
    table.dataset.map = String(map.map);
    table.dataset.columns = String(map.cells[0].length);
    const caption = document.createElement('caption');
    caption.textContent = options.file + ': ' + captionOf(map) + (options.selected ? '; the map lock holds the controller to this map' : '');
    table.appendChild(caption);

    const head = document.createElement('thead');
    const axisRow = document.createElement('tr');
    const corner = document.createElement('th');
    corner.scope = 'col';
    corner.className = 'corner';
    corner.textContent = 'load \\ RPM';
    corner.title = 'Rows: load steps from the airflow reading, 0 the lowest. Columns: engine speed in RPM.';
    const cornerWords = document.createElement('span');
    cornerWords.className = 'visually-hidden';
    cornerWords.textContent = ': rows are load steps from the airflow reading, 0 the lowest; ' +
      'columns are engine speed in RPM';
    corner.appendChild(cornerWords);
    axisRow.appendChild(corner);
    axis.forEach((entry) => {
      const th = document.createElement('th');
      th.scope = 'col';
      th.className = 'rpm';
      th.textContent = rpmText(entry.rpm);
      th.title = rpmText(entry.rpm) + ' RPM';
      axisRow.appendChild(th);
    });
    head.appendChild(axisRow);
    table.appendChild(head);

    const body = document.createElement('tbody');
    let changed = 0;
    map.cells.forEach((cells, row) => {
      const tr = document.createElement('tr');
      const th = document.createElement('th');
      th.scope = 'row';
      const words = document.createElement('span');
      words.className = 'visually-hidden';
      words.textContent = 'load step ';
      th.append(words, String(row));
      tr.appendChild(th);
      cells.forEach((value, column) => {
        const td = document.createElement('td');
        const colour = colourOf(value, scale);
        td.style.background = colour.background;
        td.style.color = colour.ink;
        td.textContent = hex2(value);
        td.dataset.row = String(row);
        td.dataset.column = String(column);
        td.tabIndex = row === 0 && column === 0 ? 0 : -1;
        const change = options.changes && options.changes.get(row + ',' + column);
        if (change) {
          changed += 1;
          td.classList.add('changed');
          const was = document.createElement('span');
          was.className = 'visually-hidden';
          was.textContent = ', changed from 0x' + hex2(change.old);
          td.appendChild(was);
        }
        td.title = cellWords(map, axis, row, column, change);
        tr.appendChild(td);
      });
      body.appendChild(tr);
    });
    table.appendChild(body);

    const readout = document.createElement('p');
    readout.className = 'readout';
    readout.textContent = changed ? changed + ' changed cell' + (changed === 1 ? '' : 's') +
      ' outlined. Point at or focus a cell for its value.' : 'Point at or focus a cell for its value.';
    const tell = (event) => {
      const cell = event.target.closest('td');
      if (cell) readout.textContent = cell.title;
    };
    table.addEventListener('mouseover', tell);
    table.addEventListener('focusin', tell);
    table.addEventListener('keydown', (event) => roam(table, event));

    const wrap = document.createElement('div');
    wrap.className = 'grid-wrap';
    wrap.appendChild(table);
    figure.append(wrap, readout);
    return figure;
  }

  /**
   * The scale's key: its colours from the lowest value to the highest, with both named, and the
   * changed cells' ring, where cells are outlined, with what it marks them against.
   * @param {{min: number, max: number}} scale @param {string} changed "has changed", or "" for none
   */
  function legend(scale, changed) {
    const key = document.createElement('p');
    key.className = 'scale';
    const low = document.createElement('span');
    low.textContent = 'lowest 0x' + hex2(scale.min) + ' (' + scale.min + ')';
    const bar = document.createElement('span');
    bar.className = 'scale-bar';
    bar.setAttribute('aria-hidden', 'true');
    bar.style.background = 'linear-gradient(to right, ' + STOPS.join(', ') + ')';
    const high = document.createElement('span');
    high.textContent = 'highest 0x' + hex2(scale.max) + ' (' + scale.max + ')';
    high.textContent += '.';
    key.append('Colour: ', low, bar, high);
    if (changed) key.append(' A cell outlined in black and white ' + changed + '.');
    return key;
  }

  return { grid, legend, scaleOf, colourOf, captionOf };
})();
