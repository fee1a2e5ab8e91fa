"""page_fps.py BUILD_WEB_DIR [SECONDS]: the page in headless Chromium (software
WebGL): the time to its first frame, then frames per second on the title and
in LEVEL 0. The browser drives the frames, one per animation frame (at most
the display's rate, 60 here), so frames are counted as animation frames."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import cdp  # noqa: E402

folder = sys.argv[1]
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
COUNT = ("new Promise(r => { let n = 0; const t0 = performance.now(); const f = () => { n++; "
         "const t = performance.now() - t0; if (t < %d) requestAnimationFrame(f); else r(n * 1000 / t); }; "
         "requestAnimationFrame(f); })" % int(seconds * 1000))

server, url = cdp.serve(folder)
browser = cdp.Browser()
try:
    browser.open(url + "index.html")
    browser.wait_for("window.brenk && (brenk.running || brenk.failed) && brenk.firstFrameMs >= 0", 300)
    first_frame = browser.evaluate("brenk.firstFrameMs")
    browser.click()
    browser.frames(5)
    title = browser.evaluate(COUNT)
    browser.key("Enter")
    browser.key("ArrowDown")
    browser.key("Enter")
    browser.frames(5)
    level = browser.evaluate(COUNT)
    shot = os.path.join(tempfile.mkdtemp(prefix="brenk-bench-"), "level.png")
    browser.screenshot(shot)
    corner = subprocess.run(["convert", shot, "-format", "%[fx:int(255*p{5,5}.r)],%[fx:int(255*p{5,5}.g)],"
                             "%[fx:int(255*p{5,5}.b)]", "info:"], capture_output=True, text=True).stdout
    if corner != "255,24,31":
        print("page: LEVEL 0 was not showing (%s at 5,5): its figure is not the level's" % corner)
    print("page: first frame %.1f s after the page was asked for" % (first_frame / 1000))
    print("page: title %.1f fps, LEVEL 0 %.1f fps" % (title, level))
finally:
    browser.close()
    server.shutdown()
