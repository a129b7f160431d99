#!/usr/bin/python3
"""Opens the browser build, served by a real frogjump-server on loopback, in headless Chromium
(WebGL 2 on SwiftShader), and checks what a player sees: the first frame, the main screen with
its Chinese texts drawn (a screenshot with enough distinct colours), and the frame rate.

usage: play_in_chromium.py SERVER_BINARY WEB_ROOT OUTPUT_DIR
"""
import gzip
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


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_server(binary, web_root, data):
    port = free_port()
    server = subprocess.Popen([binary, "--listen", f"127.0.0.1:{port}", "--data", data,
                               "--web-root", web_root], stdout=subprocess.DEVNULL,
                              stderr=open(os.path.join(data, "server.log"), "w"))
    url = f"http://127.0.0.1:{port}"
    for _ in range(100):
        try:
            urllib.request.urlopen(url + "/v1/health", timeout=1)
            return server, url
        except OSError:
            time.sleep(0.1)
    server.kill()
    raise SystemExit("frogjump-server did not start")


def download_sizes(url):
    sizes = {}
    for name in ["index.html", "frogjump.js", "frogjump.wasm"]:
        body = urllib.request.urlopen(f"{url}/play/{name}").read()
        sizes[name] = (len(body), len(gzip.compress(body, 9)))
    return sizes


def distinct_colours(driver):
    """Colours in the game's canvas as drawn last (its drawing buffer is kept)."""
    return driver.execute_script("""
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


def browser():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless=new", "--no-sandbox", "--use-angle=swiftshader",
                 "--enable-unsafe-swiftshader", "--window-size=540,960",
                 "--force-device-scale-factor=1", "--disable-gpu-sandbox"]:
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def frames_per_second(driver, seconds=3):
    return driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        let frames = 0;
        const start = performance.now();
        function count(now) {
            frames++;
            if (now - start < %d) requestAnimationFrame(count);
            else done(frames * 1000 / (now - start));
        }
        requestAnimationFrame(count);
    """ % (seconds * 1000))


def main():
    binary, web_root, output = sys.argv[1:4]
    os.makedirs(output, exist_ok=True)
    with tempfile.TemporaryDirectory() as data:
        server, url = start_server(binary, web_root, data)
        driver = None
        try:
            sizes = download_sizes(url)
            driver = browser()
            driver.set_script_timeout(30)
            driver.get(url + "/play/")
            deadline = time.time() + 20
            first = None
            while time.time() < deadline and first is None:
                first = driver.execute_script("return window.Module && Module.firstFrameMilliseconds")
                time.sleep(0.05)
            if first is None:
                for entry in driver.get_log("browser"):
                    print(entry["message"], file=sys.stderr)
                raise SystemExit("no frame was drawn within 20 s")
            time.sleep(3)
            main_png = os.path.join(output, "web-main.png")
            driver.save_screenshot(main_png)
            fps = frames_per_second(driver)
            colours = distinct_colours(driver)
            print(f"first frame after {first:.0f} ms")
            for name, (plain, packed) in sizes.items():
                print(f"{name}: {plain} bytes, {packed} gzipped")
            total = sum(packed for _, packed in sizes.values())
            print(f"download: {total} bytes gzipped in all")
            print(f"frames: {fps:.1f} per second at 540x960 (SwiftShader)")
            print(f"main screen: {colours} distinct colours ({main_png})")
            for entry in driver.get_log("browser"):
                print("browser:", entry["message"])
            if colours < 50:
                raise SystemExit("the main screen looks blank")
        finally:
            if driver is not None:
                driver.quit()
            server.terminate()
            server.wait(timeout=10)


if __name__ == "__main__":
    main()
