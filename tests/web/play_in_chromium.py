#!/usr/bin/python3
"""Plays the browser build in headless Chromium (WebGL 2 on SwiftShader) against a real
frogjump-server on loopback that serves it: signs in through the development identity
provider, plays a run with pointer presses held to charge, contributes, and checks that the
shared counter on the server rose. Screenshots of Main and Game must not be blank, and the
first frame, the download size and the frame rate are reported.

usage: play_in_chromium.py SERVER_BINARY WEB_ROOT OUTPUT_DIR
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains

COUNTER_START = 6000000000
WIDTH, HEIGHT = 540, 960
# A fixed seed: the same stages, and an interstitial after the fall, on every run.
SEED = 1
# Controls are pressed where the game reports them (the page's Module.controlRect): the
# objects' names, the account picker's "Field" and "Confirm", the full-screen ad's "AdClose".
# A press that should reach the game lands on the open sea, given as fractions of the canvas.
OPEN_SEA = (0.5, 0.4)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_server(binary, web_root, data):
    # The state a deployment starts from: this build's version and the shared counter.
    version = open(os.path.join(os.path.dirname(__file__), "..", "..", "VERSION")).readline()
    for command in [["set-version", version.strip()], ["set-total-seconds", str(COUNTER_START)],
                    ["set-news", "--show", "false", "--caption", "", "--text", ""]]:
        subprocess.run([binary, "admin", "--data", data] + command, check=True,
                       stdout=subprocess.DEVNULL)
    port = free_port()
    log = open(os.path.join(data, "server.log"), "w")
    server = subprocess.Popen([binary, "--listen", f"127.0.0.1:{port}", "--data", data,
                               "--web-root", web_root], stdout=log, stderr=log)
    url = f"http://127.0.0.1:{port}"
    for _ in range(100):
        try:
            urllib.request.urlopen(url + "/v1/health", timeout=1)
            return server, url
        except OSError:
            time.sleep(0.1)
    server.kill()
    raise SystemExit("frogjump-server did not start")


def counter(url):
    return json.load(urllib.request.urlopen(url + "/v1/db/totalSeconds"))


def download_sizes(url):
    """What a browser that takes gzip downloads, file by file: (bytes sent, encoding, type)."""
    sizes = {}
    for name in ["index.html", "frogjump.js", "frogjump.wasm"]:
        request = urllib.request.Request(f"{url}/play/{name}",
                                         headers={"Accept-Encoding": "gzip"})
        response = urllib.request.urlopen(request)
        sizes[name] = (len(response.read()), response.headers["Content-Encoding"] or "identity",
                       response.headers["Content-Type"])
    return sizes


def show_as(driver, width, height):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1,
                            "mobile": False})


def browser():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless=new", "--no-sandbox", "--use-angle=swiftshader",
                 "--enable-unsafe-swiftshader", "--disable-gpu-sandbox"]:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    show_as(driver, WIDTH, HEIGHT)
    return driver


class Page:
    def __init__(self, driver):
        self.driver = driver
        self.log = []
        self.mark = 0

    def forget_log(self):
        """Later waits look only at what the game logs from now on."""
        self.mark = len(self.read_log())

    def canvas(self):
        return self.driver.find_element("id", "canvas")

    def canvas_box(self):
        return self.script("return document.getElementById('canvas').getBoundingClientRect()"
                           ".toJSON()")

    def press_at(self, x, y, hold_seconds=0.05):
        """A press at CSS pixels from the canvas's upper-left corner."""
        box = self.canvas_box()
        ActionChains(self.driver, duration=0).move_to_element_with_offset(
            self.canvas(), round(x - box["width"] / 2), round(y - box["height"] / 2)
        ).click_and_hold().pause(hold_seconds).release().perform()

    def press_sea(self, hold_seconds):
        box = self.canvas_box()
        self.press_at(OPEN_SEA[0] * box["width"], OPEN_SEA[1] * box["height"], hold_seconds)

    def control(self, name, seconds=10):
        """Where the game shows the control, once it shows."""
        deadline = time.time() + seconds
        while True:
            rect = self.script(f"return Module.controlRect({json.dumps(name)})")
            if rect is not None:
                return rect
            if time.time() > deadline:
                raise AssertionError(f"the game never showed {name!r}; its log:\n" +
                                     "\n".join(self.read_log()[-40:]))
            time.sleep(0.1)

    def press(self, name):
        """A press in the middle of a control, once it shows."""
        rect = self.control(name)
        self.press_at(rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2)

    def type(self, text):
        ActionChains(self.driver).send_keys(text).perform()

    def read_log(self):
        for entry in self.driver.get_log("browser"):
            self.log.append(entry["message"])
        return self.log

    def logged(self, text, seconds):
        deadline = time.time() + seconds
        while True:
            if any(text in line for line in self.read_log()[self.mark:]):
                return True
            if time.time() > deadline:
                return False
            time.sleep(0.1)

    def wait_for_log(self, text, seconds):
        if not self.logged(text, seconds):
            raise AssertionError(f"the game never logged {text!r}; its log:\n" +
                                 "\n".join(self.log[-40:]))

    def script(self, code):
        return self.driver.execute_script(code)

    def distinct_colours(self):
        """Colours in the game's canvas as drawn last (its drawing buffer is kept)."""
        return self.script("""
            const source = document.getElementById('canvas');
            const copy = document.createElement('canvas');
            copy.width = source.width;
            copy.height = source.height;
            const context = copy.getContext('2d');
            context.drawImage(source, 0, 0);
            const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
            const seen = new Set();
            for (let i = 0; i < pixels.length; i += 4) {
                seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
            }
            return seen.size;
        """)

    def frames_per_second(self, seconds=3):
        """Animation frames a second, and of those the frames the game drew (it skips a frame
        that would look like the last)."""
        return self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            let frames = 0;
            const start = performance.now();
            const drawnBefore = Module.framesDrawn;
            function count(now) {
                frames++;
                if (now - start < %d) requestAnimationFrame(count);
                else done([frames * 1000 / (now - start),
                           (Module.framesDrawn - drawnBefore) * 1000 / (now - start)]);
            }
            requestAnimationFrame(count);
        """ % (seconds * 1000))

    def report_frames(self, where):
        frames, drawn = self.frames_per_second()
        print(f"frames: {frames:.1f} per second at {WIDTH}x{HEIGHT} {where}, {drawn:.1f} drawn")

    def screenshot(self, path, least_colours):
        self.driver.save_screenshot(path)
        colours = self.distinct_colours()
        print(f"{os.path.basename(path)}: {colours} distinct colours")
        if colours < least_colours:
            raise AssertionError(f"{path} looks blank: {colours} colours")


def end_run(page):
    """After a fall: closes the interstitial that one fall in three brings."""
    if page.logged("HandleInterstitialOpened", 3):
        time.sleep(0.5)
        page.press("AdClose")
        page.wait_for_log("HandleInterstitialClosed", 5)
    time.sleep(1)


def follow_home_page_link(page, url):
    """The server's own page links to the game it serves."""
    page.driver.get(url + "/")
    time.sleep(0.5)  # the page checks that the server serves the game
    link = page.driver.find_element("link text", "在浏览器里玩")
    if link.get_attribute("href") != url + "/play/":
        raise AssertionError(f"the home page links to {link.get_attribute('href')}")
    link.click()
    if page.driver.current_url != url + "/play/":
        raise AssertionError(f"the link led to {page.driver.current_url}")


