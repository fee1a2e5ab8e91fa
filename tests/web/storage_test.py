"""storage_test.py BUILD_WEB_DIR: the page's save where the browser's storage
fails, in headless Chromium.

With the storage quota forced to 1 and to 50 bytes, and with a store that
never finishes: each save's store ends, the console says "the save could not
be stored: ...", the held "saved game :sunglasses:" comes out, and the next
save tries again; once space returns a save is stored and read back after a
reload. With no indexedDB object at all the game plays with its save in
memory. Prints PASS or FAIL for each check and ends with a count."""
import sys

import cdp

NOT_STORED = "the save could not be stored: "
SAVED = "saved game :sunglasses:"
SAVE_TEXT = "(() => { try { return Module.FS.readFile('/brenk/brenk_save', {encoding: 'utf8'}); } " \
            "catch (e) { return null; } })()"
# A store that never finishes: every transaction asked for from now on is
# one whose requests never answer.
HANG_STORES = """(() => {
  window.testTransaction = IDBDatabase.prototype.transaction;
  const silent = () => ({});
  IDBDatabase.prototype.transaction = function () {
    return {objectStore: () => ({index: () => ({openKeyCursor: silent}), put: silent, get: silent, delete: silent})};
  };
})()"""
ANSWER_STORES = "IDBDatabase.prototype.transaction = window.testTransaction"
NO_INDEXEDDB = "delete window.indexedDB;"

folder = sys.argv[1]
results = []


def check(name, ok, detail=""):
    results.append(ok)
    print("%s: web %s%s" % ("PASS" if ok else "FAIL", name, "" if ok or not detail else " (%s)" % detail),
          flush=True)
    return ok


def texts(browser):
    return [text for _, text in browser.console]


def start(browser, url):
    browser.open(url + "index.html")
    return browser.wait_for("window.brenk && (brenk.running || brenk.failed)", 240) and browser.evaluate(
        "brenk.running")


def to_volume(browser):
    """From the title to Settings' Volume row: each Enter there is a step, and a save."""
    browser.click()
    browser.pump(0.5)
    browser.key("ArrowDown")
    browser.key("Enter")
    for _ in range(3):
        browser.key("ArrowDown")


def save(browser, seconds):
    """One Volume step; the console's lines from it until they show how the
    store went (or `seconds` pass)."""
    browser.console.clear()
    browser.key("Enter")
    for _ in range(int(seconds * 10)):
        if SAVED in texts(browser):
            break
        browser.pump(0.1)
    browser.pump(0.3)
    return texts(browser)


def not_stored(lines):
    return [line for line in lines if NOT_STORED in line]


def stored_and_read_back(browser, url, name):
    """A save is stored once stores succeed again, and read back after a reload."""
    lines = save(browser, 10)
    check(name + ": then the next save is stored", SAVED in lines and not not_stored(lines), lines)
    last = browser.evaluate(SAVE_TEXT)
    browser.console.clear()
    start(browser, url)
    browser.pump(1.0)
    check(name + ": after a reload the last save is read back", "Save found" in texts(browser)
          and browser.evaluate(SAVE_TEXT) == last, "%r, %r" % (texts(browser), browser.evaluate(SAVE_TEXT)))


def failing_saves(browser, name, seconds):
    for attempt in ("a save", "the next save"):
        lines = save(browser, seconds)
        # Once, and without Emscripten's warning of stores left under way.
        check("%s: %s says it could not be stored" % (name, attempt),
              len(not_stored(lines)) == 1 and not [line for line in lines if "FS.syncfs" in line], lines)
        check("%s: %s still reports %r" % (name, attempt, SAVED), SAVED in lines, lines)


server, url = cdp.serve(folder)
origin = url.rstrip("/")

# The quota forced small from the start (the browser measures it as the
# page's storage opens), then back to the browser's own.
for quota in (1, 50):
    browser = cdp.Browser()
    try:
        name = "quota of %d bytes" % quota
        browser.call("Storage.overrideQuotaForOrigin", origin=origin, quotaSize=quota)
        if check(name + ": the page starts", start(browser, url)):
            to_volume(browser)
            failing_saves(browser, name, 15)
            browser.call("Storage.overrideQuotaForOrigin", origin=origin)
            stored_and_read_back(browser, url, name + " and space again")
    finally:
        browser.close()

browser = cdp.Browser()
try:
    name = "a store that never finishes"
    if check(name + ": the page starts", start(browser, url)):
        to_volume(browser)
        browser.evaluate(HANG_STORES)
        failing_saves(browser, name, 20)
        browser.evaluate(ANSWER_STORES)
        stored_and_read_back(browser, url, name + " and stores answering again")
finally:
    browser.close()

# No indexedDB object at all: a page of its own, whose save lives in memory.
browser = cdp.Browser()
try:
    browser.call("Page.addScriptToEvaluateOnNewDocument", source=NO_INDEXEDDB)
    started = start(browser, url)
    check("without indexedDB the page starts", started and browser.evaluate("typeof indexedDB") == "undefined",
          browser.evaluate("document.getElementById('status').textContent"))
    if started:
        check("without indexedDB the console says the save is kept in memory",
              any("in memory" in line for line in texts(browser)), texts(browser))
        errors = [text for level, text in browser.console if level in ("error", "exception", "assert")]
        to_volume(browser)
        lines = save(browser, 10)
        check("without indexedDB a save is made, in memory", SAVED in lines and not not_stored(lines)
              and browser.evaluate(SAVE_TEXT) is not None, lines)
        browser.key("Enter")
        check("without indexedDB the game plays on", browser.evaluate("brenk.running && !brenk.failed"))
        errors += [text for level, text in browser.console if level in ("error", "exception", "assert")]
        check("without indexedDB no console error", not errors, errors)
finally:
    browser.close()
    server.shutdown()

passed = sum(results)
print("web storage: %d passed, %d failed" % (passed, len(results) - passed))
sys.exit(0 if all(results) else 1)
