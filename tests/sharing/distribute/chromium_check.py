"""Opens a page in headless Chromium through chromedriver's WebDriver protocol and prints, as
JSON, the page's visible text and for every image whether it loaded. Saves a screenshot when a
second argument is given.

Usage: chromium_check.py PAGE [SCREENSHOT.png]
"""
import base64
import json
import socket
import subprocess
import sys
import time
import urllib.request
import pathlib


def call(base, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(base + path, data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=60) as r:
        return json.loads(r.read())["value"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    page = pathlib.Path(sys.argv[1]).resolve()
    port = free_port()
    driver = subprocess.Popen(["chromedriver", f"--port={port}"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    base = f"http://127.0.0.1:{port}"
    try:
        for _ in range(300):  # up to 30 s for the driver to listen
            try:
                call(base, "GET", "/status")
                break
            except OSError:
                time.sleep(0.1)
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome",
            "goog:chromeOptions": {"binary": "/usr/bin/chromium",
                                   "args": ["--headless=new", "--no-sandbox",
                                            "--disable-gpu", "--window-size=900,700",
                                            "--allow-file-access-from-files"]}}}}
        session = call(base, "POST", "/session", caps)["sessionId"]
        try:
            call(base, "POST", f"/session/{session}/url", {"url": page.as_uri()})
            script = ("return {text: document.body.innerText, images: "
                      "Array.from(document.images).map(i => i.complete && i.naturalWidth > 0)};")
            result = call(base, "POST", f"/session/{session}/execute/sync",
                          {"script": script, "args": []})
            if len(sys.argv) > 2:
                png = call(base, "GET", f"/session/{session}/screenshot")
                pathlib.Path(sys.argv[2]).write_bytes(base64.b64decode(png))
            print(json.dumps(result))
        finally:
            call(base, "DELETE", f"/session/{session}")
    finally:
        driver.terminate()
        driver.wait(10)


main()
