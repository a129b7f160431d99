#!/usr/bin/python3
"""Plays the browser build in headless Chromium (WebGL 2 on SwiftShader, pinned to two CPUs)
against a real frogjump-server on loopback that serves it. On a phone of 390x844 CSS pixels
at pixel ratio 3, with touches alone: signs in through the development identity provider,
plays a run with touches held to charge, contributes, and checks that the shared counter on
the server rose, that the sound starts with the first tap and that the rewarded video keeps
real time. Then the same phone in landscape (844x390) and a desktop window with the mouse.
Screenshots of Main and Game must not be blank. Reported: the first frame, the download size,
and the frame rate in Game at pixel ratios 3 and 2 beside a minimal WebGL 2 page's on the same
CPUs in the same run.

usage: play_in_chromium.py SERVER_BINARY WEB_ROOT OUTPUT_DIR
"""
import base64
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
PHONE = (390, 844)
DESKTOP = (540, 960)
# Chromium draws on this many CPUs, as a phone's browser or a small CI machine would.
CPUS = 2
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


def show_as(driver, size, ratio=1, phone=False):
    """A screen of `size` CSS pixels; a phone's has touches instead of a mouse."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": size[0], "height": size[1], "deviceScaleFactor": ratio,
                            "mobile": phone})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                           {"enabled": phone, "maxTouchPoints": 5 if phone else 1})


def idle_times():
    """Each CPU's idle time so far, in ticks (/proc/stat: idle and iowait)."""
    idle = {}
    with open("/proc/stat") as stat:
        for line in stat:
            name, *ticks = line.split()
            if name.startswith("cpu") and name != "cpu":
                idle[int(name[3:])] = int(ticks[3]) + int(ticks[4])
    return idle


def pin_to_cpus(count):
    """This process and the browser it starts from now on run on `count` of its CPUs, those
    that were idlest over half a second (on a machine shared with builds, the figures then
    say more about the game than about the builds)."""
    before = idle_times()
    time.sleep(0.5)
    after = idle_times()
    allowed = os.sched_getaffinity(0)
    cpus = sorted(sorted(allowed, key=lambda cpu: before[cpu] - after[cpu])[:count])
    os.sched_setaffinity(0, cpus)
    print(f"Chromium on CPUs {', '.join(map(str, cpus))}")


def browser():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    # As on a phone, a page plays sound only after the player's first activation.
    flags = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
             "--disable-gpu-sandbox", "--autoplay-policy=document-user-activation-required"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    for flag in flags:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


# Draws a triangle on a WebGL 2 canvas of the page's every device pixel in each animation
# frame: what this browser does at best on these CPUs.
MINIMAL_PAGE = """<!doctype html><html>
<meta name="viewport" content="width=device-width, initial-scale=1">
<body style="margin:0;overflow:hidden">
<canvas id="canvas"></canvas><script>
const canvas = document.getElementById('canvas');
canvas.style.width = innerWidth + 'px';
canvas.style.height = innerHeight + 'px';
canvas.width = Math.round(innerWidth * devicePixelRatio);
canvas.height = Math.round(innerHeight * devicePixelRatio);
const gl = canvas.getContext('webgl2');
const shader = (kind, text) => {
  const made = gl.createShader(kind);
  gl.shaderSource(made, '#version 300 es\\nprecision highp float;\\n' + text);
  gl.compileShader(made);
  return made;
};
const program = gl.createProgram();
gl.attachShader(program, shader(gl.VERTEX_SHADER,
  'void main() { gl_Position = vec4(float(gl_VertexID & 1) * 2.0 - 1.0,' +
  ' float(gl_VertexID >> 1) * 2.0 - 1.0, 0.0, 1.0); }'));
gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
  'uniform float uShade; out vec4 colour; void main() { colour = vec4(uShade, 0.5, 0.3, 1.0); }'));
gl.linkProgram(program);
gl.useProgram(program);
let frames = 0;
window.Module = { framesDrawn: 0 };
function frame() {
  gl.clearColor(0.2, 0.3, 0.4, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  gl.uniform1f(gl.getUniformLocation(program, 'uShade'), (++frames % 60) / 60);
  gl.drawArrays(gl.TRIANGLES, 0, 3);
  Module.framesDrawn = frames;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>"""


def report_minimal_page(page, size, ratio):
    show_as(page.driver, size, ratio, phone=True)
    page.driver.get("data:text/html;base64," + base64.b64encode(MINIMAL_PAGE.encode()).decode())
    time.sleep(1)
    frames, _ = page.frames_per_second()
    pixels = page.script("return [canvas.width, canvas.height]")
    print(f"frames: {frames:.1f} per second on a minimal WebGL 2 page at {size[0]}x{size[1]},"
          f" pixel ratio {ratio} ({pixels[0]}x{pixels[1]} pixels)")


