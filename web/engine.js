// engine.js: the page's road to the module. The module runs in a Web Worker made from its own
// text and worker.js's, so that long work never holds up the page, a newer choice can stop an
// older run, and the memory a large file took goes away with the worker. Where a browser refuses
// such a worker, the same loop runs on the page's thread behind a message channel.
'use strict';

const CuxsumEngine = (function () {
  // Work on more than this many bytes leaves the module's memory grown: it is started afresh.
  const LARGE = 1 << 20;

  let port = null; // a Worker, or the page's end of a MessageChannel
  let stopPort = () => {};
  let pending = new Map(); // id -> { resolve, reject }
  let nextId = 1;
  let ready = null; // a promise of the plug-in's info once the module is up; null once retired
  let staleAfterWork = false;

  function workerSource() {
    return cuxsumModuleFactory.toString() + '\n' + cuxsumWorker.toString() +
      '\ncuxsumWorker(cuxsumModuleFactory, self);\n';
  }

  function answer(event) {
    const { id, value, error, broken } = event.data;
    const waiting = pending.get(id);
    if (!waiting) return;
    pending.delete(id);
    if (broken) restart();
    if (error !== undefined) waiting.reject(new Error(error));
    else waiting.resolve(value);
  }

  // Resolves with the port once the module inside has said it is up.
  function whenUp(candidate, stop) {
    return new Promise((resolve, reject) => {
      candidate.onmessage = (event) => {
        if (event.data.ready) {
          candidate.onmessage = answer;
          resolve(event.data.info);
        } else if (event.data.failed) {
          stop();
          reject(new Error(event.data.failed));
        }
      };
      candidate.onerror = (event) => {
        if (event.preventDefault) event.preventDefault();
        stop();
        reject(new Error(event.message || 'the worker did not start'));
      };
    });
  }

  function startWorker() {
    const url = URL.createObjectURL(new Blob([workerSource()], { type: 'text/javascript' }));
    const worker = new Worker(url);
    const stop = () => worker.terminate();
    return whenUp(worker, stop).then((info) => {
      URL.revokeObjectURL(url);
      port = worker;
      stopPort = stop;
      return info;
    }, (error) => {
      URL.revokeObjectURL(url);
      throw error;
    });
  }

  function startOnPage() {
    const channel = new MessageChannel();
    const stop = () => { channel.port1.close(); channel.port2.close(); };
    const up = whenUp(channel.port1, stop).then((info) => {
      port = channel.port1;
      stopPort = stop;
      return info;
    });
    cuxsumWorker(cuxsumModuleFactory, channel.port2);
    return up;
  }

  function start() {
    let attempt;
    try {
      attempt = startWorker();
    } catch (error) {
      attempt = Promise.reject(error);
    }
    ready = attempt.catch(() => startOnPage());
    return ready;
  }

  // Every run still waiting is dropped, as stopped, and a fresh module is started.
  function restart() {
    stopPort();
    port = null;
    const dropped = pending;
    pending = new Map();
    for (const waiting of dropped.values()) {
      waiting.reject(Object.assign(new Error('stopped'), { stopped: true }));
    }
    staleAfterWork = false;
    return start();
  }

  // The module that grew for large work goes, and with it its memory; the next call starts a
  // fresh one, so that the two are never held at once.
  function retire() {
    stopPort();
    port = null;
    ready = null;
    staleAfterWork = false;
  }

  function sizeOf(value) {
    return value instanceof Uint8Array ? value.byteLength : 0;
  }

  /**
   * Calls the module's function `name`; resolves with its answer. The names, the arguments and
   * the answers are those cuxsum_module.d.ts declares.
   * @template {keyof CuxsumModule} K
   * @param {K} name
   * @param {Parameters<CuxsumModule[K]>} args
   * @returns {Promise<ReturnType<CuxsumModule[K]>>}
   */
  async function call(name, args) {
    await (ready || start());
    if (args.some((arg) => sizeOf(arg) > LARGE)) staleAfterWork = true;
    const id = nextId++;
    const answered = new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
    // A large array goes as a copy the worker takes over rather than as a clone, which would
    // pass through a buffer of its own on the way: the peak is one copy less. The page's own
    // bytes stay the page's, whatever becomes of the worker.
    const transfer = [];
    const sent = args.map((arg) => {
      if (!(arg instanceof Uint8Array) || arg.byteLength < 0x10000) return arg;
      const copy = arg.slice();
      transfer.push(copy.buffer);
      return copy;
    });
    port.postMessage({ id, name, args: sent }, transfer);
    const value = await answered;
    if (staleAfterWork && pending.size === 0) retire();
    return value;
  }

  return {
    start,
    call,
    // Stops whatever is running, for a newer choice or the visitor's Stop.
    stop: () => (pending.size ? restart() : ready),
    busy: () => pending.size > 0,
    inWorker: () => typeof Worker !== 'undefined' && port instanceof Worker,
  };
})();
