"""input_test.py BUILD_WEB_DIR: the input the game takes in headless Chromium
when the frame cap lets only some of the browser's animation frames through.

The page gets a display of the test's own: its animation frames and its clock
come from here, 144 or 240 a second, so the 60 and the 144 cap skip a known
share of them. Each animation frame brings 10 px of motion of the held
pointer, and some a tap of a key or of the mouse button, or a wheel step; in
LEVEL 0 (where these only move the hand) the game must take all of it, in
the frames it runs. Prints PASS or FAIL for each check and ends with a count."""
import json
import os
import subprocess
import sys
import tempfile

import cdp

# Installed before the page's own scripts: until take() the browser's frames
# and clock as always; from then on a frame runs when frame(ms) says, ms after
# the last. The page's own count of the events it saw tells a lost event from
# one the browser never delivered.
DISPLAY = r"""
(() => {
  const browserNow = performance.now.bind(performance);
  const browserFrame = window.requestAnimationFrame.bind(window);
  let now = -1; // the display's time once taken; -1: the browser's
  let waiting = [];
  const seen = {x: 0, keys: 0, buttons: 0, wheel: 0};
  document.addEventListener("mousemove", (e) => { seen.x += e.movementX; }, true);
  document.addEventListener("keydown", (e) => { if (!e.repeat) seen.keys++; }, true);
  document.addEventListener("mousedown", () => { seen.buttons++; }, true);
  document.addEventListener("wheel", (e) => { seen.wheel -= e.deltaY / 100; }, true);
  performance.now = () => (now < 0 ? browserNow() : now);
  window.requestAnimationFrame = (f) => {
    if (now < 0) return browserFrame(f);
    waiting.push(f);
    return waiting.length;
  };
  window.testDisplay = {
    seen: seen,
    take() { now = browserNow(); },
    waiting() { return waiting.length; },
    frame(ms) {
      now += ms;
      const due = waiting;
      waiting = [];
      for (const f of due) f(now);
      return due.length;
    },
  };
})();
"""

SAVE_WITH_CAP = ('{\n\t"mouse_sense": 0.31999999,\n\t"target_fps": %d,\n\t"DO_NOT_CHANGE": 358,\n'
                 '\t"volume": 0.06000000\n}')
LEVEL_RED = (255, 24, 31)
TAKEN = "JSON.stringify(Module.brenkInputTaken || {frames: 0, x: 0, y: 0, wheel: 0, presses: 0})"
SEEN = "JSON.stringify(testDisplay.seen)"

folder = sys.argv[1]
work = tempfile.mkdtemp(prefix="brenk-input-")
results = []


def check(name, ok, detail=""):
    results.append(ok)
    print("%s: web %s%s" % ("PASS" if ok else "FAIL", name, "" if ok or not detail else " (%s)" % detail),
          flush=True)
    return ok


def corner(browser):
    shot = os.path.join(work, "corner.png")
    browser.screenshot(shot)
    text = subprocess.run(["convert", shot, "-format", "%[fx:int(255*p{5,5}.r)],%[fx:int(255*p{5,5}.g)],"
                           "%[fx:int(255*p{5,5}.b)]", "info:"], capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in text.split(","))


def start_page(browser, url):
    browser.open(url + "index.html")
    return browser.wait_for("window.brenk && (brenk.running || brenk.failed)", 240) and browser.evaluate(
        "brenk.running")


def level_0_with_cap(browser, url, cap):
    """The page with the cap in its save, the pointer held, LEVEL 0 started."""
    if not start_page(browser, url):
        return False
    stored = browser.evaluate("new Promise(r => { Module.FS.writeFile('/brenk/brenk_save', %s); "
                              "Module.FS.syncfs(false, e => r(e ? String(e) : 'stored')); })"
                              % json.dumps(SAVE_WITH_CAP % cap))
    if stored != "stored" or not start_page(browser, url):
        return False
    browser.click()
    browser.pump(0.5)
    browser.key("Enter")
    browser.key("ArrowDown")
    browser.key("Enter")
    for _ in range(40):
        if corner(browser) == LEVEL_RED:
            break
        browser.pump(0.25)
    return browser.evaluate("document.pointerLockElement === document.getElementById('canvas')") \
        and corner(browser) == LEVEL_RED


