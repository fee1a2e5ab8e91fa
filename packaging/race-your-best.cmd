@echo off
rem Race your best: plays Brenk with ghosts. The best passed run of each timed
rem level is kept in the folder brenk_ghosts beside brenk.exe and raced as a
rem translucent ghost whenever you play that level again.
cd /d "%~dp0"
start "" brenk.exe --ghosts
