// cuxsum_module.d.ts: what the page may call in the WebAssembly module (binding.cpp), and the
// objects it answers with. Every fact the tool also prints carries the name of its --json output,
// written by the image library's json room for both; image bytes travel as Uint8Arrays. The
// page's scripts are checked against this file (tsc --noEmit, tsconfig.json beside it).

/** What the catalogue says of an image: `recognition` of `cuxsum inspect --json`. */
interface Recognition {
  tune: string | null;
  tune_number: string | null;
  vehicle: string | null;
  market: string | null;
  unmodified: boolean;
  changed: string[];
  code_blocks: number;
  unmatched_code_blocks: number;
  text: string;
}

/** One 16 KiB image of a file: `images[]` of `cuxsum inspect --json`. */
interface ImageFacts {
  offset: number;
  sum: number;
  sum_ok: boolean;
  fixer: number;
  tune_bytes: [number, number];
  tune_number: string | null;
  ident: string;
  reset_vector: number;
  reset_vector_in_rom: boolean;
  blank: boolean;
  looks_swapped: boolean;
  plausible: boolean;
  recognition: Recognition;
}

/** One fuel map: `maps[].fuel_maps[]` of `cuxsum inspect --maps --json`. */
interface FuelMap {
  map: number;
  offset: number;
  cells: number[][];
  multiplier: number;
  closed_loop: boolean;
  row_scaler: number | null;
  rpm_margin: number | null;
  rev_limit: number | null;
  rev_limit_rpm: number | null;
}

interface RpmAxisEntry {
  period: number;
  rpm: number;
}

/** The maps of one image: `maps[]` of `cuxsum inspect --maps --json`. */
interface ImageMaps {
  offset: number;
  read: boolean;
  empty: boolean;
  reason?: string;
  fuel_maps?: FuelMap[];
  rpm_axis?: RpmAxisEntry[];
  base_idle?: number;
  map_lock?: number;
  map_lock_meaning?: string;
  map_lock_selects?: number | null;
}

/** Which images a file holds: `comparison.a` of `cuxsum diff --json`. */
interface FileImages {
  size: number;
  shape: string;
  found: boolean;
  reason: string | null;
  image_offset: number;
  from_lower_half: boolean;
  description: string;
  notes: string[];
}

interface FixChoice {
  purpose: string;
  command: string;
  arguments: string[];
  standard_input?: string;
}

/** One action the page offers for a file, with the tool's commands that write the same bytes. */
interface FileAction {
  id: string;
  label: string;
  does: string;
  /** The question asked once before it runs, or "": what it overwrites, or why the tool refuses it. */
  overwrites: string;
  confirm: string;
  suffix: string;
  commands: string[];
  /** Why the tool refuses the commands without --force, or "". */
  objection: string;
}

interface FileVerdict {
  right: boolean;
  headline: string;
  details: string[];
  actions: FileAction[];
}

/** A checksum request: method, region, store and width. */
interface ChecksumRequest {
  method: number;
  start: number;
  end: number;
  store: number;
  bits: number;
}

interface Layout {
  name: string;
  description: string;
  request: ChecksumRequest;
}

/**
 * A file's report: every field of `cuxsum inspect --json` and `--maps`, and what the page alone
 * shows: the lines of Details, the verdict and its actions, the layout, the picture's runs.
 */
interface Report {
  size: number;
  file_sum16: number;
  kind: 'rom16' | 'chip32' | 'chip32_doubled' | 'other';
  lower_half: 'copy' | 'blank' | 'different' | 'stale' | 'misplaced' | null;
  /** The lower half's kind in words, from the library, or null. */
  lower_half_words: string | null;
  differing_bytes?: number;
  first_difference?: number;
  stale_bytes?: number;
  stale_regions?: { first: number; last: number }[];
  images: ImageFacts[];
  problems: string[];
  problem_kinds: string[];
  notes: string[];
  fix_commands: string[];
  fix_ways: { line: string; purpose: string }[];
  fix_arguments: string[][];
  fix_steps: FixChoice[][];
  lines: string[];
  ok: boolean;
  maps: ImageMaps[];
  file: FileImages;
  verdict: FileVerdict;
  layout?: Layout;
  differing_runs: [number, number][];
}

/** How a programmer's file was written, kept to write a result back the same way. */
interface RecordShape {
  format: number;
  format_name: string;
  [field: string]: unknown;
}

/** A file opened: its report, or why it is no valid file of its format. */
interface Opened {
  shape: RecordShape;
  error?: string;
  /** The decoded image, for a programmer's text file; a raw image is the content itself. */
  bytes?: Uint8Array;
  report?: Report;
}