class Pointer:
    """The held pointer, moved along x; CDP gives each move its movementX."""

    def __init__(self, browser):
        self.browser, self.x = browser, 640

    def move(self, dx):
        self.x += dx
        self.browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=self.x, y=360)

    def button(self, kind):
        self.browser.call("Input.dispatchMouseEvent", type=kind, x=self.x, y=360, button="left", clickCount=1)

    def wheel_away(self):
        self.browser.call("Input.dispatchMouseEvent", type="mouseWheel", x=self.x, y=360, deltaX=0, deltaY=-100)


def key(browser, kind):
    browser.call("Input.dispatchKeyEvent", type=kind, key="ArrowUp", code="ArrowUp", windowsVirtualKeyCode=38,
                 nativeVirtualKeyCode=38)


def one_second(browser, pointer, hz):
    """One second of the display at `hz`: 10 px each frame; a key tap, a button
    tap and a wheel step away in turn, each press released a frame later.
    Returns what was sent, what the page saw and what the game took."""
    taken_before, seen_before = json.loads(browser.evaluate(TAKEN)), json.loads(browser.evaluate(SEEN))
    sent = {"x": 0, "presses": 0, "wheel": 0}
    for i in range(hz):
        pointer.move(10)
        sent["x"] += 10
        step = i % 6
        if step == 0:
            key(browser, "rawKeyDown")
            sent["presses"] += 1
        elif step == 1:
            key(browser, "keyUp")
        elif step == 2:
            pointer.button("mousePressed")
            sent["presses"] += 1
        elif step == 3:
            pointer.button("mouseReleased")
        elif step == 4:
            pointer.wheel_away()
            sent["wheel"] += 1
        browser.evaluate("testDisplay.frame(%r)" % (1000.0 / hz))
    # The last frame's events reach the game in the next frame it runs.
    frames = json.loads(browser.evaluate(TAKEN))["frames"]
    for _ in range(hz):
        browser.evaluate("testDisplay.frame(%r)" % (1000.0 / hz))
        if json.loads(browser.evaluate(TAKEN))["frames"] > frames:
            break
    taken, seen = json.loads(browser.evaluate(TAKEN)), json.loads(browser.evaluate(SEEN))
    took = {k: taken[k] - taken_before[k] for k in ("frames", "x", "presses", "wheel")}
    saw = {"x": seen["x"] - seen_before["x"], "presses": seen["keys"] + seen["buttons"] - seen_before["keys"]
           - seen_before["buttons"], "wheel": seen["wheel"] - seen_before["wheel"]}
    return sent, saw, took


server, url = cdp.serve(folder)
browser = cdp.Browser()
try:
    browser.call("Page.addScriptToEvaluateOnNewDocument", source=DISPLAY)
    for cap in (60, 144):
        if not check("cap %d: LEVEL 0 starts with the pointer held" % cap, level_0_with_cap(browser, url, cap)):
            continue
        browser.evaluate("testDisplay.take()")
        browser.pump(0.3)  # the browser's last frame, asked for before the display was taken
        if not check("cap %d: the display drives the game's frames" % cap, browser.evaluate("testDisplay.waiting()")
                     == 1, browser.evaluate("testDisplay.waiting()")):
            continue
        pointer = Pointer(browser)
        for hz in (144, 240):
            sent, saw, took = one_second(browser, pointer, hz)
            print("%d Hz display, cap %d: %d frames ran; the game took %g of %d px, %d of %d presses, %g of %d "
                  "wheel steps" % (hz, cap, took["frames"], took["x"], sent["x"], took["presses"], sent["presses"],
                                   took["wheel"], sent["wheel"]), flush=True)
            name = "%d Hz display, cap %d" % (hz, cap)
            check(name + ": the page saw what was sent", saw == sent, "%s of %s" % (saw, sent))
            check(name + ": the game ran the capped rate", abs(took["frames"] - min(hz, cap)) <= 2, took["frames"])
            for what in ("x", "presses", "wheel"):
                check("%s: the game took every %s sent" % (name, {"x": "pixel of motion", "presses": "press",
                                                                  "wheel": "wheel step"}[what]),
                      took[what] == sent[what], "%g of %d" % (took[what], sent[what]))
finally:
    browser.close()
    server.shutdown()

passed = sum(results)
print("web input: %d passed, %d failed" % (passed, len(results) - passed))
sys.exit(0 if all(results) else 1)
