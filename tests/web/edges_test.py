"""edges_test.py BUILD_WEB_DIR: the page where a player meets the browser's own
ways, in headless Chromium.

Keys before "Click to play" reach nothing; one Escape in a level frees the
pointer and goes back to the level list; the click that takes the pointer
back does nothing else; F4 gives full screen of the game's box with the
pointer still held and the level list whole; "Exit" ends the sound and frees
the pointer. Opened from the disk, the page says why it cannot start; in
another site's frame that allows neither full screen nor the held pointer,
it says so, with no uncaught error. Prints PASS or FAIL for each check and
ends with a count."""
import os
import subprocess
import sys
import tempfile

import cdp

MENU_BACKGROUND = (19, 3, 16)
LEVEL_RED = (255, 24, 31)
TAKEN = "(Module.brenkInputTaken || {presses: 0}).presses"
LOCKED = "document.pointerLockElement === document.getElementById('canvas')"
STATUS = "document.getElementById('status').textContent"
NOTES = "(document.getElementById('notes') || {textContent: ''}).textContent"
AUDIO_STATE = "(typeof miniaudio !== 'undefined' && miniaudio.devices && miniaudio.devices[0]) ? " \
              "miniaudio.devices[0].webaudio.state : 'no device'"

folder = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp(prefix="brenk-edges-")
results = []


def check(name, ok, detail=""):
    results.append(ok)
    print("%s: web %s%s" % ("PASS" if ok else "FAIL", name, "" if ok or not detail else " (%s)" % (detail,)),
          flush=True)
    return ok


def corner(browser):
    shot = os.path.join(work, "corner.png")
    browser.screenshot(shot)
    text = subprocess.run(["convert", shot, "-format", "%[fx:int(255*p{5,5}.r)],%[fx:int(255*p{5,5}.g)],"
                           "%[fx:int(255*p{5,5}.b)]", "info:"], capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in text.split(","))


def shows(browser, colour, tries=20):
    for _ in range(tries):
        if corner(browser) == colour:
            return True
        browser.pump(0.25)
    return False


def differing_pixels(a, b):
    done = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    try:
        return int(float(done.stderr.split()[0]))
    except (ValueError, IndexError):
        return -1


def errors(browser):
    return [text for level, text in browser.console if level in ("error", "exception")]


def uncaught(browser):
    return [text for level, text in browser.console if level == "exception"]


def start_page(browser, url):
    browser.open(url)
    return browser.wait_for("window.brenk && (brenk.running || brenk.failed)", 240) and browser.evaluate(
        "brenk.running")


