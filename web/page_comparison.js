// page_comparison.js: the file shown against a second one, as the tool's diff compares them:
// both files' verdicts, the changed cells, values and bytes, and the second file's heat maps with
// the changes outlined.
'use strict';

const PageComparison = (function () {
  const { $, hex, range, plural, signed, percentText, showMessage, announce } = PageWords;

  /**
   * @param {string} captionText @param {string[]} headings @param {string[][]} rows
   * @param {string} className
   */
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

  /**
   * `summarised`: the comparison's last line already says what changed, and nothing else does.
   * @param {HTMLElement} parent @param {ImageComparison} images @param {ImageMaps | null} mapsA
   * @param {ImageMaps | null} mapsB @param {string} title @param {boolean} summarised
   * @param {string} nameB the second file's name, in its maps' captions
   */
  function comparisonParts(parent, images, mapsA, mapsB, title, summarised, nameB) {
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
        ['map', 'load row', 'RPM', 'old → new', 'difference', 'change'], cellRows, 'cell-changes'));
    }
    if (mapsB && mapsB.read && images.maps.length) {
      const scale = CuxsumHeatMaps.scaleOf([mapsA, mapsB]);
      parent.appendChild(CuxsumHeatMaps.legend(scale, 'has changed'));
      const grids = document.createElement('div');
      grids.className = 'heat-maps';
      for (const change of images.maps) {
        const map = mapsB.fuel_maps[change.map];
        grids.appendChild(CuxsumHeatMaps.grid(map, mapsB.rpm_axis, scale, {
          changes: new Map(change.cells.map((cell) => [cell.row + ',' + cell.column, cell])),
          file: nameB,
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

  /** Each file's own verdict, as the bar gives the first one's. */
  function verdicts(/** @type {HTMLElement} */ parent, /** @type {Compared} */ result, /** @type {string} */ name) {
    const list = document.createElement('ul');
    list.className = 'compared-verdicts';
    const current = PageState.current;
    /** @type {[string, string, Report][]} */
    const files = [['A', current.name, current.report], ['B', name, result.report_b]];
    for (const [letter, file, report] of files) {
      const item = document.createElement('li');
      const facts = PageVerdict.factsText(report);
      item.textContent = letter + ', ' + file + ': ' + report.verdict.headline + '.' +
        (facts ? ' ' + facts : '');
      list.appendChild(item);
    }
    parent.appendChild(list);
  }

  function renderComparison() {
    const { result, name } = PageState.compared;
    const body = $('comparison-body');
    body.replaceChildren();
    $('comparison').hidden = false;
    $('comparison-report').textContent = result.lines.join('\n');
    const c = result.comparison;
    $('comparison-heading').textContent = 'Compared with ' + name;
    $('comparison-summary').textContent = result.lines[result.lines.length - 1] + '.';
    verdicts(body, result, name);
    for (const line of result.lines.slice(0, 2)) {
      const p = document.createElement('p');
      p.className = 'compared-file';
      p.textContent = line + '.';
      body.appendChild(p);
    }
    if (c.comparable) {
      comparisonParts(body, c.images, result.maps_a, result.maps_b,
        c.lower_halves ? 'The images the controller reads' : 'What changed', !c.lower_halves, name);
      if (c.lower_halves) {
        if (c.lower_halves.comparison) {
          comparisonParts(body, c.lower_halves.comparison, null, null, 'The lower halves', false, name);
        } else {
          const p = document.createElement('p');
          p.textContent = 'The lower halves: ' + (c.lower_halves.same ? 'the same' : 'they differ') + '.';
          body.appendChild(p);
        }
      }
    }
    PagePictures.renderMaps();
  }

  /** @param {Uint8Array} content @param {string} name */
  async function runComparison(content, name) {
    const mine = ++PageState.compareTicket;
    const current = PageState.current;
    const result = await PageRequests.work('compareWith', [current.bytes, content, current.name, name],
      'Comparing with ' + name + '…');
    if (!result || mine !== PageState.compareTicket || !PageState.current) return;
    if (result.reason !== undefined) {
      PageState.compared = null;
      showMessage('message', 'Not compared: ' + result.reason + '.');
      announce('Not compared: ' + result.reason + '.');
      return;
    }
    PageState.compared = { content, name, result };
    renderComparison();
    const last = result.lines[result.lines.length - 1];
    const b = result.report_b.verdict.headline;
    announce(last + '. ' + name + ': ' + b + '.');
  }

  function rerunComparison() {
    runComparison(PageState.compared.content, PageState.compared.name);
  }

  /** @param {File} file */
  async function compareWith(file) {
    if (!PageState.current) return;
    const mine = ++PageState.compareTicket;
    showMessage('message', '');
    if (file.size > PageRequests.LARGEST_FILE) {
      showMessage('message', 'Not compared: ' + file.name + ' is ' + file.size + ' bytes, far larger than a 14CUX image.');
      return;
    }
    const content = await PageRequests.readBytes(file);
    if (!content || mine !== PageState.compareTicket) return;
    await runComparison(content, file.name);
  }

  function stopComparing() {
    PageState.compared = null;
    PageState.compareTicket += 1;
    $('comparison').hidden = true;
    PagePictures.renderMaps();
    $('compare-input').focus();
  }

  return { compareWith, rerunComparison, stopComparing };
})();
