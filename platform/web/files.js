// files.js: the page's file system (linked with --pre-js). The working
// folder, where the save lives, is kept in the browser's IndexedDB; its
// files are read back before the game starts.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  FS.mkdir("/brenk");
  FS.mount(IDBFS, {}, "/brenk");
  FS.chdir("/brenk");
  addRunDependency("brenk-files");
  FS.syncfs(true, function (err) {
    if (err) console.warn("brenk: no save can be kept in this browser: " + err);
    removeRunDependency("brenk-files");
  });
});
