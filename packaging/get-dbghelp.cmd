@echo off
rem Copies Windows' own 32-bit dbghelp.dll into this folder (AppDLLs), where
rem Quillor.exe loads it from. Run it once after unpacking Quillor; "/q" leaves
rem out the closing pause.
setlocal
rem 64-bit Windows keeps its 32-bit libraries in SysWOW64, 32-bit Windows in System32.
set "source=%SystemRoot%\SysWOW64\dbghelp.dll"
if not exist "%source%" set "source=%SystemRoot%\System32\dbghelp.dll"
if not exist "%source%" goto missing
copy /y "%source%" "%~dp0dbghelp.dll" >nul
if errorlevel 1 goto failed
echo Copied %source% into %~dp0
set status=0
goto end
:missing
echo Found no dbghelp.dll in %SystemRoot%\SysWOW64 or %SystemRoot%\System32.
echo Put a 32-bit dbghelp.dll (from Microsoft's Debugging Tools for Windows, x86) into %~dp0
set status=1
goto end
:failed
echo Could not copy %source% into %~dp0
set status=1
:end
if /i not "%~1"=="/q" pause
exit /b %status%
