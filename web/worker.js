// worker.js: the module's side of the page's Web Worker. Each message names one of the module's
// functions with its arguments; the answer goes back with the message's id. The page never calls
// this function itself: engine.js hands its text, with the module's, to the worker it starts, or,
// where a browser refuses such a worker, runs it on the page's thread behind a message channel.
'use strict';

// `factory` is cuxsumModuleFactory (module_start.js); `port` answers as a worker's global does.
function cuxsumWorker(factory, port) {
  let module;
  try {
    // Compiled synchronously, the module's own factory hands back the module itself.
    module = factory()();
  } catch (error) {
    port.postMessage({ failed: String(error) });
    return;
  }

  // The large arrays of an answer move to the page rather than being copied: an image of 64 MiB
  // would otherwise be held twice.
  function buffersOf(value, found, depth) {
    if (value instanceof Uint8Array) {
      if (value.byteLength >= 0x10000 && !found.includes(value.buffer)) found.push(value.buffer);
    } else if (value && typeof value === 'object' && depth < 3) {
      for (const key of Object.keys(value)) buffersOf(value[key], found, depth + 1);
    }
    return found;
  }

  port.onmessage = (event) => {
    const { id, name, args } = event.data;
    let reply;
    try {
      reply = { id, value: module[name](...args) };
    } catch (error) {
      // A trap leaves the module in no state to go on: the page starts a fresh one.
      reply = { id, error: String((error && error.message) || error),
        broken: error instanceof WebAssembly.RuntimeError };
    }
    port.postMessage(reply, buffersOf(reply.value, [], 0));
  };
  port.postMessage({ ready: true, info: module.pluginInfo() });
}
