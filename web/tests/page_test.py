#!/usr/bin/python3
"""page_test.py: the built page driven in headless Chromium, its results held against the tool's.

Usage: page_test.py --site DIR --tool CUXSUM --make-sample SCRIPT [--screenshot DIR]
The page is opened from file:// as a user opens it, and once from a local static server.
"""
import argparse
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
ROM_SIZE = 0x4000


def start_browser(downloads, width=1000, height=900):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-dev-shm-usage",
                 f"--window-size={width},{height}",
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


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="cuxsum-web-")
        cls.downloads = os.path.join(cls.work, "downloads")
        os.mkdir(cls.downloads)
        # The sample as a 16 KiB image, and a chip holding it in its upper half over an erased
        # lower half, as a fresh 27C256 with the dump written in.
        subprocess.run([ARGS.make_sample, cls.path("sample.bin")], check=True)
        with open(cls.path("sample.bin"), "rb") as f:
            cls.sample = f.read()
        assert len(cls.sample) == ROM_SIZE, "make-sample.sh made %d bytes" % len(cls.sample)
        cls.write("chip.bin", b"\xff" * ROM_SIZE + cls.sample)
        cls.driver = start_browser(cls.downloads)
        cls.index = "file://" + os.path.join(os.path.abspath(ARGS.site), "index.html")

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

    def setUp(self):
        self.load(self.index)

    def tearDown(self):
        # Nothing may leave the browser once the page is up: only the page's own blob: downloads
        # are allowed, and those never reach a network.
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

    def load(self, url):
        self.driver.get(url)
        try:
            WebDriverWait(self.driver, 10).until(
                lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
        except Exception:
            self.fail("the page did not get ready: %r, console: %r" % (
                self.driver.execute_script("return document.body.innerText"),
                self.driver.get_log("browser")))
        loaded = requests_seen(self.driver)
        # The observation itself works: the page's own files were seen being requested.
        self.assertTrue(any(u.endswith("/page.js") for u in loaded), loaded)

    def find(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def open_file(self, name, data=None):
        """Picks the file through the file input, as a keyboard user does."""
        path = self.write(name, data) if data is not None else self.path(name)
        self.find("file-input").send_keys(path)
        self.wait_for_report(name)

    def drop_file(self, name):
        """Drops the file onto the drop zone, as a mouse user does."""
        with open(self.path(name), "rb") as f:
            data = list(f.read())
        self.driver.execute_script("""
            const [name, bytes] = arguments;
            const transfer = new DataTransfer();
            transfer.items.add(new File([new Uint8Array(bytes)], name));
            const zone = document.getElementById('drop-zone');
            zone.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
        """, name, data)
        self.wait_for_report(name)

    def wait_for_report(self, name):
        WebDriverWait(self.driver, 10).until(
            lambda d: d.find_element(By.ID, "report").text.startswith(name + ":"))

    def report(self):
        return self.find("report").get_attribute("textContent")

    def refusal(self):
        element = self.find("refusal")
        return element.get_attribute("textContent") if element.is_displayed() else ""

    def press(self, button_id):
        self.find(button_id).click()

    def download(self, name):
        """Presses Download and returns the bytes that arrive as NAME."""
        target = os.path.join(self.downloads, name)
        if os.path.exists(target):
            os.remove(target)
        self.press("download-button")
        deadline = time.monotonic() + 20
        while not os.path.exists(target) or os.path.exists(target + ".crdownload"):
            self.assertLess(time.monotonic(), deadline, "no download of " + name)
            time.sleep(0.05)
        with open(target, "rb") as f:
            return f.read()

    def tool_result(self, name, *arguments):
        """The bytes `cuxsum ARGUMENTS --output OUT` writes for the file NAME."""
        output = self.path("tool-" + name)
        if os.path.exists(output):
            os.remove(output)
        done = run_tool(*arguments, "--output", output, cwd=self.work)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(output, "rb") as f:
            return f.read()

    def assert_tool_calls_ok(self, data):
        checked = self.write("downloaded.bin", data)
        done = run_tool("inspect", checked, cwd=self.work)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn(": OK", done.stdout)

    def fill_request(self, method="0", start="0x0000", end="0x3FFF", store="0x3FEB", bits="8"):
        if not self.find("advanced").get_attribute("open"):
            self.find("advanced").find_element(By.TAG_NAME, "summary").click()
        for field, value in (("method", method), ("start", start), ("end", end),
                             ("store", store)):
            box = self.find(field + "-input")
            box.clear()
            box.send_keys(value)
        self.driver.execute_script("document.getElementById('bits-input').value = arguments[0]",
                                   bits)

    def test_fix_gives_the_tools_bytes(self):
        for name, opener in (("sample.bin", self.open_file), ("chip.bin", self.drop_file)):
            with self.subTest(name):
                opener(name)
                # The report is the tool's, line for line.
                inspected = run_tool("inspect", name, cwd=self.work)
                self.assertEqual(self.report(), inspected.stdout.rstrip("\n"))
                self.assertIn(name + ": FAILED", self.report())
                self.assertEqual(self.refusal(), "")

                self.press("fix-button")
                self.assertEqual(self.refusal(), "")
                fixed_name = name[:-4] + "-fixed.bin"
                self.assertIn(fixed_name + ": OK", self.report())
                fixed = self.download(fixed_name)
                self.assertEqual(fixed, self.tool_result(name, "apply", name))
                self.assert_tool_calls_ok(fixed)

    def test_stack_gives_the_tools_chip(self):
        self.open_file("sample.bin")
        self.press("stack-button")
        self.assertEqual(self.refusal(), "")
        chip = self.download("sample-chip.bin")
        self.assertEqual(chip, self.tool_result("sample.bin", "stack", "sample.bin"))
        self.assert_tool_calls_ok(chip)

    def test_files_the_page_cannot_fix(self):
        cases = (
            ("short.bin", b"\x00" * 1000, ["short.bin is 1000 bytes", "neither"],
             ["the file is 1000 bytes", "no layout fits"]),
            ("empty.bin", b"", ["empty.bin is empty"], ["the file is 0 bytes"]),
            # The tool's verdict on a failed read: no image to fix unless forced.
            ("blank.bin", b"\xff" * ROM_SIZE, [], ["the image is blank (all 0xFF)", "force"]),
        )
        for name, data, on_open, on_fix in cases:
            with self.subTest(name):
                self.open_file(name, data)
                for words in on_open:
                    self.assertIn(words, self.refusal())
                self.press("fix-button")
                for words in on_fix:
                    self.assertIn(words, self.refusal())
                self.assertFalse(self.find("download-button").is_enabled())

    def test_advanced_refusals_give_the_tools_reasons(self):
        # Each request with what both the tool and the page must say about it.
        cases = (
            ("store outside the image", dict(store="0x4000"), "(result 0x800704D9)", 3),
            ("no such method", dict(method="2"), "(result 0x80070585)", 3),
            ("octal-looking number", dict(end="010"), "'010' has a leading zero", 2),
            ("trailing characters", dict(start="0x10g"), "'0x10g'", 2),
            ("store on the reset vector", dict(store="0x3FFE"), "the vector table", 2),
            ("empty region", dict(start="0x3000", end="0x2000"), "the region is empty", 2),
        )
        self.open_file("sample.bin")
        for what, fields, words, tool_exit in cases:
            with self.subTest(what):
                self.fill_request(**fields)
                self.press("apply-button")
                refusal = self.refusal()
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
                self.assertFalse(self.find("download-button").is_enabled())

    def test_force_runs_what_the_guard_rails_refuse(self):
        self.open_file("sample.bin")
        self.fill_request(store="0x3FFE")
        self.press("apply-button")
        self.assertIn("force", self.refusal())
        self.find("force-input").click()
        self.press("apply-button")
        self.assertEqual(self.refusal(), "")
        forced = self.download("sample-fixed.bin")
        self.assertEqual(forced, self.tool_result(
            "sample.bin", "apply", "sample.bin", "--method", "0", "--start", "0x0000",
            "--end", "0x3FFF", "--store", "0x3FFE", "--force"))

    def test_chip_with_a_second_image_is_fixed_only_when_forced(self):
        second = bytes(b ^ 0x5A for b in self.sample)
        self.open_file("two.bin", second + self.sample)
        self.press("fix-button")
        self.assertIn("the lower half holds other data", self.refusal())
        self.assertFalse(self.find("download-button").is_enabled())
        self.find("force-input").click()
        self.press("fix-button")
        self.assertEqual(self.refusal(), "")
        forced = self.download("two-fixed.bin")
        self.assertEqual(forced, self.tool_result("two.bin", "apply", "two.bin", "--force"))

    def test_every_control_has_a_name(self):
        unnamed = self.driver.execute_script("""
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


def screenshots(directory):
    """Full-page pictures of the page with the chip open, at a desktop's width and at 400 px."""
    PageTest.setUpClass()
    try:
        driver = PageTest.driver
        sample = PageTest.sample
        tweaked = bytearray(sample)
        tweaked[0x1234] ^= 0xFF
        tweaked[0x2000:0x2040] = bytes(64)
        name = PageTest.write("tune.bin", bytes(tweaked) + sample)
        for width, file_name in ((1000, "desktop.png"), (400, "narrow.png")):
            driver.set_window_size(width, 900)
            driver.get(PageTest.index)
            WebDriverWait(driver, 20).until(
                lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
            driver.find_element(By.ID, "file-input").send_keys(name)
            WebDriverWait(driver, 10).until(
                lambda d: d.find_element(By.ID, "report").text.startswith("tune.bin"))
            height = driver.execute_script("return document.documentElement.scrollHeight")
            driver.set_window_size(width, height + 140)
            driver.save_screenshot(os.path.join(directory, file_name))
    finally:
        PageTest.tearDownClass()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--make-sample", required=True)
    parser.add_argument("--screenshot", metavar="DIR")
    ARGS, rest = parser.parse_known_args()
    if not (os.path.isfile(ARGS.tool) and os.access(ARGS.tool, os.X_OK)):
        sys.exit("page_test: the native tool %r is missing: build the native preset first "
                 "(its results are what the page is checked against)" % ARGS.tool)
    if ARGS.screenshot:
        screenshots(ARGS.screenshot)
        return
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
