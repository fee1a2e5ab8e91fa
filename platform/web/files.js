// files.js: the page's file system (linked with --pre-js). The working
// folder, where the save lives, is kept in the browser's IndexedDB; its
// files are read back before the game starts. A browser without IndexedDB
// keeps the folder in memory: the game plays, and its save lasts until the
// page is closed.
//
// Each save is followed by a store (web::persist_files), one at a time; a
// save during one asks for another once it is done. Lines printed meanwhile
// are held and printed when the store ends, so "saved game :sunglasses:"
// follows the stored save. A store that fails (the browser ends its
// transaction, as when the storage is full, and Emscripten's IDBFS would
// wait for ever) or is not done within STORE_TIMEOUT_MS is ended: the
// console says so, the held lines are printed, and the next save tries again
// (IDBFS stores every file changed since the files were last stored).
Module["brenkFiles"] = (function () {
  const FOLDER = "/brenk";
  const STORE_TIMEOUT_MS = 5000;
  const files = {
    inMemory: false,
    busy: false,   // a store is under way
    again: false,  // a save came during it
    held: [],      // lines printed during it: {text, error}
    store: 0,      // the number of the store under way (or the last one)
    timer: 0,
    database: null // the connection watched during the store
  };

  function printLine(line) {
    (line.error ? console.error : console.log)(line.text);
  }

  function printHeld() {
    while (files.held.length > 0) printLine(files.held.shift());
  }

  function describe(error) {
    if (error && error.name === "QuotaExceededError")
      return "the browser's storage for the page is full (" + error.name + ")";
    if (error && error.name) return error.name + (error.message ? ": " + error.message : "");
    return String(error || "the browser gave no reason");
  }

  // An ended transaction, or a failed request, of the store's connection:
  // IDBFS hears neither (its handlers read an error that is never there).
  function watch(event) {
    const error = (event.target && event.target.error) || event.type;
    finish(files.store, error, false);
  }

  // The store's end; `answered` when IDBFS called back. Ended without its
  // answer, it never counts down Emscripten's count of stores under way,
  // which would then warn at every store that two are.
  function finish(store, error, answered) {
    if (store !== files.store || !files.busy) return; // this store was ended already
    clearTimeout(files.timer);
    if (!answered) FS.syncFSRequests = Math.max(0, FS.syncFSRequests - 1);
    if (files.database) {
      files.database.removeEventListener("abort", watch);
      files.database.removeEventListener("error", watch);
      files.database = null;
    }
    files.busy = false;
    if (error) {
      console.error("brenk: the save could not be stored: " + describe(error));
      files.again = false;
    } else if (files.again) {
      files.again = false;
      run();
      return;
    }
    printHeld();
  }

  function timedOut(store) {
    if (store !== files.store || !files.busy) return;
    // The connection may be stuck: the next store opens another.
    const database = IDBFS.dbs[FOLDER];
    delete IDBFS.dbs[FOLDER];
    if (database) database.close();
    finish(store, "it was not done within " + STORE_TIMEOUT_MS / 1000 + " s", false);
  }

  function run() {
    const store = ++files.store;
    files.busy = true;
    // The connection the files were read back with; a store that must open
    // one itself (after a timeout closed it) has only the clock to end it.
    files.database = IDBFS.dbs[FOLDER] || null;
    if (files.database) {
      files.database.addEventListener("abort", watch);
      files.database.addEventListener("error", watch);
    }
    files.timer = setTimeout(function () { timedOut(store); }, STORE_TIMEOUT_MS);
    try {
      FS.syncfs(false, function (error) { finish(store, error, true); });
    } catch (error) {
      finish(store, error, false);
    }
  }

  return {
    // The files written so far, to the browser's storage.
    store: function () {
      if (files.inMemory) return;
      if (files.busy) files.again = true;
      else run();
    },
    // A line of the game's, in order with the held ones.
    print: function (text, error) {
      const line = {text: text, error: error};
      if (files.busy) files.held.push(line);
      else printLine(line);
    },
    keepInMemory: function () { files.inMemory = true; }
  };
})();

Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  FS.mkdir("/brenk");
  let storage = null;
  try {
    storage = typeof indexedDB !== "undefined" ? indexedDB : null;
  } catch (e) { // a page the browser keeps from its storage
    storage = null;
  }
  if (!storage) {
    Module["brenkFiles"].keepInMemory();
    console.warn("brenk: this browser gives the page no storage (IndexedDB): the save is kept in memory, " +
                 "until the page is closed");
    FS.chdir("/brenk");
    return;
  }
  FS.mount(IDBFS, {}, "/brenk");
  FS.chdir("/brenk");
  addRunDependency("brenk-files");
  FS.syncfs(true, function (err) {
    if (err) console.warn("brenk: no save can be read in this browser: " + err);
    removeRunDependency("brenk-files");
  });
});
