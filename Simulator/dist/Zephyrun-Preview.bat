@echo off
rem Zephyrun settings preview: runs the installed Zephyrun.dll in a stand-in game on a jump course,
rem with your settings and with the defaults, and opens the report in your browser.
rem Put this file and zephyrun-sim.exe into the game folder (where Starfield.exe is) and double-click
rem it, or drop a settings file onto it.
setlocal
set "here=%~dp0"
set "sim=%here%zephyrun-sim.exe"
set "plugins=%here%Data\SFSE\Plugins"
set "plugin=%plugins%\Zephyrun.dll"
set "settings=%plugins%\Zephyrun.ini"
if not "%~1"=="" set "settings=%~f1"
if not "%~1"=="" if exist "%~dp1Zephyrun.dll" set "plugin=%~dp1Zephyrun.dll"
if not defined ZEPHYRUN_PREVIEW_OUT set "ZEPHYRUN_PREVIEW_OUT=%TEMP%\Zephyrun-Preview"
set "report=%ZEPHYRUN_PREVIEW_OUT%\Zephyrun-Preview.html"

if not exist "%sim%" (
  echo zephyrun-sim.exe is not beside this file. Unpack the whole preview archive into one folder.
  goto end
)
if not exist "%plugin%" (
  echo Zephyrun.dll is not in "%plugins%".
  echo Put Zephyrun-Preview.bat and zephyrun-sim.exe into the game folder, where Starfield.exe is,
  echo with Zephyrun installed in Data\SFSE\Plugins.
  goto end
)
if not exist "%settings%" echo There is no settings file at "%settings%": the preview shows the defaults.
if not exist "%ZEPHYRUN_PREVIEW_OUT%" mkdir "%ZEPHYRUN_PREVIEW_OUT%"
echo Trying "%settings%"
echo with "%plugin%" ...
"%sim%" --ini "%settings%" --plugin "%plugin%" --work "%ZEPHYRUN_PREVIEW_OUT%\runs" --report "%report%" > "%ZEPHYRUN_PREVIEW_OUT%\preview.txt" 2>&1
if errorlevel 1 (
  echo The preview did not finish. What it wrote:
  type "%ZEPHYRUN_PREVIEW_OUT%\preview.txt"
  if not exist "%report%" goto end
)
echo The report is "%report%".
if not defined ZEPHYRUN_PREVIEW_QUIET start "" "%report%"

:end
if not defined ZEPHYRUN_PREVIEW_QUIET pause
endlocal