class Page:
    def __init__(self, driver):
        self.driver = driver
        self.log = []
        # When each line of the log was written, in milliseconds.
        self.log_times = []
        self.mark = 0
        # Presses are touches: the screen is a phone's.
        self.touch = False

    def show_as(self, size, ratio=1, phone=False):
        show_as(self.driver, size, ratio, phone)
        self.touch = phone

    def forget_log(self):
        """Later waits look only at what the game logs from now on."""
        self.mark = len(self.read_log())

    def canvas_box(self):
        return self.script("return document.getElementById('canvas').getBoundingClientRect()"
                           ".toJSON()")

    def press_at(self, x, y, hold_seconds=0.05):
        """A press at CSS pixels from the canvas's upper-left corner: a touch on a phone,
        otherwise the mouse's left button."""
        box = self.canvas_box()
        if self.touch:
            point = {"x": box["x"] + x, "y": box["y"] + y}
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": "touchStart", "touchPoints": [point]})
            time.sleep(hold_seconds)
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": "touchEnd", "touchPoints": []})
            return
        canvas = self.driver.find_element("id", "canvas")
        ActionChains(self.driver, duration=0).move_to_element_with_offset(
            canvas, round(x - box["width"] / 2), round(y - box["height"] / 2)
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
            self.log_times.append(entry["timestamp"])
        return self.log

    def logged_at(self, text):
        """When the game first logged `text` since forget_log, in seconds, or None."""
        self.read_log()
        for line, milliseconds in zip(self.log[self.mark:], self.log_times[self.mark:]):
            if text in line:
                return milliseconds / 1000
        return None

    def logged(self, text, seconds):
        deadline = time.time() + seconds
        while True:
            if self.logged_at(text) is not None:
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

    def audio_state(self):
        """The page's AudioContext's state, or None before it makes one."""
        return self.script("return window.Module && Module.audioState ? Module.audioState()"
                           " : null")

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

    def report_frames(self, where, settle_seconds=0):
        time.sleep(settle_seconds)  # the 3D view's resolution follows the frame rate
        frames, drawn = self.frames_per_second()
        width, height, ratio, pixels_x, pixels_y, scale = self.script(
            "const canvas = document.getElementById('canvas');"
            "return [innerWidth, innerHeight, devicePixelRatio, canvas.width, canvas.height,"
            " Module.sceneScale]")
        print(f"frames: {frames:.1f} per second {where} at {width}x{height}, pixel ratio"
              f" {ratio:g}, {drawn:.1f} drawn; the canvas {pixels_x}x{pixels_y}, the 3D view at"
              f" {scale:.2f} of its resolution")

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
    page.forget_log()
    page.driver.get(f"{url}/play/?seed={SEED}")
    deadline = time.time() + 20
    first = None
    while first is None and time.time() < deadline:
        first = page.script("return window.Module && Module.firstFrameMilliseconds")
        time.sleep(0.05)
    if first is None:
        raise AssertionError("no frame within 20 s:\n" + "\n".join(page.read_log()))
    print(f"first frame after {first:.0f} ms")


def first_tap_starts_the_sound(page):
    """A touch that lifts is the page's first activation: the sound is on after it, and not
    before (the press alone does not count)."""
    before = page.audio_state()
    if before == "running":
        raise AssertionError("the sound played before the player touched the page")
    page.press("Ok")  # the notice at start-up
    deadline = time.time() + 3
    while page.audio_state() != "running":
        if time.time() > deadline:
            raise AssertionError(f"the sound is {page.audio_state()} after the first tap")
        time.sleep(0.1)
    print(f"the sound: {before} before the first tap, running after it")


def sign_in(page):
    page.press("SignInButton")
    time.sleep(0.5)
    page.press("Field")
    page.type("webplayer")
    page.press("Confirm")
    page.wait_for_log("Firebase user signed in successfully: webplayer", 10)
    time.sleep(2)  # the counter, the version check and the profile


def sign_in_again(page):
    """Silently, as the same player: the browser remembers the sign-in, no chooser."""
    page.wait_for_log("HandleRewardBasedVideoLoaded", 10)
    page.press("Ok")
    time.sleep(0.5)
    page.press("SignInButton")
    page.wait_for_log("Firebase user signed in successfully: webplayer", 10)
    time.sleep(1)


def jump_until_landed(page):
    """A charge grows at twice real time, so holds of about half a second reach the next
    stage. A short one stays on the stage and is tried again; a long one falls, and the run
    is played again."""
    for hold in [0.6, 0.5, 0.7, 0.4, 0.8, 0.55, 0.65]:
        page.forget_log()
        page.press_sea(hold)
        if page.logged("成功着陆", 4):
            return
        if page.logged("掉下去", 0):
            end_run(page)
            page.press("BackButton")
            time.sleep(2)
            page.press("PlayButton")
            time.sleep(2)
    raise AssertionError("no hold reached the next stage; its log:\n" +
                         "\n".join(page.read_log()[-40:]))


def fall(page):
    """The longest charge, until it carries the frog beyond the next stage into the sea."""
    for _ in range(5):
        time.sleep(1.5)  # the camera glides on
        page.forget_log()
        page.press_sea(1.0)
        if page.logged("掉下去", 5):
            end_run(page)
            return
    raise AssertionError("the frog never fell; its log:\n" + "\n".join(page.read_log()[-40:]))


def contribute(page, url):
    """Gives the run's seconds away after a rewarded video, which keeps real time however
    slowly frames come."""
    before = counter(url)
    page.press("ContributeButton")
    time.sleep(0.5)
    page.forget_log()
    page.press("Ok")  # yes, give the seconds away
    page.wait_for_log("HandleRewardBasedVideoOpened", 10)
    page.wait_for_log("HandleRewardBasedVideoRewarded", 15)
    watched = page.logged_at("HandleRewardBasedVideoRewarded") - \
        page.logged_at("HandleRewardBasedVideoOpened")
    print(f"the 5 s rewarded video ran {watched:.1f} s")
    if watched > 7.5:
        raise AssertionError(f"the 5 s rewarded video took {watched:.1f} s of real time")
    page.press("AdClose")
    deadline = time.time() + 10
    while counter(url) == before and time.time() < deadline:
        time.sleep(0.2)
    after = counter(url)
    print(f"the counter on the server: {before} -> {after}")
    if after <= before:
        raise AssertionError("the contribution never reached the server:\n" +
                             "\n".join(page.read_log()[-40:]))


def play_on_a_phone(page, url, output):
    """The whole evening at 390x844, pixel ratio 3, with touches alone."""
    page.show_as(PHONE, 3, phone=True)
    open_game(page, url)
    page.wait_for_log("HandleRewardBasedVideoLoaded", 10)
    first_tap_starts_the_sound(page)
    time.sleep(0.5)
    sign_in(page)
    page.screenshot(os.path.join(output, "web-main.png"), 100)
    page.report_frames("on Main")

    page.press("PlayButton")
    time.sleep(2)
    page.screenshot(os.path.join(output, "web-game.png"), 300)
    page.report_frames("in Game", settle_seconds=2)
    page.show_as(PHONE, 2, phone=True)
    page.report_frames("in Game", settle_seconds=3)
    page.show_as(PHONE, 3, phone=True)
    time.sleep(1)
    jump_until_landed(page)
    fall(page)
    contribute(page, url)


def play_in_landscape(page, url, output):
    """The phone turned: the game fills the whole screen and takes touches where it shows its
    controls; the browser remembers the sign-in."""
    page.show_as((PHONE[1], PHONE[0]), 3, phone=True)
    open_game(page, url)
    box = page.canvas_box()
    print(f"landscape {PHONE[1]}x{PHONE[0]}: the canvas is {box['width']:.0f}x"
          f"{box['height']:.0f} at x {box['x']:.0f}")
    if abs(box["width"] - PHONE[1]) > 1 or abs(box["height"] - PHONE[0]) > 1 or \
            abs(box["x"]) > 1:
        raise AssertionError(f"the game does not fill the landscape screen: {box}")
    sign_in_again(page)
    page.screenshot(os.path.join(output, "web-landscape.png"), 100)
    page.press("PlayButton")
    time.sleep(2)
    jump_until_landed(page)


def play_on_a_desktop(page, url):
    """A desktop browser's window: the mouse presses and charges."""
    page.show_as(DESKTOP)
    follow_home_page_link(page, url)
    open_game(page, url)
    sign_in_again(page)
    page.press("PlayButton")
    time.sleep(2)
    jump_until_landed(page)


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
            pin_to_cpus(CPUS)
            driver = browser()
            driver.set_script_timeout(30)
            page = Page(driver)
            report_minimal_page(page, PHONE, 3)
            play_on_a_phone(page, url, output)
            play_in_landscape(page, url, output)
            play_on_a_desktop(page, url)
        finally:
            if driver is not None:
                driver.quit()
            server.terminate()
            server.wait(timeout=10)


if __name__ == "__main__":
    main()