/** The plug-in's part of a run: its result and text, and on success the image and its report. */
interface PluginRun {
  result?: number;
  result_hex?: string;
  text?: string;
  settled?: boolean;
  bytes?: Uint8Array;
  report?: Report;
}

/** What came of a run: a refusal's reason, or the plug-in's result and, on success, the image. */
interface Outcome extends PluginRun {
  reason?: string;
  /** From applyRequest: the tool's objection, to be asked about before running with `confirmed`. */
  objection?: string;
  /** From applyRequest: the tool's command that writes the same bytes, and the file it writes. */
  command?: string;
  output?: string;
}

interface ValueChange {
  name: string;
  map: number | null;
  column: number | null;
  offset: number;
  length: number;
  old: number | string;
  new: number | string;
  old_raw: number;
  new_raw: number;
  old_text: string;
  new_text: string;
  difference?: number;
  percent?: number | null;
  unit?: string;
}

interface CellChange {
  row: number;
  column: number;
  rpm: number;
  rpm_b: number;
  old: number;
  new: number;
  difference: number;
  percent: number | null;
}

interface MapChange {
  map: number;
  name: string;
  offset: number;
  cells: CellChange[];
}

/** Two images compared: `comparison.images` of `cuxsum diff --json`. */
interface ImageComparison {
  same: boolean;
  changed_bytes: number;
  by_address: boolean;
  early_layout_a: boolean;
  early_layout_b: boolean;
  axes_differ: boolean;
  summary: string;
  maps: MapChange[];
  values: ValueChange[];
  other_bytes: number;
  other_ranges: { first: number; length: number; within: string | null }[];
}

/** `comparison` of `cuxsum diff --json`. */
interface FileComparison {
  a: FileImages;
  b: FileImages;
  comparable: boolean;
  same: boolean;
  images?: ImageComparison;
  lower_halves?: { same: boolean; comparison: ImageComparison | null } | null;
}

interface Compared {
  reason?: string;
  lines?: string[];
  comparison?: FileComparison;
  maps_a?: ImageMaps;
  maps_b?: ImageMaps;
  /** The second file's own report, its verdict beside the first's. */
  report_b?: Report;
}

/** One edit made: `files[0].edits[]` of `cuxsum edit --json`. */
interface EditMade {
  edit: string;
  table: string;
  offset: number;
  values: number;
  changed: number;
  text: string;
}

/**
 * What the edits made: a usage refusal or one of the edits room (`reason`, nothing changed), the
 * tool's objection to be asked about first, the plug-in's refusal, or the edited file with its
 * checksum fixed, its report and what `cuxsum edit` would print of it.
 */
interface Edited extends PluginRun {
  reason?: string;
  objection?: string;
  /** The tool's command that writes the same bytes, for the words given. */
  command?: string;
  told?: { lines: string[]; edits: EditMade[]; comparison: FileComparison };
}

interface LayoutRegion {
  name: string;
  quantity: string;
  map: number;
  column: number;
  offset: number;
  length: number;
  tail: boolean;
}

interface LayoutTable {
  regions: LayoutRegion[];
  rom_size: number;
  chip_size: number;
}

interface PluginInfo {
  result: number;
  name?: string;
  version?: string;
}

/** The request fields of Advanced, as typed. */
interface RequestFields {
  method: string;
  start: string;
  end: string;
  store: string;
  bits: string;
}

/** The module's functions, by the names the page calls them. */
interface CuxsumModule {
  openFile(content: Uint8Array, name: string): Opened;
  inspectImage(bytes: Uint8Array, name: string): Report;
  runAction(bytes: Uint8Array, name: string, id: string): Outcome;
  /** `name` is the file the bytes are; the result is named as the tool's fix names it. */
  applyRequest(bytes: Uint8Array, name: string, fields: RequestFields, confirmed: boolean): Outcome;
  /**
   * The EDIT words made on `bytes` (the file as opened, named `name`) as `cuxsum edit` makes them,
   * saved as `output`; `confirmed` is the tool's --force, asked for when `objection` says why.
   */
  editImage(bytes: Uint8Array, name: string, output: string, words: string[], confirmed: boolean): Edited;
  encodeFile(bytes: Uint8Array, shape: RecordShape, name: string): Uint8Array;
  compareWith(bytesA: Uint8Array, contentB: Uint8Array, nameA: string, nameB: string): Compared;
  layoutTable(): LayoutTable;
  pluginInfo(): PluginInfo;
}

/** module_start.js: the factory of the factory emscripten makes. */
declare function cuxsumModuleFactory(): () => CuxsumModule;