server, url = cdp.serve(folder)
browser = cdp.Browser()
try:
    if not check("page starts", start_page(browser, url + "index.html")):
        raise SystemExit(1)

    # Enter, Down, Enter would start LEVEL 0 behind the overlay.
    for key in ("Enter", "ArrowDown", "Enter"):
        browser.key(key)
    browser.pump(0.5)
    check("keys before the click reach nothing", browser.evaluate(TAKEN) == 0, browser.evaluate(TAKEN))
    browser.click()
    browser.pump(0.5)
    check("the click holds the pointer", browser.evaluate(LOCKED))

    browser.key("Enter")
    browser.key("ArrowDown")
    browser.key("Enter")
    check("LEVEL 0 starts", shows(browser, LEVEL_RED))

    # The browser frees the pointer on Escape and keeps the key from the page.
    browser.key("Escape")
    check("one Escape in a level goes back to the level list", shows(browser, MENU_BACKGROUND),
          corner(browser))
    check("that Escape frees the pointer", not browser.evaluate(LOCKED))

    # The level list's highlighted row is LEVEL 0: the click must not start it.
    # (The browser refuses the pointer for a second after Escape freed it.)
    browser.pump(1.5)
    presses = browser.evaluate(TAKEN)
    browser.click()
    browser.pump(1.0)
    check("a click on the game takes the pointer back", browser.evaluate(LOCKED))
    check("that click does nothing else", browser.evaluate(TAKEN) == presses and corner(browser) == MENU_BACKGROUND,
          "%d presses taken, corner %s" % (browser.evaluate(TAKEN) - presses, corner(browser)))

    windowed, full = os.path.join(work, "windowed.png"), os.path.join(work, "fullscreen.png")
    browser.screenshot(windowed)
    browser.key("F4")
    browser.wait_for("document.fullscreenElement !== null", 5)
    browser.pump(1.0)
    check("F4 gives full screen of the game's box", browser.evaluate(
        "document.fullscreenElement === document.getElementById('game')"))
    check("full screen keeps the pointer held", browser.evaluate(LOCKED))
    browser.screenshot(full)
    # Headless Chromium's full screen keeps the window's size: the same picture.
    check("the level list in full screen is the windowed one, BACK row and all",
          differing_pixels(windowed, full) == 0, "%d pixels differ" % differing_pixels(windowed, full))
    browser.key("F4")
    check("F4 again leaves full screen", browser.wait_for("document.fullscreenElement === null", 5))
    browser.pump(1.0)
    check("and keeps the pointer held", browser.evaluate(LOCKED))

    # BACK, then Exit on the title.
    browser.key("ArrowUp")
    browser.key("Enter")
    browser.key("ArrowDown")
    browser.key("ArrowDown")
    running = browser.evaluate(AUDIO_STATE)
    browser.key("Enter")
    ended = browser.wait_for("brenk.failed", 10)
    browser.pump(0.5)
    check("Exit ends the game with its message", ended and "Brenk has ended" in browser.evaluate(STATUS),
          browser.evaluate(STATUS))
    check("Exit ends the sound", running == "running" and browser.evaluate(AUDIO_STATE) in ("closed", "suspended"),
          "%s, then %s" % (running, browser.evaluate(AUDIO_STATE)))
    check("Exit frees the pointer", not browser.evaluate(LOCKED))
    check("no console error", not errors(browser), errors(browser))

    # Straight from the disk the browser refuses the game's files.
    browser.open("file://" + os.path.join(folder, "index.html"))
    browser.pump(2.0)
    text = browser.evaluate(STATUS) or ""
    check("opened from the disk it says why and what to do", "web server" in text and "http.server" in text, text)
finally:
    browser.close()

# Another site's frame (localhost around 127.0.0.1) with a sandbox, no
# allow-pointer-lock and no allow="fullscreen". The frame runs in the page's
# process, so that its script context and console are the page's session's.
frame_page = os.path.join(work, "frame")
os.makedirs(frame_page)
with open(os.path.join(frame_page, "index.html"), "w") as f:
    f.write('<!doctype html><body style="margin:0"><iframe src="%sindex.html" width="1280" height="720" '
            'style="border:0" sandbox="allow-scripts allow-same-origin"></iframe></body>' % url)
frame_server, frame_url = cdp.serve(frame_page)
browser = cdp.Browser(extra_flags=["--disable-site-isolation-trials",
                                   "--disable-features=IsolateOrigins,site-per-process"])
try:
    browser.open(frame_url.replace("127.0.0.1", "localhost") + "index.html")
    game = url.rstrip("/")
    started = False
    for _ in range(240):
        context = browser.contexts.get(game)
        if context and browser.evaluate("!!(window.brenk && brenk.running)", context):
            started = True
            break
        browser.pump(0.5)
    if check("the page starts in another site's frame", started):
        check("it says the frame allows no full screen", "full screen" in browser.evaluate(NOTES, context),
              browser.evaluate(NOTES, context))
        browser.click()
        browser.pump(1.0)
        check("after the click it says the frame lets it hold no pointer",
              "hold the mouse pointer" in browser.evaluate(NOTES, context), browser.evaluate(NOTES, context))
        presses = browser.evaluate(TAKEN, context)
        browser.click()
        browser.pump(0.5)
        check("without the held pointer a click still reaches the game", browser.evaluate(TAKEN, context) > presses)
        browser.key("F4")
        browser.pump(1.0)
        check("no uncaught error in the frame", not uncaught(browser), uncaught(browser))
finally:
    browser.close()
    frame_server.shutdown()
    server.shutdown()

passed = sum(results)
print("web edges: %d passed, %d failed" % (passed, len(results) - passed))
sys.exit(0 if all(results) else 1)
