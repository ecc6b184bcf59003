// page_state.js: what the page holds while it shows a file, and the words every part of it uses:
// numbers in hex, the status line, what a screen reader hears, a message beside what it is
// about. Loaded before the page's other scripts, each of which does one job: page_verdict.js the
// bar, page_pictures.js the maps and the halves, page_comparison.js a second file, and
// page_requests.js the work the module does, page_editing.js the edits of the tune; page.js
// opens files and starts the page.
//
// Classic scripts, not ES modules: Chromium blocks module scripts on pages opened from file://,
// and the page must work from there as well as from any static server.
'use strict';

const PageState = {
  /** @type {LayoutRegion[]} the image library's layout table */
  regions: [],
  romSize: 0, // the size of one image, and of a chip, as the library gives them
  chipSize: 0,
  ticket: 0, // the newest choice of file; answers for older ones are dropped
  /** @type {{ name: string, base: string, ext: string, shape: RecordShape } | null} the file as given */
  opened: null,
  /** @type {{ bytes: Uint8Array, name: string, report: Report } | null} the image the page shows */
  current: null,
  /** @type {{ bytes: Uint8Array, name: string } | null} what Download writes */
  saved: null,
  /** @type {{ content: Uint8Array, name: string, result: Compared } | null} the file compared with */
  compared: null,
  compareTicket: 0,
};

const PageWords = (function () {
  /** The page's element of that id; its kind is the page's own business, not the module's. */
  const $ = /** @type {(id: string) => any} */ ((id) => document.getElementById(id));
  const hex = (/** @type {number} */ value, /** @type {number} */ digits) =>
    '0x' + value.toString(16).toUpperCase().padStart(digits, '0');
  const range = (/** @type {number} */ first, /** @type {number} */ length) =>
    hex(first, 4) + '..' + hex(first + length - 1, 4);
  const plural = (/** @type {number} */ count, /** @type {string} */ one, /** @type {string} */ many) =>
    count + ' ' + (count === 1 ? one : many);
  const capital = (/** @type {string} */ text) => text.charAt(0).toUpperCase() + text.slice(1);
  const signed = (/** @type {number} */ value) => (value > 0 ? '+' : '') + value;
  const percentText = (/** @type {number | null} */ percent) =>
    percent === null ? '' : (percent > 0 ? '+' : '') + percent.toFixed(1) + '%';

  /** @param {string} text */
  function setStatus(text) {
    $('status').textContent = text;
  }

  /** @param {string} text */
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

  /** A message shows beside what it is about, brought into view so that it is never missed. */
  function showMessage(/** @type {string} */ id, /** @type {string} */ text) {
    $(id).textContent = text;
    $(id).hidden = !text;
    if (text) $(id).scrollIntoView({ block: 'nearest' });
  }

  /**
   * The file's name without its extension, and the extension a result is saved with: a
   * programmer's text file keeps its own, anything else is saved as .bin.
   * @param {string} name
   * @param {RecordShape} shape
   */
  function namesOf(name, shape) {
    const dot = name.lastIndexOf('.');
    const base = dot > 0 ? name.slice(0, dot) : name;
    let ext = '.bin';
    if (shape.format_name !== 'binary') {
      ext = dot > 0 ? name.slice(dot) : shape.format_name === 'Intel HEX' ? '.hex' : '.srec';
    }
    return { base, ext };
  }

  return { $, hex, range, plural, capital, signed, percentText, setStatus, announce, showMessage,
    namesOf };
})();
