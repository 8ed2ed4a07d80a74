@echo off
rem Zephyrun settings preview: runs the installed Zephyrun.dll in a stand-in game on a jump course,
rem with your settings and with the defaults, and opens the report in your browser.
rem Put this file and zephyrun-sim.exe into the game folder (where Starfield.exe is) and double-click
rem it, or drop a settings file onto it. A Zephyrun.dll beside the dropped file is the one tried;
rem drop a Zephyrun.dll too (together with the settings file, or alone) to try that one:
rem with Mod Organizer 2 the DLL is in the mod's own folder, not in the game folder, and the
rem settings file the game wrote is in Mod Organizer 2's Overwrite folder, where a DLL dropped
rem alone finds it.
rem From a command prompt: Zephyrun-Preview.bat [SETTINGS.ini] [Zephyrun.dll], in either order.
rem With a settings file it keeps watching it: every save redraws the open report, until Ctrl+C.
setlocal
set "here=%~dp0"
set "sim=%here%zephyrun-sim.exe"
set "plugins=%here%Data\SFSE\Plugins"
set "plugin=%plugins%\Zephyrun.dll"
set "settings=%plugins%\Zephyrun.ini"
set "plugin_named="
set "settings_folder="
:arguments
if "%~1"=="" goto arguments_done
if /i "%~x1"==".dll" (
  set "plugin=%~f1"
  set "plugin_named=1"
) else (
  set "settings=%~f1"
  set "settings_folder=%~dp1"
)
shift
goto arguments
:arguments_done
if not defined plugin_named if defined settings_folder if exist "%settings_folder%Zephyrun.dll" set "plugin=%settings_folder%Zephyrun.dll"
if defined plugin_named if not defined settings_folder call :settings_of_plugin
if not defined ZEPHYRUN_PREVIEW_OUT set "ZEPHYRUN_PREVIEW_OUT=%TEMP%\Zephyrun-Preview"
set "report=%ZEPHYRUN_PREVIEW_OUT%\Zephyrun-Preview.html"

if not exist "%sim%" (
  echo zephyrun-sim.exe is not beside this file. Unpack the whole preview archive into one folder.
  goto end
)
if not exist "%plugin%" (
  echo Zephyrun.dll is not at "%plugin%".
  echo Put Zephyrun-Preview.bat and zephyrun-sim.exe into the game folder, where Starfield.exe is,
  echo with Zephyrun installed in Data\SFSE\Plugins. With Mod Organizer 2, drop the mod's own
  echo Zephyrun.dll onto Zephyrun-Preview.bat: your settings file in Overwrite is found.
  goto end
)
if not exist "%ZEPHYRUN_PREVIEW_OUT%" mkdir "%ZEPHYRUN_PREVIEW_OUT%"
if exist "%settings%" goto watch
echo There is no settings file at "%settings%": the preview shows the defaults.
echo The game writes the default file there at its next start with Zephyrun.
echo Trying "%settings%"
echo with "%plugin%" ...
"%sim%" --ini "%settings%" --plugin "%plugin%" --work "%ZEPHYRUN_PREVIEW_OUT%\runs" --report "%report%" > "%ZEPHYRUN_PREVIEW_OUT%\preview.txt" 2>&1
if errorlevel 1 (
  echo The preview did not finish. What it wrote:
  type "%ZEPHYRUN_PREVIEW_OUT%\preview.txt"
  if not exist "%report%" goto end
)
echo The report is "%report%".
echo To remove what the preview keeps, delete the folder "%ZEPHYRUN_PREVIEW_OUT%".
if not defined ZEPHYRUN_PREVIEW_QUIET start "" "%report%"

goto end

:watch
echo Trying "%plugin%" at every save of the settings file: edit it, save, and the open report
echo redraws itself. To stop, press Ctrl+C, or close this window.
set "open=--open"
if defined ZEPHYRUN_PREVIEW_QUIET set "open="
"%sim%" --ini "%settings%" --plugin "%plugin%" --work "%ZEPHYRUN_PREVIEW_OUT%\runs" --report "%report%" --watch %open%
echo To remove what the preview keeps, delete the folder "%ZEPHYRUN_PREVIEW_OUT%".

:end
if not defined ZEPHYRUN_PREVIEW_QUIET pause
endlocal
exit /b

rem The settings file of a DLL named alone: the one beside it, else, when the DLL lies in a Mod
rem Organizer 2 mod (INSTANCE\mods\MOD\SFSE\Plugins), the one in the instance's Overwrite folder,
rem where Mod Organizer 2 keeps the files the game writes.
:settings_of_plugin
for %%p in ("%plugin%") do set "plugin_folder=%%~dpp"
set "settings=%plugin_folder%Zephyrun.ini"
if exist "%settings%" goto :eof
for %%o in ("%plugin_folder%..\..\..\..\overwrite") do set "overwrite=%%~fo"
if exist "%overwrite%\" set "settings=%overwrite%\SFSE\Plugins\Zephyrun.ini"
goto :eof
