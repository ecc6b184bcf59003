#!/usr/bin/python3
"""page_test.py: the built page driven in headless Chromium, its results held against the tool's.

Usage: page_test.py --site DIR --tool CUXSUM --make-sample SCRIPT --axe AXE_JS [--screenshots DIR]
The page is opened from file:// as a visitor opens it, and once from a local static server.
axe-core checks each state of the page; the screenshots at desktop and phone width are kept in
--screenshots for the README.
"""
import argparse
import functools
import http.server
import json
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

ARGS = None
ROM_SIZE = 0x4000
DESKTOP = (1366, 900)
PHONE = (390, 844)
# How often a wait looks again. Selenium's half a second would be most of the run: every state
# the page reaches in milliseconds would be seen up to that much later.
POLL_SECONDS = 0.02


def start_browser(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-dev-shm-usage",
                 "--window-size=%d,%d" % DESKTOP,
                 "--user-data-dir=" + tempfile.mkdtemp(prefix="profile-", dir=downloads)):
        options.add_argument(flag)
    # Chromium's sandbox cannot start as root; as any other user it stays on.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
    })
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    return driver


def renderer_memory(profile_parent):
    """The resident bytes of the renderers of the browser whose profile lies in that folder."""
    total = 0
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                words = f.read().split(b"\0")
            if b"--type=renderer" not in words or not any(
                    profile_parent.encode() in w for w in words):
                continue
            with open("/proc/%s/statm" % pid) as f:
                total += int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        except (OSError, ValueError):
            pass
    return total


def requests_seen(driver):
    """The URLs of every request the browser began since the log was last read."""
    urls = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


def run_tool(*arguments, cwd):
    return subprocess.run([ARGS.tool, *arguments], cwd=cwd, capture_output=True, text=True)


# ---- Made-up files (no byte of a real ROM)

def word(image, at, value):
    image[at] = value >> 8 & 0xFF
    image[at + 1] = value & 0xFF


