// page_verdict.js: the bar at the top: the verdict in words, which tune it is, the buttons that
// fit with what each does beside it, and Download; the problems and notes below it; the tool's
// commands for the buttons in Details. Every word of it comes from the module.
'use strict';

const PageVerdict = (function () {
  const { $, hex, capital, setStatus, announce } = PageWords;

  /** A file the page has nothing more to say about than why. */
  function showVerdictOnly(/** @type {string} */ headline, /** @type {string} */ why) {
    $('headline').textContent = headline;
    $('bar').className = 'bar wrong';
    $('facts').textContent = '';
    setStatus(why);
    renderActions([]);
    announce(headline + '. ' + why);
  }

  /**
   * Which tune the file holds: the tune number, the ident and the catalogue's word of the
   * controller's image, or of the lower one where the upper half is blank.
   */
  function factsText(/** @type {Report} */ report) {
    const image = report.images.find((one) => !one.blank);
    if (!image) return '';
    const tune = image.tune_number !== null ? 'Tune ' + image.tune_number
      : 'Tune number ' + hex(image.tune_bytes[0], 2) + ' ' + hex(image.tune_bytes[1], 2) + ' (not BCD)';
    return tune + ', ident ' + image.ident + ': ' + image.recognition.text + '.';
  }

  /** @param {string} name @param {Report} report @param {string} [extra] */
  function announceVerdict(name, report, extra) {
    const verdict = report.verdict;
    const words = [name + ': ' + verdict.headline + '.'];
    const facts = factsText(report);
    if (facts) words.push(facts);
    for (const problem of problemsOf(report)) words.push(capital(problem) + '.');
    if (verdict.actions.length) {
      words.push('Buttons: ' + verdict.actions.map((a) => a.label).join(', ') + '.');
    }
    if (extra) words.push(extra);
    announce(words.join(' '));
  }

  /** The problems and the verdict's own sentences, each once. */
  function problemsOf(/** @type {Report} */ report) {
    return [...new Set([...report.problems, ...report.verdict.details])];
  }

  /** @param {Uint8Array} bytes @param {string} name @param {Report} report @param {boolean} fresh */
  function show(bytes, name, report, fresh) {
    PageState.current = { bytes, name, report };
    $('headline').textContent = report.verdict.headline;
    $('facts').textContent = factsText(report);
    $('bar').className = 'bar ' + (report.verdict.right ? 'right' : 'wrong');
    $('bar').hidden = false;
    renderActions(report.verdict.actions);
    renderFindings(report);
    $('report').textContent = report.lines.join('\n');
    $('more').hidden = false;
    // An empty file has no bytes for a request to work on.
    $('advanced').hidden = bytes.length === 0;
    if (fresh) PageEditing.start(bytes, name, report);
    PagePictures.renderMaps();
    PageEditing.decorate();
    PageEditing.fillValues();
    PagePictures.renderPicture(bytes, report);
    if (fresh) PageRequests.fillFields(report, bytes.length);
    $('compare-pick').hidden = !report.file.found;
  }

  /**
   * The buttons that fit, each with what it does beside it. The main one is the next step: the
   * first action that makes the file right, or Download once a result waits to be saved; an
   * action the tool refuses without --force is never the main one.
   * @param {FileAction[]} actions
   */
  function renderActions(actions) {
    const box = $('actions');
    for (const old of box.querySelectorAll('.action-item')) old.remove();
    const download = $('download-button');
    const saved = PageState.saved;
    actions.forEach((action, index) => {
      const item = document.createElement('div');
      item.className = 'action-item';
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'action-' + action.id;
      const main = !saved && index === 0 && !action.objection;
      button.className = 'action' + (main ? ' primary' : '');
      button.textContent = action.label + (action.overwrites ? '…' : '');
      button.setAttribute('aria-describedby', 'does-' + action.id);
      button.addEventListener('click', () => PageRequests.runAction(action));
      const does = document.createElement('span');
      does.className = 'does';
      does.id = 'does-' + action.id;
      does.textContent = action.does +
        (action.objection ? ' The tool refuses it without --force: it asks first.' : '');
      item.append(button, does);
      box.insertBefore(item, download);
    });
    download.hidden = !saved;
    download.className = 'download' + (saved ? ' primary' : '');
    if (saved) download.textContent = 'Download ' + saved.name;
    renderCommands(actions);
  }

  /** In Details: each button as the tool's commands that write the same bytes. */
  function renderCommands(/** @type {FileAction[]} */ actions) {
    const list = $('action-commands');
    list.replaceChildren();
    for (const action of actions) {
      const item = document.createElement('li');
      const code = document.createElement('code');
      code.textContent = action.commands.join(' && ');
      item.append(action.label + ': ', code);
      list.appendChild(item);
    }
    $('action-commands-part').hidden = !actions.length;
  }

  function renderFindings(/** @type {Report} */ report) {
    const problems = $('problems');
    const notes = $('notes');
    problems.replaceChildren();
    notes.replaceChildren();
    for (const text of problemsOf(report)) {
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

  return { show, showVerdictOnly, announceVerdict, renderActions, factsText };
})();
