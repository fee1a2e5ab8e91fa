"""page_test.py BUILD_WEB_DIR TITLE_PNG: the page in headless Chromium, end to end.

The page loads with no console error and shows how to play below the game
(the three moves with their pictures, the controls); after the click the
sound runs; the title's pixels equal the Linux build's title screenshot;
Settings, one Volume step and Back write the save into the browser, and after
a reload the game reads it back; the level list and LEVEL 0, whose red
background shows. And a
message instead of a blank page where WebGL 2 is missing or the wasm file
cannot be loaded, in a player's words.
Prints PASS or FAIL for each check and ends with a count."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import cdp

DEFAULT_SAVE_WITH_VOLUME_007 = ('{\n\t"mouse_sense": 0.31999999,\n\t"target_fps": 60,\n\t"DO_NOT_CHANGE": 358,\n'
                                '\t"volume": 0.07000000\n}')
MENU_BACKGROUND = (19, 3, 16)
LEVEL_RED = (255, 24, 31)

folder, title_png = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="brenk-page-")
results = []


def check(name, ok, detail=""):
    results.append(ok)
    print("%s: web %s%s" % ("PASS" if ok else "FAIL", name, "" if ok or not detail else " (%s)" % detail),
          flush=True)
    return ok


def pixel(png, x, y):
    text = subprocess.run(["convert", png, "-format", "%%[fx:int(255*p{%d,%d}.r)],%%[fx:int(255*p{%d,%d}.g)],"
                           "%%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y), "info:"],
                          capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in text.split(","))


def differing_pixels(a, b, fuzz="0"):
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", fuzz, a, b, "null:"], capture_output=True, text=True)
    try:
        return int(float(done.stderr.split()[0]))
    except (ValueError, IndexError):
        return -1


def wait_for_pixel(browser, colour, name, tries=40):
    shot = os.path.join(work, name + ".png")
    for _ in range(tries):
        browser.screenshot(shot)
        if pixel(shot, 5, 5) == colour:
            return True
        browser.pump(0.25)
    return False


def errors(browser):
    return [text for level, text in browser.console if level in ("error", "exception", "assert")]


def lines(browser):
    return [text for level, text in browser.console if level == "log"]


SAVE_TEXT = "(() => { try { return Module.FS.readFile('/brenk/brenk_save', {encoding: 'utf8'}); } " \
            "catch (e) { return null; } })()"
HOW_TO_PLAY = """JSON.stringify((() => {
  const game = document.getElementById('game'), help = document.getElementById('how-to-play');
  if (!game || !help) return {below: false, shown: [], text: ''};
  return {below: help.getBoundingClientRect().top >= game.getBoundingClientRect().bottom,
          shown: [...help.querySelectorAll('img')].filter(i => i.complete && i.naturalWidth > 0)
                   .map(i => i.getAttribute('src')),
          text: help.textContent + document.getElementById('controls').textContent};
})())"""
AUDIO_STATE = "(typeof miniaudio !== 'undefined' && miniaudio.devices && miniaudio.devices[0]) ? " \
              "miniaudio.devices[0].webaudio.state : 'no device'"

server, url = cdp.serve(folder)
browser = cdp.Browser()
try:
    browser.open(url + "index.html")
    if not check("page starts", browser.wait_for("window.brenk && (brenk.running || brenk.failed)", 240)
                 and browser.evaluate("brenk.running"), browser.evaluate("document.getElementById('status')"
                                                                       ".textContent")):
        raise SystemExit(1)
    check("the tab is titled Brenk", browser.evaluate("document.title") == "Brenk", browser.evaluate("document.title"))
    check("click to play is offered", browser.evaluate("document.getElementById('status').textContent")
          == "Click to play")
    how = json.loads(browser.evaluate(HOW_TO_PLAY))
    check("how to play is shown below the game", how["below"] and how["shown"] == ["hop.gif", "row.gif", "climb.gif"]
          and all(words in how["text"] for words in ("Hop:", "Row:", "Climb:", "big and round", "F4", "Escape")),
          {k: how[k] for k in ("below", "shown")})
    before = browser.evaluate(AUDIO_STATE)
    browser.click()
    browser.pump(1.0)
    after = browser.evaluate(AUDIO_STATE)
    check("the sound runs after the click", before != "running" and after == "running", "%s, then %s" % (before, after))
    check("the overlay is gone", browser.evaluate("getComputedStyle(document.getElementById('overlay')).display")
          == "none")

    shot = os.path.join(work, "title.png")
    browser.pump(0.5)
    browser.screenshot(shot)
    # SwiftShader blends in floating point where Mesa's llvmpipe rounds each
    # term to 8 bits: the rows drawn at alpha 200 may differ by one level.
    exact, close = differing_pixels(shot, title_png), differing_pixels(shot, title_png, "1%")
    print("title: %d pixels differ from the Linux screenshot, %d by more than one level" % (exact, close))
    check("title pixels equal the Linux title screenshot", close == 0, "%d pixels differ" % close)

    # Settings, one Volume step (saved at once), Back.
    browser.key("ArrowDown")
    browser.key("Enter")
    for _ in range(3):
        browser.key("ArrowDown")
    browser.key("Enter")
    check("the Volume step writes the save", browser.wait_for(SAVE_TEXT + " !== null", 10)
          and browser.evaluate(SAVE_TEXT) == DEFAULT_SAVE_WITH_VOLUME_007, repr(browser.evaluate(SAVE_TEXT)))
    browser.pump(1.0)
    check("the save is reported once stored", "saved game :sunglasses:" in lines(browser), lines(browser))
    browser.key("ArrowDown")
    browser.key("Enter")
    check("no console error before the reload", not errors(browser), errors(browser))

    # Reload: the game reads the save kept in IndexedDB.
    browser.console.clear()
    browser.open(url + "index.html")
    browser.pump(1.0)
    browser.wait_for("window.brenk && (brenk.running || brenk.failed)", 240)
    check("after a reload the save is found", "Save found" in lines(browser), lines(browser))
    check("after a reload the save holds the step", browser.evaluate(SAVE_TEXT) == DEFAULT_SAVE_WITH_VOLUME_007,
          repr(browser.evaluate(SAVE_TEXT)))
    browser.click()
    browser.pump(0.5)

    # Start, then LEVEL 0 from the list.
    browser.key("Enter")
    check("keys reach the level list", wait_for_pixel(browser, MENU_BACKGROUND, "level_list"))
    browser.key("ArrowDown")
    browser.key("Enter")
    check("LEVEL 0 starts over its red background", wait_for_pixel(browser, LEVEL_RED, "level"))
    check("no console error", not errors(browser), errors(browser))
finally:
    browser.close()
    server.shutdown()


def message_shown(browser, page_url, words):
    browser.open(page_url)
    time.sleep(2)  # the new document, not the blank one it replaces
    shown = browser.wait_for("window.brenk && brenk.failed", 120)
    text = browser.evaluate("document.getElementById('status').textContent") or ""
    visible = browser.evaluate("getComputedStyle(document.getElementById('overlay')).display") != "none"
    return shown and visible and words in text, text


def message_shown_in(page_folder, words, extra_flags=()):
    """Serves the folder, opens its page in a browser of its own, and looks for the message."""
    server, url = cdp.serve(page_folder)
    browser = cdp.Browser(extra_flags=list(extra_flags))
    try:
        return message_shown(browser, url + "index.html", words)
    finally:
        browser.close()
        server.shutdown()


# Without WebGL: a message, not a blank page.
ok, text = message_shown_in(folder, "no WebGL 2", ["--disable-3d-apis"])
check("says so where WebGL 2 is missing", ok, text)

# Without its wasm file: a message too.
broken = os.path.join(work, "no-wasm")
os.makedirs(broken)
for name in ("index.html", "brenk.js"):
    shutil.copy(os.path.join(folder, name), broken)
ok, text = message_shown_in(broken, "Reload the page")
check("says so where the wasm file cannot be loaded, in a player's words",
      ok and not any(word in text.lower() for word in ("wasm", "fetch", "abort", "async")), text)

passed = sum(results)
print("web page: %d passed, %d failed" % (passed, len(results) - passed))
sys.exit(0 if all(results) else 1)