def made_up_tune(base, lock=0x00):
    """The sample with smooth fuel maps and a plausible RPM axis, for maps worth looking at."""
    image = bytearray(base)
    rpms = [5500, 5000, 4500, 4000, 3500, 3000, 2600, 2200, 1900, 1600, 1300, 1000, 800, 600,
            400, 200]
    for n, start in enumerate((0x0000, 0x0267, 0x0379, 0x048B, 0x059D, 0x06AF)):
        for row in range(8):
            for column, rpm in enumerate(rpms):
                image[start + row * 16 + column] = min(255, 30 + row * 20 + rpm * 70 // 5500 + n * 5)
        word(image, start + 0x80, 0x6000 + n * 0x200)
        if n:
            image[start + 0x10A] = 0x50 + n
            image[start + 0x10B] = 0x10
            word(image, start + 0x10C, 7500000 // 5800)
    for column, rpm in enumerate(rpms):
        word(image, 0x0800 + column * 4, 7500000 // rpm)
    word(image, 0x0176, 600)
    image[0x07C1] = lock
    return bytes(image)


def retuned(tune):
    """The tune with cells of map 5 richer, its rev limit higher and a byte of code changed."""
    image = bytearray(tune)
    for row in (2, 3):
        for column in (4, 5, 6):
            image[0x06AF + row * 16 + column] += 6
    word(image, 0x06AF + 0x10C, 7500000 // 6000)
    image[0x2000] ^= 0x0F
    return bytes(image)


def intel_hex(data):
    lines = []
    for at in range(0, len(data), 32):
        chunk = data[at:at + 32]
        record = bytes([len(chunk), at >> 8 & 0xFF, at & 0xFF, 0]) + chunk
        lines.append(":%s%02X" % (record.hex().upper(), -sum(record) & 0xFF))
    lines.append(":00000001FF")
    return ("\r\n".join(lines) + "\r\n").encode()


def s_records(data, base=0):
    lines = ["S0030000FC"]
    for at in range(base, base + len(data), 32):
        chunk = data[at - base:at - base + 32]
        record = bytes([len(chunk) + 3, at >> 8 & 0xFF, at & 0xFF]) + chunk
        lines.append("S1%s%02X" % (record.hex().upper(), ~sum(record) & 0xFF))
    end = bytes([3, base >> 8 & 0xFF, base & 0xFF])
    lines.append("S9%s%02X" % (end.hex().upper(), ~sum(end) & 0xFF))
    return ("\r\n".join(lines) + "\r\n").encode()


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="cuxsum-web-")
        cls.downloads = os.path.join(cls.work, "downloads")
        os.mkdir(cls.downloads)
        subprocess.run([ARGS.make_sample, cls.path("sample.bin")], check=True)
        cls.sample = cls.read("sample.bin")
        assert len(cls.sample) == ROM_SIZE, "make-sample.sh made %d bytes" % len(cls.sample)
        done = run_tool("apply", "sample.bin", "--output", "fixed.bin", cwd=cls.work)
        assert done.returncode == 0, done.stderr
        fixed = cls.read("fixed.bin")
        blank = b"\xff" * ROM_SIZE
        stale = bytearray(fixed)
        stale[0x3FEB] ^= 0x01
        # A fresh 27C256 with the dump in its upper half; a chip of two images; a bin stack whose
        # copy is out of date; an image written at the chip's start; a 27C256 read as a 27C512.
        cls.write("chip.bin", blank + cls.sample)
        # The lower image another tune: its own maps, and its own tune number in the tail.
        other = bytearray(made_up_tune(cls.sample))
        other[0x3FE9:0x3FEB] = b"\x36\x53"
        cls.write("two.bin", bytes(other) + cls.sample)
        cls.write("stale.bin", bytes(stale) + fixed)
        cls.write("low.bin", cls.sample + blank)
        cls.write("read64.bin", (blank + cls.sample) * 2)
        cls.tune = made_up_tune(cls.sample)
        cls.write("tune.bin", cls.tune)
        cls.write("tune2.bin", retuned(cls.tune))
        cls.driver = start_browser(cls.downloads)
        cls.index = "file://" + os.path.join(os.path.abspath(ARGS.site), "index.html")
        with open(ARGS.axe, encoding="utf-8") as f:
            cls.axe_source = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def path(cls, name):
        return os.path.join(cls.work, name)

    @classmethod
    def write(cls, name, data):
        with open(cls.path(name), "wb") as f:
            f.write(data)
        return cls.path(name)

    @classmethod
    def read(cls, name):
        with open(cls.path(name), "rb") as f:
            return f.read()

    def setUp(self):
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.load(self.index)

    def tearDown(self):
        # Nothing may leave the browser once the page is up: only the page's own blob: URLs (its
        # worker, its downloads) are allowed, and those never reach a network.
        stray = [url for url in requests_seen(self.driver) if not url.startswith("blob:")]
        self.assertEqual(stray, [], "requests after the page loaded")
        # Nor is the image kept: the browser's storage stays empty.
        stored = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            indexedDB.databases().then((databases) =>
                done([localStorage.length, sessionStorage.length, databases.length]));
        """)
        self.assertEqual(stored, [0, 0, 0], "local storage, session storage, IndexedDB")
        errors = [e["message"] for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(errors, [], "errors in the page's console")

    # ---- Driving the page

    def load(self, url):
        self.driver.get(url)
        try:
            WebDriverWait(self.driver, 20, poll_frequency=POLL_SECONDS).until(
                lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
        except TimeoutException:
            self.fail("the page did not get ready: %r, console: %r" % (
                self.driver.execute_script("return document.body.innerText"),
                self.driver.get_log("browser")))
        loaded = requests_seen(self.driver)
        # The observation itself works: the page's own files were seen being requested.
        self.assertTrue(any(u.endswith("/page.js") for u in loaded), loaded)

    def find(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def idle(self):
        return self.js("return document.querySelector('main').getAttribute('aria-busy') !== 'true'"
                       " && !CuxsumEngine.busy()")

    def wait_until(self, condition, what, timeout=20):
        try:
            WebDriverWait(self.driver, timeout, poll_frequency=POLL_SECONDS).until(
                lambda d: condition())
        except TimeoutException:
            self.fail("waited for %s; the page says: %r" % (what, self.text("bar")))

    def wait_for_report(self, name):
        self.wait_until(lambda: self.report().startswith(name + ":") and self.idle(),
                        "the report of " + name)

    def open_file(self, name, data=None):
        """Picks the file through the file input, as a keyboard visitor does."""
        path = self.write(name, data) if data is not None else self.path(name)
        self.find("file-input").send_keys(path)
        self.wait_for_report(name)

    def drop(self, names, target="document.body"):
        """Drops the files onto the page, as a mouse visitor does."""
        files = [[name, list(self.read(name))] for name in names]
        self.js("""
            const transfer = new DataTransfer();
            for (const [name, bytes] of arguments[0]) {
                transfer.items.add(new File([new Uint8Array(bytes)], name));
            }
            const at = %s;
            at.dispatchEvent(new DragEvent('dragenter', {dataTransfer: transfer, bubbles: true}));
            at.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
        """ % target, files)

    def report(self):
        return self.find("report").get_attribute("textContent")

    def text(self, element_id):
        return self.find(element_id).get_attribute("textContent")

    def message(self, element_id="message"):
        element = self.find(element_id)
        return element.get_attribute("textContent") if element.is_displayed() else ""

    def actions(self):
        return [b.get_attribute("id")[len("action-"):] for b in
                self.driver.find_elements(By.CSS_SELECTOR, "#actions button.action")]

    def press(self, button_id):
        self.find(button_id).click()
        self.wait_until(self.idle, "the page to finish " + button_id)

    def act(self, action, confirm=None):
        """Presses an action's button; `confirm` answers the question it must ask (or not)."""
        self.find("action-" + action).click()
        if confirm is None:
            self.assertFalse(self.find("confirm-dialog").is_displayed(), action + " asked")
        else:
            self.wait_until(lambda: self.find("confirm-dialog").is_displayed(), "the question")
            self.find("confirm-button" if confirm else "cancel-button").click()
        self.wait_until(self.idle, "the page to finish " + action)

    def download(self, name):
        """Presses Download and returns the bytes that arrive as NAME."""
        target = os.path.join(self.downloads, name)
        if os.path.exists(target):
            os.remove(target)
        self.assertEqual(self.find("download-button").text, "Download " + name)
        self.find("download-button").click()
        deadline = time.monotonic() + 20
        while not os.path.exists(target) or os.path.exists(target + ".crdownload"):
            self.assertLess(time.monotonic(), deadline, "no download of " + name)
            time.sleep(0.05)
        with open(target, "rb") as f:
            return f.read()

    def tool_result(self, name, *arguments, output=None):
        """The bytes `cuxsum ARGUMENTS --output OUT` writes for the file NAME."""
        output = self.path(output or "tool-" + name)
        if os.path.exists(output):
            os.remove(output)
        done = run_tool(*arguments, "--output", output, cwd=self.work)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(output, "rb") as f:
            return f.read()

    def assert_tool_calls_ok(self, data, name="downloaded.bin"):
        checked = self.write(name, data)
        done = run_tool("inspect", checked, cwd=self.work)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn(": OK", done.stdout)

    def call_module(self, name, *arguments):
        """The module's own answer, through the page's engine: byte strings go as Uint8Arrays."""
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const [name, args] = arguments;
            const values = args.map((a) => a && a.bytes ? new Uint8Array(a.bytes) : a);
            CuxsumEngine.call(name, values).then((value) => done(JSON.parse(JSON.stringify(value,
                (key, v) => v instanceof Uint8Array ? Array.from(v) : v))));
        """, name, [{"bytes": list(a)} if isinstance(a, bytes) else a for a in arguments])

    def fill_request(self, method="0", start="0x0000", end="0x3FFF", store="0x3FEB", bits="8"):
        if not self.find("advanced").get_attribute("open"):
            self.find("advanced").find_element(By.TAG_NAME, "summary").click()
        for field, value in (("method", method), ("start", start), ("end", end),
                             ("store", store)):
            box = self.find(field + "-input")
            box.clear()
            box.send_keys(value)
        self.js("document.getElementById('bits-input').value = arguments[0]", bits)

    def fields(self):
        return [self.find(f + "-input").get_attribute("value")
                for f in ("method", "start", "end", "store", "bits")]

    def use_phone(self):
        width, height = PHONE
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": True})
        self.load(self.index)

    def in_view(self, element_id):
        return self.js("""
            const box = document.getElementById(arguments[0]).getBoundingClientRect();
            // A pixel's slack: a box brought into view may end a fraction below the fold.
            return box.top >= -1 && box.bottom <= innerHeight + 1 && box.height > 0;
        """, element_id)

    def axe_violations(self):
        """Serious and critical violations axe-core finds on the page as it stands."""
        if not self.js("return typeof axe !== 'undefined'"):
            self.js(self.axe_source)
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document, {preload: false}).then((result) => done(result.violations
                .filter((v) => v.impact === 'serious' || v.impact === 'critical')
                .map((v) => v.id + ': ' + v.help + ' at ' +
                    v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', '))));
        """)

    # ---- Verdict and actions

    def test_fix_gives_the_tools_bytes(self):
        for name, opener in (("sample.bin", self.open_file),
                             ("chip.bin", lambda n: (self.drop([n]), self.wait_for_report(n)))):
            with self.subTest(name):
                opener(name)
                # The report in Details is the tool's, line for line; the headline says it in
                # words.
                inspected = run_tool("inspect", name, cwd=self.work)
                self.assertEqual(self.report(), inspected.stdout.rstrip("\n"))
                self.assertIn(name + ": FAILED", self.report())
                self.assertEqual(self.text("headline"),
                                 "Checksum wrong: the controller would log fault 29")
                self.assertIn("Checksum wrong", self.text("announce"))
                self.assertEqual(self.actions()[0], "fix")

                self.act("fix")
                self.assertEqual(self.message(), "")
                fixed_name = name[:-4] + "-fixed.bin"
                self.assertIn(fixed_name + ": OK", self.report())
                self.assertEqual(self.text("headline"), "Image looks right")
                # A right image is offered no Fix.
                self.assertNotIn("fix", self.actions())
                fixed = self.download(fixed_name)
                self.assertEqual(fixed, self.tool_result(name, "apply", name))
                self.assert_tool_calls_ok(fixed)

    def test_stack_gives_the_tools_chip_and_is_offered_once(self):
        self.open_file("sample.bin")
        self.act("make-chip")
        chip = self.download("sample-chip.bin")
        self.assertEqual(chip, self.tool_result("sample.bin", "stack", "sample.bin"))
        self.assert_tool_calls_ok(chip)
        # The chip is no dump: it is not offered again.
        self.assertEqual(self.actions(), [])

    def shown_commands(self):
        """Each button's tool commands, as Details shows them, in the buttons' order."""
        return self.js("return [...document.querySelectorAll('#action-commands code')]"
                       ".map((code) => code.textContent)")

    def run_shown(self, line, name):
        """Runs a command line the page shows, as a shell would, on a copy of NAME alone."""
        where = tempfile.mkdtemp(dir=self.work)
        shutil.copy(self.path(name), os.path.join(where, name))
        env = dict(os.environ, PATH=os.path.dirname(ARGS.tool) + os.pathsep + os.environ["PATH"])
        done = subprocess.run(["bash", "-c", line], cwd=where, env=env, capture_output=True,
                              text=True)
        return done, where

    def test_every_button_is_the_tools_command_it_shows(self):
        # For every file these tests use: each button's bytes are what the tool's command the
        # page shows for it writes; the tool refuses none of them; those it refuses without
        # --force ask first, saying why, and none of them is the main button. A button that
        # overwrites asks, and answered no makes nothing.
        swapped = bytearray(self.sample)
        swapped[0::2], swapped[1::2] = self.sample[1::2], self.sample[0::2]
        self.write("swapped.bin", bytes(swapped))
        self.write("chipff.bin", self.read("chip.bin") + b"\xff" * 0x8000)
        names = ("sample.bin", "fixed.bin", "chip.bin", "two.bin", "stale.bin", "low.bin",
                 "read64.bin", "tune.bin", "swapped.bin", "chipff.bin")
        forced_seen = 0
        for name in names:
            self.open_file(name)
            ids, commands = self.actions(), self.shown_commands()
            self.assertEqual(len(ids), len(commands), name)
            for index, (action, line) in enumerate(zip(ids, commands)):
                with self.subTest(name + " " + action):
                    if index:
                        self.open_file(name)
                    button = self.find("action-" + action)
                    # What it does, in words beside it, not only in a tooltip.
                    self.assertTrue(self.find("does-" + action).is_displayed())
                    self.assertTrue(self.find("does-" + action).text)
                    forced = "--force" in line
                    forced_seen += forced
                    if forced:
                        self.assertNotIn("primary", button.get_attribute("class"))
                        # The tool without --force refuses it, for the reason the page asks.
                        refused, _ = self.run_shown(line.replace(" --force", ""), name)
                        self.assertEqual(refused.returncode, 2, refused.stderr)
                    asks = button.text.endswith("…")
                    self.assertEqual(asks or forced, asks)
                    if asks:
                        self.act(action, confirm=False)
                        self.assertFalse(self.find("download-button").is_displayed())
                        question = self.text("confirm-text")
                        if forced:
                            self.assertIn("only with --force", question)
                            why = refused.stderr.split(": ", 2)[2].split("; --force")[0]
                            self.assertIn(why[:40].lower(), question.lower())
                        else:
                            self.assertIn("This overwrites the", question)
                        self.act(action, confirm=True)
                    else:
                        self.act(action)
                    self.assertEqual(self.message(), "")
                    saved = self.find("download-button").text[len("Download "):]
                    self.assertIn("primary", self.find("download-button").get_attribute("class"))
                    made = self.download(saved)
                    done, where = self.run_shown(line, name)
                    self.assertEqual(done.returncode, 0, line + ": " + done.stderr)
                    with open(os.path.join(where, saved), "rb") as f:
                        self.assertEqual(made, f.read(), line)
                    if action != "take-image" and not forced:  # taken out as it is
                        self.assert_tool_calls_ok(made)
        self.assertGreater(forced_seen, 1)

    def test_every_file_starts_with_every_guard_on(self):
        self.open_file("two.bin")
        self.act("overwrite-lower-half", confirm=True)
        self.assertEqual(self.text("headline"), "Image looks right")
        # The same file again, and another: the question is asked again each time.
        for name in ("two.bin", "stale.bin"):
            self.open_file(name)
            asking = [a for a in self.actions() if a in ("overwrite-lower-half", "refresh-copy")]
            self.find("action-" + asking[0]).click()
            self.wait_until(lambda: self.find("confirm-dialog").is_displayed(), "the question")
            self.find("cancel-button").click()
        # No box anywhere runs an overwrite unasked.
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "input[type=checkbox]"), [])

    def test_files_the_page_cannot_fix(self):
        cases = (
            ("short.bin", b"\x00" * 1000, "Not a 14CUX image: 1000 bytes", "1000 bytes: not a 16 KiB image"),
            ("empty.bin", b"", "Empty file: there is no image in it", ""),
            ("blank.bin", b"\xff" * ROM_SIZE, "No image in this file", "blank (all 0xFF)"),
        )
        for name, data, headline, words in cases:
            with self.subTest(name):
                self.open_file(name, data)
                self.assertEqual(self.text("headline"), headline)
                self.assertIn(words, self.text("problems"))
                self.assertEqual(self.actions(), [])
                self.assertFalse(self.find("download-button").is_displayed())
                self.assertIn(headline, self.text("announce"))
        # Too large a file is not opened, and nothing of the file before is left on show.
        big = self.write("huge.bin", b"")
        with open(big, "wb") as f:
            f.truncate(64 * 1024 * 1024 + 1)
        self.find("file-input").send_keys(big)
        self.wait_until(lambda: "huge.bin" in self.text("headline"), "the refusal")
        self.assertIn("too large", self.text("headline"))
        self.assertNotIn("blank.bin", self.find("bar").text)
        self.assertFalse(self.find("maps-section").is_displayed())

    def test_the_bar_names_the_tune_and_the_halves_their_kind(self):
        # The tune number, ident and the catalogue's word stand in the bar, as inspect gives them;
        # each kind of lower half has the library's words; the problems are said once.
        for name in ("tune.bin", "chip.bin", "stale.bin", "low.bin", "two.bin"):
            with self.subTest(name):
                self.open_file(name)
                tool = json.loads(run_tool("inspect", "--json", name,
                                           cwd=self.work).stdout)["files"][0]
                image = [i for i in tool["images"] if not i["blank"]][0]
                facts = self.text("facts")
                self.assertTrue(facts.startswith("Tune %s, ident %s: " % (image["tune_number"],
                                                                        image["ident"])), facts)
                self.assertIn(image["recognition"]["text"], facts)
                self.assertTrue(self.find("facts").is_displayed())
                words = {"copy": "a copy of the upper half", "blank": "blank",
                         "different": "not a copy of the upper half",
                         "stale": "a copy of the upper half, out of date",
                         "misplaced": "the image, the upper half blank"}
                if tool["lower_half"]:
                    legend = "lower half 0x0000..0x3FFF: " + words[tool["lower_half"]]
                    self.assertIn(legend, self.text("legend"))
                    self.assertIn(legend.replace(":", ""), self.js(
                        "return document.querySelector('#picture svg').getAttribute('aria-label')"))
                problems = self.js("return [...document.querySelectorAll('#problems li')]"
                                   ".map((li) => li.textContent)")
                self.assertEqual(len(problems), len(set(problems)))
        self.open_file("blank.bin", b"\xff" * ROM_SIZE)
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "#problems li")), 1)
        self.assertEqual(self.text("facts"), "")

    def test_64k_reads_as_the_tool_reads_them(self):
        # A chip followed by 32 KiB of 0xFF: Details says what the tool says, and the one button
        # is the tool's extract.
        self.write("chipff.bin", self.read("chip.bin") + b"\xff" * 0x8000)
        for name in ("chipff.bin", "read64.bin"):
            with self.subTest(name):
                self.open_file(name)
                inspected = run_tool("inspect", name, cwd=self.work)
                # Its verdict line, then the way out it points to on standard error.
                pointed = [line for line in inspected.stderr.splitlines()
                           if not line.startswith("cuxsum: ")]
                self.assertEqual(self.report().split("\n"),
                                 inspected.stdout.splitlines() + pointed)
                self.assertEqual(self.actions(), ["take-image"])

    def test_verdict_and_action_in_view_without_scrolling(self):
        for size in ("desktop", "phone"):
            for name in ("sample.bin", "chip.bin", "two.bin"):
                with self.subTest(size + " " + name):
                    if size == "phone":
                        self.use_phone()
                    # From the top, as a visitor who opens a file sees the page; the subtest
                    # before scrolled to the bottom.
                    self.js("scrollTo(0, 0)")
                    self.open_file(name)
                    self.assertEqual(self.js("return scrollY"), 0)
                    first = "action-" + self.actions()[0]
                    self.assertTrue(self.in_view("headline"))
                    self.assertTrue(self.in_view(first))
                    # The bar stays in view further down, and a keyboard visitor's focus on
                    # its button stays on screen.
                    self.js("scrollTo(0, document.body.scrollHeight)")
                    self.assertTrue(self.in_view(first))
                    self.find(first).send_keys(Keys.SHIFT)
                    self.assertTrue(self.in_view(first))
                    # The tool's command lines are in Details alone.
                    outside = self.js("""
                        const copy = document.querySelector('main').cloneNode(true);
                        for (const d of copy.querySelectorAll('details')) d.remove();
                        return copy.textContent;""")
                    self.assertNotIn("fix it with", outside)
                    self.assertNotIn("cuxsum apply", outside)

    def test_a_refusal_is_shown_in_view(self):
        self.use_phone()
        self.open_file("sample.bin")
        self.fill_request(store="0x4000")
        self.press("apply-button")
        self.assertIn("(result 0x800704D9)", self.message("advanced-message"))
        self.assertTrue(self.in_view("advanced-message"))

    # ---- Advanced

    def test_advanced_refusals_give_the_tools_reasons(self):
        # Each request with what both the tool and the page must say about it.
        cases = (
            ("store outside the image", dict(store="0x4000"), "(result 0x800704D9)", 3),
            ("no such method", dict(method="2"), "'2' is not a method: 0 (checksum only)", 2),
            ("octal-looking number", dict(end="010"), "'010' has a leading zero", 2),
            ("trailing characters", dict(start="0x10g"), "'0x10g'", 2),
        )
        self.open_file("sample.bin")
        for what, fields, words, tool_exit in cases:
            with self.subTest(what):
                self.fill_request(**fields)
                self.press("apply-button")
                refusal = self.message("advanced-message")
                self.assertIn(words, refusal)
                request = {"method": "0", "start": "0x0000", "end": "0x3FFF", "store": "0x3FEB"}
                request.update(fields)
                done = run_tool("apply", "sample.bin", *[a for k, v in request.items()
                                                        for a in ("--" + k, v)],
                                "--output", self.path("refused.bin"), cwd=self.work)
                self.assertEqual(done.returncode, tool_exit, done.stderr)
                self.assertIn(words, done.stderr)
                if tool_exit == 3:
                    # The plug-in's own text, as the tool shows it.
                    text = done.stderr.split("refused: ", 1)[1].split(" (result", 1)[0]
                    self.assertIn(": " + text + " (result", refusal)
                self.assertFalse(self.find("download-button").is_displayed())
                # What was typed is still there.
                self.assertEqual(self.fields(), [request["method"], request["start"],
                                                 request["end"], request["store"], "8"])

    def test_advanced_asks_once_before_what_the_guard_rails_refuse(self):
        # Requests the tool runs only with --force: the page asks once, and on yes does what
        # --force does, the plug-in's refusal included.
        cases = (
            ("store on the reset vector", dict(store="0x3FFE"), "the vector table"),
            ("empty region", dict(start="0x3000", end="0x2000"), "region is empty"),
        )
        for what, fields, words in cases:
            with self.subTest(what):
                self.open_file("sample.bin")
                self.fill_request(**fields)
                self.find("apply-button").click()
                self.wait_until(lambda: self.find("confirm-dialog").is_displayed(), "the question")
                self.assertIn(words, self.text("confirm-text"))
                self.find("cancel-button").click()
                self.wait_until(self.idle, "the page")
                self.assertFalse(self.find("download-button").is_displayed())
                self.find("apply-button").click()
                self.wait_until(lambda: self.find("confirm-dialog").is_displayed(), "the question")
                self.find("confirm-button").click()
                self.wait_until(self.idle, "the result")
                request = {"method": "0", "start": "0x0000", "end": "0x3FFF", "store": "0x3FEB"}
                request.update(fields)
                arguments = [a for k, v in request.items() for a in ("--" + k, v)]
                done = run_tool("apply", "sample.bin", *arguments, "--force", "--output",
                                self.path("forced.bin"), cwd=self.work)
                if done.returncode == 0:
                    self.assertEqual(self.download("sample-fixed.bin"), self.read("forced.bin"))
                else:
                    text = done.stderr.split("refused: ", 1)[1].split(" (result", 1)[0]
                    self.assertIn(": " + text + " (result", self.message("advanced-message"))
                # The fields keep the request after Apply.
                self.assertEqual(self.fields(), [*request.values(), "8"])
        # A file of no layout keeps them too, but for the region, which becomes the whole file.
        self.open_file("odd.bin", bytes(100))
        self.assertEqual(self.fields(), ["0", "0x0000", "0x0063", "0x3FEB", "8"])

    def test_advanced_asks_where_the_tool_needs_force(self):
        # The request a file brings, on files whose content the tool objects to: the page asks,
        # naming the objection, and on yes writes what the tool's command it then shows writes.
        swapped = bytearray(self.sample)
        swapped[0::2], swapped[1::2] = self.sample[1::2], self.sample[0::2]
        self.write("swapped.bin", bytes(swapped))
        for name, words in (("two.bin", "lower half"), ("swapped.bin", "swapped in pairs")):
            with self.subTest(name):
                self.open_file(name)
                self.js("document.getElementById('advanced').open = true")
                self.find("apply-button").click()
                self.wait_until(lambda: self.find("confirm-dialog").is_displayed(), "the question")
                self.assertIn(words, self.text("confirm-text"))
                self.assertIn("only with --force", self.text("confirm-text"))
                self.find("confirm-button").click()
                self.wait_until(lambda: self.idle() and self.find("download-button").is_displayed(),
                                "the result")
                line = self.text("advanced-command")
                self.assertIn("--force", line)
                refused, _ = self.run_shown(line.replace(" --force", ""), name)
                self.assertEqual(refused.returncode, 2, refused.stderr)
                done, where = self.run_shown(line, name)
                self.assertEqual(done.returncode, 0, done.stderr)
                saved = name[:-4] + "-fixed.bin"
                with open(os.path.join(where, saved), "rb") as f:
                    self.assertEqual(self.download(saved), f.read())

    # ---- Maps

    def test_maps_are_the_tools_and_drawn_as_grids(self):
        locked = made_up_tune(self.sample, lock=0xFF)
        self.write("locked.bin", locked)
        for name in ("tune.bin", "locked.bin", "two.bin"):
            with self.subTest(name):
                self.open_file(name)
                tool = json.loads(run_tool("inspect", "--maps", "--json", name,
                                           cwd=self.work).stdout)["files"][0]
                report = self.call_module("inspectImage", self.read(name), name)
                # Field for field every fact the tool reports of the file, through one writer.
                facts = set(tool) - {"file", "judged", "exit_code", "verdict", "reason"}
                self.assertGreater(facts, {"file_sum16", "problem_kinds", "fix_steps", "maps"})
                for key in facts:
                    self.assertEqual(report[key], tool[key], key)
                tables = self.driver.find_elements(By.CSS_SELECTOR, "#maps table[role=grid]")
                self.assertEqual(len(tables), 6 * len(tool["maps"]))
                # The first grid shows the cells and the RPM axis of the first image.
                first = tool["maps"][0] if tool["kind"] != "chip32" else \
                    min(tool["maps"], key=lambda m: m["offset"])
                cells = self.js("""return [...document.querySelectorAll('#maps table')[0]
                    .querySelectorAll('tbody tr')].map((tr) =>
                    [...tr.querySelectorAll('td')].map((td) => td.firstChild.textContent))""")
                self.assertEqual(cells, [["%02X" % c for c in row]
                                         for row in first["fuel_maps"][0]["cells"]])
                rpms = self.js("""return [...document.querySelectorAll('#maps table')[0]
                    .querySelectorAll('th.rpm')].map((th) => th.textContent)""")
                self.assertEqual(rpms, [str(e["rpm"]) if e["rpm"] else "–"
                                        for e in first["rpm_axis"]])
                selected = self.js("return [...document.querySelectorAll('#maps .heat-map.selected "
                                   "table')].map((t) => t.dataset.map)")
                self.assertEqual(selected, ["5"] if name == "locked.bin" else [])
        # Rev limit in RPM and the lock's meaning, in words.
        self.open_file("locked.bin")
        captions = self.text("maps")
        self.assertIn("rev limit 5800 RPM (0x050D)", captions)
        self.assertIn("0xFF, map 5 only", captions)
        self.assertIn("the map lock holds the controller to this map", captions)

    def test_map_cells_tell_their_value_on_focus_and_hover(self):
        self.open_file("tune.bin")
        cell = self.driver.find_element(By.CSS_SELECTOR, "#maps table td")
        cell.click()
        cell.send_keys(Keys.ARROW_RIGHT)
        focused = self.js("return [document.activeElement.dataset.row, "
                          "document.activeElement.dataset.column]")
        self.assertEqual(focused, ["0", "1"])
        readout = self.driver.find_element(By.CSS_SELECTOR, "#maps .readout").text
        value = self.tune[1]
        self.assertEqual(readout, "Row 0, column 1 (5000 RPM): 0x%02X (%d)" % (value, value))
        other = self.driver.find_elements(By.CSS_SELECTOR, "#maps table")[1].find_element(
            By.CSS_SELECTOR, "td[data-row='7'][data-column='15']")
        ActionChains(self.driver).move_to_element(other).perform()
        readouts = self.driver.find_elements(By.CSS_SELECTOR, "#maps .readout")
        self.assertTrue(readouts[1].text.startswith("Row 7, column 15 (200 RPM): 0x"), readouts[1].text)
        # One stop for Tab per grid: the rest are reached with the arrows.
        stops = self.js("return document.querySelectorAll('#maps td[tabindex=\"0\"]').length")
        self.assertEqual(stops, 6)

    # ---- Editing

    def edit_state(self):
        """The bytes the page shows and would save, the command beside Download, the message."""
        return self.js("""
            const saved = PageState.saved;
            return {shown: Array.from(PageState.current.bytes),
                    saved: saved ? Array.from(saved.bytes) : null,
                    command: document.getElementById('edit-command-part').hidden ? '' :
                        document.getElementById('edit-command').textContent,
                    message: document.getElementById('edit-message').hidden ? '' :
                        document.getElementById('edit-message').textContent};
        """)

    def cell(self, map_number, row, column):
        return self.driver.find_element(By.CSS_SELECTOR, "#maps table.editable[data-map='%d'] "
                                        "td[data-row='%d'][data-column='%d']"
                                        % (map_number, row, column))

    def type_into_cell(self, map_number, row, column, value):
        """A cell reached and edited from the keyboard alone: focused, a number typed, Enter."""
        self.js("arguments[0].focus()", self.cell(map_number, row, column))
        ActionChains(self.driver).send_keys(value + Keys.ENTER).perform()
        self.wait_until(self.idle, "the edit of a cell")

    def change_cells(self, map_number, rows, columns, operator, value, percent):
        Select(self.find("edit-map")).select_by_value(str(map_number))
        for field, text in (("edit-rows", rows), ("edit-columns", columns), ("edit-value", value)):
            self.find(field).clear()
            self.find(field).send_keys(text)
        Select(self.find("edit-operator")).select_by_value(operator + ("%" if percent else ""))
        self.press("change-cells")

    def copy_map(self, source, target):
        Select(self.find("copy-from")).select_by_value(str(source))
        Select(self.find("copy-to")).select_by_value(str(target))
        self.press("copy-map")

    def set_values(self, values):
        """Types the values into the form and sets them; the EDIT words of those that differ
        from what the form showed, in the form's order."""
        words = []
        for box in self.driver.find_elements(By.CSS_SELECTOR, "#values-fields input"):
            name = box.get_attribute("data-name")
            if name not in values:
                continue
            box.clear()
            box.send_keys(values[name])
            if values[name] != box.get_attribute("data-shown"):
                words.append(name + "=" + values[name])
        self.press("set-values")
        return words

    def random_step(self, rng):
        """One edit as a visitor makes it, and its EDIT words."""
        kind = rng.choice(("cell", "block", "copy", "values"))
        if kind == "cell":
            where = (rng.randrange(6), rng.randrange(8), rng.randrange(16))
            value = rng.choice(("%d" % rng.randrange(256), "0x%02X" % rng.randrange(256)))
            # Typing starts with a digit: the hex form is written after the first one.
            self.type_into_cell(*where, value)
            return ["map%d[%d,%d]=%s" % (*where, value)]
        if kind == "block":
            number = rng.randrange(6)
            r1, c1 = rng.randrange(8), rng.randrange(16)
            rows = "%d-%d" % (r1, rng.randrange(r1, 8))
            columns = "%d-%d" % (c1, rng.randrange(c1, 16))
            operator, value, percent = rng.choice((
                ("+=", "%d" % rng.randrange(0, 12), False),
                ("-=", "%d.%d" % (rng.randrange(0, 6), rng.randrange(10)), False),
                ("*=", rng.choice(("0.%03d" % rng.randrange(900, 1000),
                                   "1.%03d" % rng.randrange(0, 100))), False),
                ("+=", "%d.5" % rng.randrange(0, 8), True),
                ("-=", "%d" % rng.randrange(0, 8), True),
                ("=", "%d" % rng.randrange(40, 200), False),
            ))
            self.change_cells(number, rows, columns, operator, value, percent)
            return ["map%d[%s,%s]%s%s%s" % (number, rows, columns, operator, value,
                                            "%" if percent else "")]
        if kind == "copy":
            source, target = rng.sample(range(6), 2)
            self.copy_map(source, target)
            return ["map%d=map%d" % (target, source)]
        # The base idle always differs from the form's, so that there is something to set.
        shown = self.find("value-base_idle").get_attribute("data-shown")
        values = {"map%d.rev_limit" % rng.randrange(1, 6): str(rng.randrange(5000, 6500, 50)),
                  "base_idle": rng.choice([str(v) for v in range(550, 800) if str(v) != shown])}
        if rng.random() < 0.5:
            values["map_lock"] = rng.choice(("0x00", "0xFF"))
        return self.set_values(values)

    def test_random_edits_give_the_tools_bytes_and_undo_and_redo_restore_them(self):
        rng = random.Random(14)
        self.write("tunechip.bin", b"\xff" * ROM_SIZE + self.tune)
        self.write("tune.hex", intel_hex(self.tune))
        files = {"tune.bin": self.tune, "tunechip.bin": b"\xff" * ROM_SIZE + self.tune,
                 "tune.hex": self.tune}
        for round_number, name in enumerate(("tune.bin", "tunechip.bin", "tune.hex", "tune.bin")):
            with self.subTest(round=round_number, file=name):
                self.open_file(name)
                opened = list(files[name])
                edited = name[:-4] + "-edited" + name[-4:]
                words, states = [], [self.edit_state()]
                for _ in range(rng.randrange(2, 5)):
                    step = self.random_step(rng)
                    after = self.edit_state()
                    if after["message"]:
                        # Refused in the library's words, as the tool refuses it: nothing changed.
                        self.assertTrue(after["message"].startswith("Refused: "), after["message"])
                        done = run_tool("edit", name, "--output", "refused.bin", *words, *step,
                                        cwd=self.work)
                        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                        self.assertIn(after["message"][len("Refused: "):].split("; ")[0],
                                      done.stderr)
                        self.assertEqual({**after, "message": ""}, {**states[-1], "message": ""})
                        continue
                    words += step
                    states.append(after)
                    self.assertEqual(shlex.split(after["command"]), [
                        "cuxsum", "edit", name, "--output", edited, *words])
                if not words:
                    continue
                downloaded = self.download(edited)
                self.assertEqual(downloaded, self.tool_result(name, "edit", name, *words,
                                                              output="tool-" + edited))
                self.assert_tool_calls_ok(downloaded, "downloaded" + name[-4:])
                # Undo walks back to the file as opened, Redo forward to the same bytes.
                for state in reversed(states[:-1]):
                    self.press("undo-button")
                    self.assertEqual(self.edit_state()["shown"], state["shown"])
                self.assertEqual(self.edit_state()["shown"], opened)
                self.assertFalse(self.find("download-button").is_displayed())
                self.assertFalse(self.find("undo-button").is_enabled())
                for state in states[1:]:
                    self.press("redo-button")
                    self.assertEqual(self.edit_state(), state)
                self.assertEqual(self.download(edited), downloaded)

    def test_an_edit_is_outlined_and_a_refusal_changes_nothing(self):
        self.open_file("tune.bin")
        self.assertFalse(self.find("edit-section").get_attribute("hidden"))
        self.type_into_cell(2, 3, 7, "148")
        changed = self.js("return [...document.querySelectorAll('#maps td.changed')].map((td) =>"
                          " [td.closest('table').dataset.map, td.dataset.row, td.dataset.column])")
        self.assertEqual(changed, [["2", "3", "7"]])
        self.assertIn("differs from the file as opened", self.text("maps"))
        self.assertIn("now 0x94 (148)", self.cell(2, 3, 7).get_attribute("title"))
        before = self.edit_state()
        # Out of range, and a name not in the layout: the library's words, nothing changed.
        self.type_into_cell(0, 1, 1, "300")
        self.assertEqual(self.edit_state()["message"], "Refused: map0[1,1]=300: map0[1,1] would be "
                         "300, outside its range 0x00..0xFF; nothing changed.")
        self.assertEqual({**self.edit_state(), "message": ""}, before)
        self.assertIn("Refused", self.text("announce"))
        # The page holds one file: a copy from another is left to the tool, and said so.
        answer = self.call_module("editImage", self.tune, "tune.bin", "tune-edited.bin",
                                  ["map2=stock.bin:map2"], False)
        self.assertEqual(answer, {"reason": "map2=stock.bin:map2: the page edits within the file "
                                            "opened; cuxsum edit reads stock.bin"})
        # A lower half with another image: asked once, as the tool asks for --force.
        self.open_file("two.bin")
        self.type_into_cell(1, 0, 0, "99")
        self.wait_until(lambda: self.find("confirm-dialog").is_displayed(), "the question")
        question = self.text("confirm-text")
        self.find("cancel-button").click()
        self.wait_until(self.idle, "the page to settle")
        state = self.edit_state()
        self.assertTrue(state["message"].startswith("Not edited: "), state["message"])
        self.assertEqual((state["saved"], state["shown"]), (None, list(self.read("two.bin"))))
        refused = run_tool("edit", "two.bin", "--output", "two-refused.bin", "map1[0,0]=99",
                           cwd=self.work)
        self.assertEqual(refused.returncode, 2)
        self.assertIn(question.split(".")[0].lower(), refused.stderr.lower())
        self.type_into_cell(1, 0, 0, "99")
        self.wait_until(lambda: self.find("confirm-dialog").is_displayed(), "the question")
        self.find("confirm-button").click()
        self.wait_until(lambda: self.idle() and self.edit_state()["saved"], "the forced edit")
        self.assertIn(" --force ", self.edit_state()["command"])
        self.assertEqual(self.download("two-edited.bin"),
                         self.tool_result("two.bin", "edit", "two.bin", "--force", "map1[0,0]=99"))

    def test_accessible_while_editing(self):
        self.open_file("tune.bin")
        states = (
            ("a block chosen", lambda: (self.cell(3, 1, 2).click(),
                                        ActionChains(self.driver).key_down(Keys.SHIFT).click(
                                            self.cell(3, 4, 6)).key_up(Keys.SHIFT).perform())),
            ("edited", lambda: self.change_cells(3, "1-4", "2-6", "+=", "5", True)),
            ("refused", lambda: self.type_into_cell(0, 0, 0, "999")),
            ("values set", lambda: self.set_values({"base_idle": "700"})),
            ("undone", lambda: self.press("undo-button")),
        )
        for name, reach in states:
            with self.subTest(name):
                reach()
                self.assertEqual(self.axe_violations(), [])
                if name == "a block chosen":
                    # Shift with a click chooses the block from the cell chosen before.
                    chosen = self.js("return document.querySelectorAll("
                                     "'#maps td[aria-selected=true]').length")
                    self.assertEqual(chosen, 4 * 5)
                    self.assertEqual([self.find(i).get_attribute("value")
                                      for i in ("edit-rows", "edit-columns")], ["1-4", "2-6"])
                    # Marked by a black and a white ring, one of which stands out 3:1 from any
                    # cell, the focus ring kept round a chosen cell reached from the keyboard.
                    self.cell(3, 4, 6).send_keys(Keys.ARROW_LEFT)
                    rings = self.js("""
                        return [...document.querySelectorAll('#maps td.chosen')].map((td) => {
                            const s = getComputedStyle(td);
                            return [s.boxShadow.includes('rgb(0, 0, 0)') &&
                                    s.boxShadow.includes('rgb(255, 255, 255)'),
                                    td === document.activeElement ? s.outlineStyle + ' ' +
                                        s.outlineWidth + ' ' + s.outlineColor : ''];
                        });""")
                    self.assertEqual(sorted(rings)[-1], [True, "solid 3px rgb(0, 0, 0)"])
                    self.assertTrue(all(ring for ring, _ in rings), rings)

    # ---- Comparison

    def test_comparison_matches_the_tools_diff(self):
        self.write("tune.hex", intel_hex(self.tune))
        self.write("stack.bin", self.tune + self.tune)
        self.write("stack2.bin", b"\xff" * ROM_SIZE + retuned(self.tune))
        cases = (
            ("tune.bin", "tune2.bin", "drop"),
            ("stack.bin", "stack2.bin", "pick"),
            ("tune.hex", "tune2.bin", "pick"),
        )
        for a, b, how in cases:
            with self.subTest(a + " " + b):
                if how == "drop":
                    self.drop([a, b])
                    self.wait_until(lambda: not self.find("comparison").get_attribute("hidden")
                                    and self.idle(), "the comparison")
                    self.assertIn(a, self.report().split("\n")[0])
                else:
                    self.open_file(a)
                    self.find("compare-input").send_keys(self.path(b))
                    self.wait_until(lambda: not self.find("comparison").get_attribute("hidden")
                                    and self.idle(), "the comparison")
                done = run_tool("diff", a, b, cwd=self.work)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(self.text("comparison-report"), done.stdout.rstrip("\n"))
                tool = json.loads(run_tool("diff", "--json", a, b, cwd=self.work).stdout)
                comparison = tool["files"][0]["comparison"]
                content = self.read(a) if a.endswith(".bin") else self.tune
                page = self.call_module("compareWith", content, self.read(b), a, b)
                self.assertEqual(page["comparison"], comparison)
                # Every changed cell in the table and outlined on the heat maps, A's and B's.
                cells = sum(len(m["cells"]) for m in comparison["images"]["maps"])
                rows = self.driver.find_elements(By.CSS_SELECTOR, ".cell-changes tbody tr")
                self.assertEqual(len(rows), cells)
                outlined = self.driver.find_elements(By.CSS_SELECTOR, "#maps td.changed")
                self.assertEqual(len(outlined), cells)
                outlined_b = self.driver.find_elements(By.CSS_SELECTOR, "#comparison td.changed")
                self.assertEqual(len(outlined_b), cells)
                self.assertIn("fuel map 5", rows[0].text)
                self.assertIn("+6", rows[0].text)
                values = self.text("comparison-body")
                self.assertIn("map 5 rev limit", values)
                self.assertIn("1 byte", values)

    def test_comparison_gives_both_verdicts_and_each_changed_cells_old_and_new(self):
        self.open_file("tune.bin")
        # Nothing compared: no word of changed cells.
        self.assertNotIn("has changed", self.text("maps"))
        captions = self.js("return [...document.querySelectorAll('#maps caption')]"
                           ".map((c) => c.textContent)")
        self.assertTrue(all(c.startswith("tune.bin: Fuel map ") for c in captions), captions)
        self.find("compare-input").send_keys(self.path("tune2.bin"))
        self.wait_until(lambda: not self.find("comparison").get_attribute("hidden")
                        and self.idle(), "the comparison")
        for name in ("tune.bin", "tune2.bin"):
            report = self.call_module("inspectImage", self.read(name), name)
            letter = "A" if name == "tune.bin" else "B"
            self.assertIn("%s, %s: %s." % (letter, name, report["verdict"]["headline"]),
                          self.text("comparison-body"))
        self.assertIn("has changed", self.text("maps"))
        captions = self.js("return [...document.querySelectorAll('#comparison caption')]"
                           ".map((c) => c.textContent).filter((c) => c.includes('Fuel map'))")
        self.assertTrue(captions and all(c.startswith("tune2.bin: ") for c in captions), captions)
        tool = json.loads(run_tool("diff", "--json", "tune.bin", "tune2.bin",
                                   cwd=self.work).stdout)["files"][0]["comparison"]
        change = tool["images"]["maps"][0]
        cell = change["cells"][0]
        table = self.driver.find_element(By.CSS_SELECTOR,
                                         "#maps table[data-map='%d']" % change["map"])
        table.find_element(By.CSS_SELECTOR, "td[data-row='%d'][data-column='%d']"
                           % (cell["row"], cell["column"])).click()
        readout = table.find_element(By.XPATH, "ancestor::figure").find_element(
            By.CSS_SELECTOR, ".readout").text
        self.assertIn("was 0x%02X (%d), now 0x%02X (%d): %+d" % (
            cell["old"], cell["old"], cell["new"], cell["new"], cell["difference"]), readout)
        # A file whose checksum is wrong says so as the second file too.
        self.open_file("fixed.bin")
        self.find("compare-input").send_keys(self.path("sample.bin"))
        self.wait_until(lambda: not self.find("comparison").get_attribute("hidden")
                        and self.idle(), "the comparison")
        self.assertIn("B, sample.bin: Checksum wrong: the controller would log fault 29",
                      self.text("comparison-body"))

    # ---- Files

    def test_a_drop_anywhere_opens_with_the_whole_page_lit(self):
        files = [["sample.bin", list(self.sample)]]
        lit = self.js("""
            const transfer = new DataTransfer();
            transfer.items.add(new File([new Uint8Array(arguments[0][0][1])], arguments[0][0][0]));
            document.querySelector('footer').dispatchEvent(
                new DragEvent('dragenter', {dataTransfer: transfer, bubbles: true}));
            return !document.getElementById('drop-overlay').hidden;
        """, files)
        self.assertTrue(lit)
        self.drop(["sample.bin"], target="document.querySelector('footer')")
        self.wait_for_report("sample.bin")
        self.assertTrue(self.js("return document.getElementById('drop-overlay').hidden"))
        # Three files: the first is opened, and the visitor told so.
        self.drop(["chip.bin", "two.bin", "sample.bin"])
        self.wait_for_report("chip.bin")
        self.assertIn("3 files given: opened chip.bin only", self.text("status"))
        self.assertIn("3 files given", self.text("announce"))

    def test_the_same_file_picked_again_is_read_again(self):
        self.open_file("again.bin", self.sample)
        self.assertIn("FAILED", self.report())
        self.open_file("again.bin", self.read("fixed.bin"))
        self.assertIn("again.bin: OK", self.report())

    def test_a_newer_choice_wins_over_a_slower_read(self):
        big = self.path("slow.bin")
        with open(big, "wb") as f:
            f.truncate(48 * 1024 * 1024)
        self.find("file-input").send_keys(big)
        self.find("file-input").send_keys(self.path("sample.bin"))
        self.wait_for_report("sample.bin")
        time.sleep(1.5)
        self.wait_until(self.idle, "the page")
        self.assertTrue(self.report().startswith("sample.bin:"))
        self.assertIn("sample.bin", self.text("status"))

    def test_programmer_files_open_as_the_tool_opens_them_and_keep_their_format(self):
        self.write("sample.hex", intel_hex(self.sample))
        self.write("sample.s19", s_records(self.sample))
        # Where the controller sees its ROM: an S-record file at 0xC000..0xFFFF.
        self.write("high.s19", s_records(self.sample, base=0xC000))
        cases = (
            ("sample.hex", "fix", "sample-fixed.hex", ["apply", "sample.hex"]),
            ("sample.s19", "make-chip", "sample-chip.s19", ["stack", "sample.s19"]),
            ("high.s19", "fix", "high-fixed.s19", ["apply", "high.s19"]),
        )
        for name, action, saved, command in cases:
            with self.subTest(name):
                self.open_file(name)
                inspected = run_tool("inspect", name, cwd=self.work)
                self.assertEqual(self.report(), inspected.stdout.rstrip("\n"))
                self.act(action)
                made = self.download(saved)
                self.assertEqual(made, self.tool_result(name, *command, output=saved))
        self.write("bad.hex", intel_hex(self.sample).replace(b":20004000", b":20004001", 1))
        self.find("file-input").send_keys(self.path("bad.hex"))
        self.wait_until(lambda: "Intel HEX" in self.text("headline") and self.idle(), "refusal")
        done = run_tool("inspect", "bad.hex", cwd=self.work)
        self.assertEqual(done.returncode, 2)
        self.assertIn(self.text("status"), done.stderr)
        self.assertEqual(self.actions(), [])

    def test_long_work_shows_progress_and_its_memory_goes(self):
        def workers():
            return {t["targetId"] for t in self.driver.execute_cdp_cmd(
                "Target.getTargets", {})["targetInfos"] if t["type"] == "worker"}
        self.assertEqual(len(workers()), 1, "the module runs in a worker")
        size = 64 * 1024 * 1024
        self.open_file("large.bin", bytes(size))
        before = workers()
        self.fill_request(start="0x0000", end=hex(size - 1), store="0x10")
        # Seen by the page itself the moment the progress shows: how long it stays depends on
        # the machine, and a poll from here may come after the work is done; asked for at once,
        # since a fast machine finishes before the page would show it.
        self.js("""
            PageRequests.progress.delayMs = 0;
            window.progressSeen = false;
            const working = document.getElementById('working');
            const stop = document.getElementById('stop-button');
            new MutationObserver(() => {
                if (working.hidden || stop.getClientRects().length === 0) return;
                window.progressSeen = true;
                // In the Tab order, Stop comes after the button pressed; both are heard.
                window.stopOrder = [...document.querySelectorAll('#apply-button, #stop-button')]
                    .map((b) => b.id);
                setTimeout(() => {
                    window.progressWords = document.getElementById('announce').textContent;
                }, 150);
            }).observe(working, {attributes: true, attributeFilter: ['hidden']});""")
        # The renderer's memory at rest with the file open, and at its peak while the apply
        # runs: the module's copy of the image and its run's, and one in passing to the worker.
        resting = renderer_memory(self.downloads)
        peak = [0]
        watching = threading.Event()

        def watch():
            while not watching.is_set():
                peak[0] = max(peak[0], renderer_memory(self.downloads))
                time.sleep(0.002)
        watcher = threading.Thread(target=watch)
        watcher.start()
        self.find("apply-button").click()
        try:
            self.wait_until(lambda: self.idle() and self.find("download-button").is_displayed(),
                            "the result", timeout=60)
        finally:
            watching.set()
            watcher.join()
        self.assertLess(peak[0] - resting, 4 * size, "%d MiB above the resting page at its peak"
                        % ((peak[0] - resting) >> 20))
        self.assertTrue(self.js("return window.progressSeen"), "the progress and its Stop button")
        order = self.js("return window.stopOrder")
        self.assertEqual(order, ["apply-button", "stop-button"], "Stop after the action pressed")
        self.assertIn("Stop ends it", self.js("return window.progressWords"))
        self.assertNotIn("call", self.text("status"))
        # The worker that grew for the large file is gone; the next file has a fresh one.
        self.wait_until(lambda: not workers() & before, "the large worker gone")
        self.open_file("sample.bin")
        self.assertEqual(len(workers()), 1)
        self.assertFalse(workers() & before)
        self.assertIn("sample.bin: FAILED", self.report())

    # ---- Accessibility, and the pictures for the README

    def test_accessible_in_every_state(self):
        states = (
            ("empty", lambda: None),
            ("16 KiB", lambda: self.open_file("sample.bin")),
            ("chip", lambda: self.open_file("chip.bin")),
            ("two-image chip", lambda: self.open_file("two.bin")),
            ("out-of-date copy", lambda: self.open_file("stale.bin")),
            ("image in the lower half", lambda: self.open_file("low.bin")),
            ("a result to download", lambda: (self.open_file("sample.bin"), self.act("fix"))),
            ("compare", lambda: (self.drop(["tune.bin", "tune2.bin"]), self.wait_until(
                lambda: not self.find("comparison").get_attribute("hidden") and self.idle(),
                "the comparison"), self.js("for (const d of document.querySelectorAll("
                                           "'details')) d.open = true"))),
        )
        for name, reach in states:
            with self.subTest(name):
                reach()
                self.assertEqual(self.axe_violations(), [])
        # Text alternatives and roles the issue of a screen reader needs.
        self.assertTrue(self.js("return !!document.querySelector('#picture svg[role=img]')"
                                ".getAttribute('aria-label')"))
        self.assertEqual(self.find("report").get_attribute("role"), "region")
        self.assertIn("tune.bin and tune2.bin differ", self.text("announce"))

    def test_marks_stand_out_three_to_one(self):
        # Every mark against what it lies on: the strip's marks against the halves and the page,
        # and the rings of changed and differing cells against the cells' own colours.
        self.drop(["two.bin", "stale.bin"])
        self.wait_until(lambda: not self.find("comparison").get_attribute("hidden")
                        and self.idle(), "the comparison")
        # Used from the keyboard, as a focus ring is for.
        self.driver.find_element(By.CSS_SELECTOR, "#maps table td").send_keys(Keys.ARROW_RIGHT)
        weak = self.js("""
            const rgb = (c) => c.match(/[0-9.]+/g).slice(0, 3).map(Number);
            const lum = (c) => { const [r, g, b] = rgb(c).map((v) => { v /= 255;
                return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
                return 0.2126 * r + 0.7152 * g + 0.0722 * b; };
            const ratio = (a, b) => { const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
                return (x + 0.05) / (y + 0.05); };
            const style = (selector) => getComputedStyle(document.querySelector(selector));
            const page = getComputedStyle(document.body).backgroundColor;
            const weak = [];
            const check = (what, a, b) => { if (ratio(a, b) < 3) weak.push(what + ' ' + ratio(a, b)); };
            for (const half of ['.strip .half.upper', '.strip .half.lower']) {
                check('differing bytes on ' + half, style('.strip .diff').fill, style(half).fill);
                check('outline of ' + half, style(half).stroke, page);
            }
            check('tail marker', style('.strip .marker').fill, page);
            check('region', style('.strip .region').fill, page);
            for (const cell of document.querySelectorAll('td.changed, .cell.differs')) {
                const s = getComputedStyle(cell);
                const ring = Math.max(ratio(s.borderTopColor, s.backgroundColor),
                                      ratio('rgb(255, 255, 255)', s.backgroundColor));
                if (ring < 3) weak.push('ring on ' + s.backgroundColor + ' ' + ring);
            }
            // The focus ring of every map cell, against the cell's own colour.
            let focused = 0;
            for (const cell of document.querySelectorAll('.heat-map td')) {
                cell.focus();
                if (!cell.matches(':focus-visible')) continue;
                focused += 1;
                const s = getComputedStyle(cell);
                const ring = Math.max(ratio(s.outlineColor, s.backgroundColor),
                                      s.boxShadow === 'none' ? 0
                                          : ratio(s.boxShadow, s.backgroundColor));
                if (ring < 3) weak.push('focus on ' + s.backgroundColor + ' ' + ring);
            }
            return [weak, document.querySelectorAll('td.changed, .cell.differs').length, focused,
                    document.querySelectorAll('.heat-map td').length];
        """)
        self.assertEqual(weak[0], [])
        self.assertGreater(weak[1], 0)
        self.assertEqual(weak[2], weak[3], "every cell shows its focus")

    def test_screenshots_for_the_readme(self):
        os.makedirs(ARGS.screenshots, exist_ok=True)
        for size, file_name in (("desktop", "desktop.png"), ("phone", "phone.png")):
            if size == "phone":
                self.use_phone()
            self.drop(["tune.bin", "tune2.bin"])
            self.wait_until(lambda: not self.find("comparison").get_attribute("hidden")
                            and self.idle(), "the comparison")
            self.js("scrollTo(0, 0)")
            self.driver.save_screenshot(os.path.join(ARGS.screenshots, file_name))
            if size == "desktop":
                # The first image's maps, the changed cells outlined, with the bar out of the
                # way.
                self.js("document.getElementById('bar').style.position = 'static'")
                self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": DESKTOP[0], "height": 4000, "deviceScaleFactor": 1, "mobile": False})
                self.driver.find_element(By.CSS_SELECTOR, "#maps .image-maps").screenshot(
                    os.path.join(ARGS.screenshots, "maps.png"))
                # Editing: a block made richer, the tool's lines for it under the forms.
                self.find("stop-comparing").click()
                self.change_cells(2, "2-4", "3-8", "+=", "4", True)
                self.find("edit-section").screenshot(os.path.join(ARGS.screenshots, "editing.png"))
                self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
            self.load(self.index)

    def test_every_control_has_a_name(self):
        unnamed = self.js("""
            return [...document.querySelectorAll('input, select, button, summary')]
                .filter(c => !(c.labels && c.labels.length) && !c.textContent.trim()
                             && !c.getAttribute('aria-label'))
                .map(c => c.outerHTML);
        """)
        self.assertEqual(unnamed, [])

    def test_served_over_http(self):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *arguments):
                pass

        handler = functools.partial(Quiet, directory=ARGS.site)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            self.load("http://127.0.0.1:%d/index.html" % server.server_address[1])
            self.open_file("sample.bin")
            self.assertIn("sample.bin: FAILED", self.report())
        finally:
            server.shutdown()
            server.server_close()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--make-sample", required=True)
    parser.add_argument("--axe", required=True)
    parser.add_argument("--screenshots", default=os.path.join(tempfile.gettempdir(), "cuxsum-shots"))
    ARGS, rest = parser.parse_known_args()
    for name in ("site", "tool", "make_sample", "axe", "screenshots"):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    if not (os.path.isfile(ARGS.tool) and os.access(ARGS.tool, os.X_OK)):
        sys.exit("page_test: the native tool %r is missing: build the native preset first "
                 "(its results are what the page is checked against)" % ARGS.tool)
    if not os.path.isfile(ARGS.axe):
        sys.exit("page_test: axe-core %r is missing: the page_test_packages test installs it"
                 % ARGS.axe)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
