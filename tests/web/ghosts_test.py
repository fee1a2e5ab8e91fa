"""ghosts_test.py BUILD_WEB_DIR REPLAYS_DIR: the page's ghosts in headless Chromium.

"race my best runs" is off at first and the page starts without ghosts; on,
the page starts again with --ghosts, and stays so after a reload. A kept best
in the page's folder (brenk_ghosts/level_0.replay, stored in IndexedDB)
survives a reload and races LEVEL 0: the ghost's pixels show. With the box
off, "race a run" with a proof races it. Prints PASS or FAIL for each check
and ends with a count."""
import os
import subprocess
import sys
import tempfile
import time

import cdp

folder, replays = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="brenk-ghosts-")
results = []
LEVEL_RED = (255, 24, 31)
# The ghost (255, 255, 255, 200) over the level's red, through the lens and the composition.
GHOST_OVER_RED = "rgb(205,61,65)"
KEPT = "/brenk/brenk_ghosts/level_0.replay"
KEPT_TEXT = "(() => { try { return Module.FS.readFile('%s', {encoding: 'utf8'}); } catch (e) { return null; } })()" % KEPT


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


def pixels_like(png, colour):
    # Above the page's own controls, whose grey text over the red blends into every shade.
    text = subprocess.run(["convert", png, "-crop", "1280x680+0+0", "-fuzz", "4%", "-fill", "white", "-opaque", colour, "-fill", "black",
                           "+opaque", "white", "-format", "%[fx:int(mean*w*h+0.5)]", "info:"],
                          capture_output=True, text=True, check=True).stdout
    return int(text)


def start(browser, page):
    browser.open(page)
    return browser.wait_for("window.brenk && (brenk.running || brenk.failed)", 240) and browser.evaluate(
        "brenk.running")


def ghost_pixels_in_level_0(browser, name):
    """Click to play, LEVEL 0 from the list; the most ghost-coloured pixels in
    the pictures of the run's first seconds (the proof's run climbs out of
    view soon)."""
    browser.click()
    browser.pump(0.5)
    browser.key("Enter")
    browser.pump(0.5)
    browser.key("ArrowDown")
    browser.key("Enter")
    shot = os.path.join(work, name + ".png")
    most = 0
    for _ in range(12):
        browser.screenshot(shot)
        if pixel(shot, 5, 5) == LEVEL_RED:
            count = pixels_like(shot, GHOST_OVER_RED)
            if count > most:
                most = count
                os.replace(shot, os.path.join(work, name + "_most.png"))
    return most


proof = open(os.path.join(replays, "level_0.replay")).read()
server, url = cdp.serve(folder)
browser = cdp.Browser()
try:
    page = url + "index.html"
    if not check("page starts", start(browser, page)):
        raise SystemExit(1)
    check("\"race my best runs\" is off at first", browser.evaluate("document.getElementById('race-best').checked")
          is False)
    check("the game starts without --ghosts", browser.evaluate("Module.arguments.length") == 0)
    plain = ghost_pixels_in_level_0(browser, "plain")
    check("no ghost without one", plain < 30, "%d ghost-coloured pixels" % plain)

    # On: the page starts again with --ghosts.
    browser.evaluate("setTimeout(() => document.getElementById('race-best').click(), 0)")
    time.sleep(2)
    check("on, the page starts again", start(browser, page))
    check("on, the game starts with --ghosts", browser.evaluate("Module.arguments.join(' ')") == "--ghosts")

    # A kept best in the page's folder, stored as a kept best is, survives a reload and is raced.
    browser.evaluate("Module.FS.mkdir('/brenk/brenk_ghosts'); Module.FS.writeFile('%s', %r); "
                     "Module.brenkFiles.store()" % (KEPT, proof))
    browser.pump(1.5)
    check("after a reload", start(browser, page))
    check("the box stays on", browser.evaluate("document.getElementById('race-best').checked") is True)
    check("the kept best survives the reload", browser.evaluate(KEPT_TEXT) == proof)
    raced = ghost_pixels_in_level_0(browser, "raced")
    check("the kept best races as a ghost", raced >= 300, "%d ghost-coloured pixels" % raced)

    # Off again; "race a run" with the proof.
    browser.evaluate("setTimeout(() => document.getElementById('race-best').click(), 0)")
    time.sleep(2)
    check("off, the page starts again", start(browser, page))
    check("off, the game starts without --ghosts", browser.evaluate("Module.arguments.length") == 0)
    proof_file = os.path.join(work, "level_0.replay")
    with open(proof_file, "w") as f:
        f.write(proof)
    document = browser.call("DOM.getDocument")["root"]["nodeId"]
    picker = browser.call("DOM.querySelector", nodeId=document, selector="#race-run")["nodeId"]
    browser.call("DOM.setFileInputFiles", files=[proof_file], nodeId=picker)
    browser.pump(1.0)
    picked = ghost_pixels_in_level_0(browser, "picked")
    check("\"race a run\" races the picked replay", picked >= 300, "%d ghost-coloured pixels" % picked)
    errors = [text for level, text in browser.console if level in ("error", "exception", "assert")]
    check("no console error", not errors, errors)
finally:
    browser.close()
    server.shutdown()

print("%d of %d web ghost checks passed" % (sum(results), len(results)))
sys.exit(0 if all(results) else 1)