def open_game(page, url):
    page.driver.get(f"{url}/play/?seed={SEED}")
    deadline = time.time() + 20
    first = None
    while first is None and time.time() < deadline:
        first = page.script("return window.Module && Module.firstFrameMilliseconds")
        time.sleep(0.05)
    if first is None:
        raise AssertionError("no frame within 20 s:\n" + "\n".join(page.read_log()))
    print(f"first frame after {first:.0f} ms")


def play_again_in_landscape(page, url, output):
    """On a landscape screen the game fills the page, presses map through the same scaling,
    and the browser remembers the sign-in."""
    show_as(page.driver, HEIGHT, WIDTH)
    page.forget_log()
    open_game(page, url)
    box = page.canvas_box()
    print(f"landscape {HEIGHT}x{WIDTH}: the canvas is {box['width']:.0f}x{box['height']:.0f}"
          f" at x {box['x']:.0f}")
    if abs(box["width"] - HEIGHT) > 1 or abs(box["height"] - WIDTH) > 1 or abs(box["x"]) > 1:
        raise AssertionError(f"the game does not fill the landscape page: {box}")
    page.wait_for_log("HandleRewardBasedVideoLoaded", 10)
    page.press("Ok")
    time.sleep(0.5)
    page.press("SignInButton")  # silently, as the same player: no chooser this time
    page.wait_for_log("Firebase user signed in successfully: webplayer", 10)
    time.sleep(1)
    page.screenshot(os.path.join(output, "web-landscape.png"), 100)


