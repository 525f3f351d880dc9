; The per-user installer of the Windows launcher (NSIS 3.08 or later), built by make-installer:
;   makensis -DVERSION=1.0.0 -DLAUNCHER_EXE=<exe> -DICON=<ico> -DOUTFILE=<setup.exe>
;            [-DSIGN_COMMAND=<command that signs the file named after it>] installer.nsi
; It installs for the current user only, with no elevation prompt:
;   %LOCALAPPDATA%\Programs\Velquarin\Launcher\VelquarinLauncher.exe (and the uninstaller)
;   %LOCALAPPDATA%\Programs\Velquarin\player\   empty, for a projector
; and registers the velquarin-local scheme and an Apps & features entry under HKCU.

; 32-bit, like the launcher it installs: it runs on every Windows 10 and 11, 32-bit, 64-bit and
; ARM64. What it writes is shared by 32-bit and 64-bit programs: HKCU\Software is not redirected,
; nor is HKCU\Software\Classes but for COM's keys, and %LOCALAPPDATA% is the same folder.
Target x86-unicode
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS Win10
SetCompressor /SOLID lzma

!ifndef VERSION | LAUNCHER_EXE | ICON | OUTFILE
  !error "make-installer gives VERSION, LAUNCHER_EXE, ICON and OUTFILE"
!endif

!define PRODUCT "Velquarin Launcher"
!define PUBLISHER "Sorvanta"
!define EXE "VelquarinLauncher.exe"
!define UNINSTALLER "Desinstalar.exe"
!define SCHEME_KEY "Software\Classes\velquarin-local"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelquarinLauncher"
!define SETTINGS_KEY "Software\Sorvanta\Velquarin Launcher"

; The uninstaller is written while the installer runs, so it is signed as makensis writes it.
!ifdef SIGN_COMMAND
  !uninstfinalize '${SIGN_COMMAND} "%1"' = 0
!endif

!include MUI2.nsh
!include FileFunc.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; Not changeable: the launcher looks for its projector in ..\player beside this folder.
InstallDir "$LOCALAPPDATA\Programs\Velquarin\Launcher"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileDescription" "Instalador do ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "LegalCopyright" "${PUBLISHER}"

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; Over an older version, in place: the same files, keys and entry.
  File "/oname=${EXE}" "${LAUNCHER_EXE}"
  CreateDirectory "$INSTDIR\..\player"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; Windows merges HKCU\Software\Classes into HKEY_CLASSES_ROOT for this user.
  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:Velquarin"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\DefaultIcon" "" '"$INSTDIR\${EXE}",0'
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${EXE}",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  ; Only when empty: a projector the user put there stays, and so does its folder.
  RMDir "$INSTDIR\..\player"
  RMDir "$INSTDIR\.."

  DeleteRegKey HKCU "${SCHEME_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Sorvanta"
SectionEnd
