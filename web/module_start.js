// module_start.js, module_end.js: the module wrapped in a function, so that the page can hand the
// function's text to a Web Worker: a page opened from file:// can neither fetch this script nor
// start a worker from a file, but it can start one from a blob of text it holds.
function cuxsumModuleFactory() {