def play(page, url, output):
    follow_home_page_link(page, url)
    open_game(page, url)
    page.wait_for_log("HandleRewardBasedVideoLoaded", 10)
    page.press("Ok")  # the notice at start-up
    time.sleep(0.5)
    page.press("SignInButton")
    time.sleep(0.5)
    page.press("Field")
    page.type("webplayer")
    page.press("Confirm")
    page.wait_for_log("Firebase user signed in successfully: webplayer", 10)
    time.sleep(2)  # the counter, the version check and the profile
    page.screenshot(os.path.join(output, "web-main.png"), 100)
    page.report_frames("on Main")

    # A charge grows at twice real time, so holds of about half a second reach the next
    # stage. A short one stays on the stage and is tried again; a long one falls, and the run
    # is played again.
    page.press("PlayButton")
    time.sleep(2)
    page.screenshot(os.path.join(output, "web-game.png"), 300)
    page.report_frames("in Game")
    for hold in [0.6, 0.5, 0.7, 0.4, 0.8, 0.55, 0.65]:
        page.forget_log()
        page.press_sea(hold)
        if page.logged("成功着陆", 4):
            break
        if page.logged("掉下去", 0):
            end_run(page)
            page.press("BackButton")
            time.sleep(2)
            page.press("PlayButton")
            time.sleep(2)
    else:
        raise AssertionError("no hold reached the next stage")
    # The longest charge, until it carries the frog beyond the next stage into the sea.
    for _ in range(5):
        time.sleep(1.5)  # the camera glides on
        page.forget_log()
        page.press_sea(1.0)
        if page.logged("掉下去", 5):
            break
    else:
        raise AssertionError("the frog never fell")
    end_run(page)

    before = counter(url)
    page.press("ContributeButton")
    time.sleep(0.5)
    page.press("Ok")  # yes, give the seconds away
    page.wait_for_log("HandleRewardBasedVideoOpened", 10)
    page.wait_for_log("HandleRewardBasedVideoRewarded", 10)
    page.press("AdClose")
    deadline = time.time() + 10
    while counter(url) == before and time.time() < deadline:
        time.sleep(0.2)
    after = counter(url)
    print(f"the counter on the server: {before} -> {after}")
    if after <= before:
        raise AssertionError("the contribution never reached the server:\n" +
                             "\n".join(page.read_log()[-40:]))
    play_again_in_landscape(page, url, output)


def main():
    binary, web_root, output = sys.argv[1:4]
    os.makedirs(output, exist_ok=True)
    with tempfile.TemporaryDirectory() as data:
        server, url = start_server(binary, web_root, data)
        driver = None
        try:
            sizes = download_sizes(url)
            for name, (sent, encoding, kind) in sizes.items():
                print(f"{name}: {sent} bytes sent ({encoding}, {kind})")
            print(f"download: {sum(sent for sent, _, _ in sizes.values())} bytes in all")
            if sizes["frogjump.wasm"][1:] != ("gzip", "application/wasm"):
                raise AssertionError(f"frogjump.wasm is served as {sizes['frogjump.wasm'][1:]}")
            driver = browser()
            driver.set_script_timeout(30)
            play(Page(driver), url, output)
        finally:
            if driver is not None:
                driver.quit()
            server.terminate()
            server.wait(timeout=10)


if __name__ == "__main__":
    main()
