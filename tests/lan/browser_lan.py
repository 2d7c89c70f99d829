#!/usr/bin/env python3
"""The demo APP in a real headless Chromium on the virtual LAN.

`panelforge --serve Demo` plays against vexlo-sim; Chromium (driven by chromedriver through
Selenium) opens the operator link as a phone (390x844) and as a tablet (1024x768): the page
loads and plays, a tap on Pump reaches the unit as U2=1 then U2=0, a value the unit changes
shows in the page, the viewer link cannot write, and a silenced unit shows the loss state.

Runs inside scripts/isolated-lan only (exit 77, a skip, elsewhere or without Chromium).
Screenshots go to PANELFORGE_BROWSER_SHOTS (default: the build tree's tests/lan folder).
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


if os.environ.get("PANELFORGE_ISOLATED_LAN") != "1":
    skip("needs the private virtual LAN (scripts/isolated-lan)")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.actions.pointer_input import PointerInput
    from selenium.webdriver.common.actions import interaction
except ImportError:
    skip("python3-selenium is not installed (scripts/deps installs it)")
CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
if not CHROMIUM or not DRIVER:
    skip("chromium and chromium-driver are not installed (scripts/deps installs them)")

BUILD = os.environ["PANELFORGE_BUILD_DIR"]
SHOTS = os.environ.get("PANELFORGE_BROWSER_SHOTS", os.path.join(BUILD, "tests", "lan"))
UNIT = os.environ["PANELFORGE_LAN_UNIT_ADDRS"].split()[0]
LAN_EXEC = os.environ["PANELFORGE_LAN_EXEC"].split()
PUMP = 2      # the demo's push button: index 2, bound to U2
COUNTER = 4   # the demo's text box: index 4, bound to C1

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def wait_for(predicate, seconds=15.0, step=0.1):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        v = predicate()
        if v:
            return v
        time.sleep(step)
    return predicate()


class Sim:
    """vexlo-sim on the LAN side with its JSON log read from standard output."""

    def __init__(self):
        sim = os.path.join(BUILD, "tools", "vexlo-sim", "vexlo-sim")
        self.proc = subprocess.Popen(LAN_EXEC + [sim, "--demo", "--log", "-", "--unit", UNIT + ",name=VEXLO-DEMO"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.log = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        if not wait_for(lambda: self.has(lambda o: o.get("event") == "ready"), 20):
            raise RuntimeError("vexlo-sim did not start")

    def _read(self):
        for line in self.proc.stdout:
            try:
                o = json.loads(line)
            except ValueError:
                continue
            with self.lock:
                self.log.append(o)

    def has(self, match):
        with self.lock:
            return any(match(o) for o in self.log)

    def records(self, index):
        """The writes (NAME=VALUE records) the unit received for one control."""
        out = []
        with self.lock:
            for o in self.log:
                if o.get("dir") == "in" and o.get("kind") == "message":
                    out += [r["text"] for r in o.get("records", []) if r.get("index") == index and "=" in r["text"]]
        return out

    def control(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.control("quit")
                self.proc.wait(5)
            except Exception:
                self.proc.kill()


def serve(home):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(HOME=home, XDG_DATA_HOME=home + "/data", XDG_CONFIG_HOME=home + "/config")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    proc = subprocess.Popen([os.path.join(BUILD, "src", "app", "panelforge"), "--serve", "Demo",
                             "--seed-demo-library", "--port", "8080"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    links = {}
    for _ in range(2):
        line = proc.stdout.readline().strip()
        role, _, url = line.partition(": ")
        links[role] = url
    threading.Thread(target=lambda: [sys.stderr.write("  serve: " + l) for l in proc.stderr], daemon=True).start()
    return proc, links


def browser(width, height, ratio):
    opts = webdriver.ChromeOptions()
    opts.binary_location = CHROMIUM
    for a in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--disable-dev-shm-usage", "--user-data-dir=" + tempfile.mkdtemp(prefix="pf-chromium-")):
        opts.add_argument(a)
    d = webdriver.Chrome(service=Service(DRIVER), options=opts)
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": height, "deviceScaleFactor": ratio, "mobile": width < 600})
    d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    return d


def state(d):
    return d.execute_script("return document.body.dataset.state || ''")


def tap(d, index):
    """A touch press and release in the middle of control `index`."""
    rect = d.execute_script(
        "const g=[...document.querySelectorAll('#desk g.ctl')][arguments[0]];"
        "const r=g.getBoundingClientRect();return [r.left+r.width/2, r.top+r.height/2];", index)
    finger = PointerInput(interaction.POINTER_TOUCH, "finger")
    actions = ActionBuilder(d, mouse=finger)
    actions.pointer_action.move_to_location(int(rect[0]), int(rect[1]))
    actions.pointer_action.pointer_down()
    actions.pointer_action.pause(0.15)
    actions.pointer_action.pointer_up()
    actions.perform()


def text_of(d, index):
    return d.execute_script(
        "const g=[...document.querySelectorAll('#desk g.ctl')][arguments[0]];return g.textContent;", index)


def main():
    os.makedirs(SHOTS, exist_ok=True)
    home = tempfile.mkdtemp(prefix="pf-browser-")
    sim = Sim()
    server, links = serve(home)
    drivers = []
    try:
        check(links.get("operator", "").startswith("http://") and links.get("viewer", "").startswith("http://"),
              "--serve prints the operator and viewer links")
        for name, (w, h, ratio) in (("phone", (390, 844, 3)), ("tablet", (1024, 768, 1))):
            d = browser(w, h, ratio)
            drivers.append(d)
            t0 = time.monotonic()
            d.get(links["operator"])
            check(wait_for(lambda: state(d) == "playing", 20), name + ": the page loads and plays")
            print("  %s: playing %.2f s after the address was opened" % (name, time.monotonic() - t0))
            check("token" not in d.current_url, name + ": the token left the address bar (" + d.current_url + ")")
            check(d.execute_script("return document.querySelectorAll('#desk g.ctl').length") == 8,
                  name + ": every control of the demo is drawn")
            # The desktop fills the viewport with its aspect kept, centred.
            box = d.execute_script("const r=document.getElementById('desk').getBoundingClientRect();"
                                   "return [r.left,r.top,r.width,r.height]")
            scale = min(w / 436, h / 500)
            check(abs(box[2] - 436 * scale) < 1 and abs(box[3] - 500 * scale) < 1
                  and abs(box[0] - (w - box[2]) / 2) < 1 and abs(box[1] - (h - box[3]) / 2) < 1,
                  name + ": the APP is scaled to fit and centred %s" % box)
            before = len(sim.records(PUMP))
            tap(d, PUMP)
            check(wait_for(lambda: sim.records(PUMP)[before:] == ["U2=1", "U2=0"], 10),
                  name + ": a tap on Pump reaches the unit as U2=1 then U2=0 (%s)" % sim.records(PUMP)[before:])
            # A value the unit changes shows in the page.
            sim.control("set all C1 424242")
            check(wait_for(lambda: "42424" in text_of(d, COUNTER), 10), name + ": a value from the unit shows")
            time.sleep(0.5)
            d.save_screenshot(os.path.join(SHOTS, "browser-%s.png" % name))

        # The viewer sees the same page, and its taps write nothing.
        v = browser(390, 844, 2)
        drivers.append(v)
        v.get(links["viewer"])
        check(wait_for(lambda: state(v) == "playing", 20), "viewer: the page loads and plays")
        check(v.execute_script("return !document.getElementById('badge').hidden"), "viewer: marked read-only")
        before = len(sim.records(PUMP))
        tap(v, PUMP)
        time.sleep(1.5)
        check(len(sim.records(PUMP)) == before, "viewer: a tap writes nothing")
        # Even a write the page would not send is refused by the server.
        v.set_script_timeout(10)
        refused = v.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "const ws = new WebSocket('ws://' + location.host + '/ws?as=viewer');"
            "ws.onopen = () => ws.send('press 2 1');"
            "ws.onmessage = e => { if (e.data.includes('refused')) done(true); };"
            "setTimeout(() => done(false), 5000);")
        time.sleep(0.5)
        check(refused and len(sim.records(PUMP)) == before, "viewer: a forged write is refused by the server")

        # The unit goes silent: the loss state shows, with the desktop's loss text.
        sim.control("silence")
        d = drivers[0]
        check(wait_for(lambda: state(d) == "lost", 30), "the silenced unit shows the loss state")
        check("COMMUNICATIONS ERROR" in d.find_element(By.ID, "status").text, "the loss panel's text shows")
        sim.control("resume")
        check(wait_for(lambda: state(d) == "playing", 30), "the unit answers again: playing")
    finally:
        for d in drivers:
            try:
                d.quit()
            except Exception:
                pass
        server.send_signal(signal.SIGTERM)
        try:
            check(server.wait(10) == 0, "--serve exits 0 on SIGTERM")
        except subprocess.TimeoutExpired:
            server.kill()
            check(False, "--serve exits on SIGTERM")
        sim.stop()
        shutil.rmtree(home, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
