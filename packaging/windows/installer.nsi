; The per-user installer of the Windows launcher (NSIS 3.08 or later), built by make-installer:
;   makensis -DVERSION=1.0.0 -DLAUNCHER_EXE=<exe> -DICON=<ico> -DART=<folder of the pictures>
;            -DOUTFILE=<setup.exe> -DSETTINGS=<installer-settings.nsh, which CMake writes>
;            [-DSIGN_COMMAND=<command that signs the file named after it>] installer.nsi
; It installs for the current user only, with no elevation prompt:
;   %LOCALAPPDATA%\Programs\Velquarin\Launcher\VelquarinLauncher.exe (and the uninstaller)
;   %LOCALAPPDATA%\Programs\Velquarin\player\   empty, for a projector
;   the Start menu folder Velquarin, with "Escolher o Flash Player" and "Abrir a pasta do Flash
;   Player"
; and registers the velquarin-local scheme and an Apps & features entry under HKCU. The uninstaller
; also removes the launcher's log (%LOCALAPPDATA%\Velquarin\launcher.log) and its settings key.

; 32-bit, like the launcher it installs: it runs on every Windows 10 and 11, 32-bit, 64-bit and
; ARM64. What it writes is shared by 32-bit and 64-bit programs: HKCU\Software is not redirected,
; nor is HKCU\Software\Classes but for COM's keys, and %LOCALAPPDATA% is the same folder.
Target x86-unicode
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS Win10
SetCompressor /SOLID lzma
; No file times packed with the files (the launcher, the pictures): two builds of one commit are
; then the same bytes, wherever and whenever they were checked out. What it installs gets the
; time of the install.
SetDateSave off

!ifndef VERSION | LAUNCHER_EXE | ICON | ART | OUTFILE | SETTINGS
  !error "make-installer gives VERSION, LAUNCHER_EXE, ICON, ART, OUTFILE and SETTINGS"
!endif
!include "${SETTINGS}"
!ifndef ABOUT_URL | HELP_URL
  !error "${SETTINGS} defines no ABOUT_URL or HELP_URL"
!endif

; The one name a Windows user sees: here, in Apps & features, and as the launcher's
; FileDescription, which browsers show when they ask whether to open the link.
!define PRODUCT "Inicializador Velquarin"
!define PUBLISHER "Sorvanta"
!define EXE "VelquarinLauncher.exe"
!define UNINSTALLER "Desinstalar.exe"
!define SCHEME_KEY "Software\Classes\velquarin-local"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelquarinLauncher"
!define SETTINGS_KEY "Software\Sorvanta\Velquarin Launcher"
!define MENU_FOLDER "$SMPROGRAMS\Velquarin"
!define CHOOSE_LINK "${MENU_FOLDER}\Escolher o Flash Player.lnk"
!define FOLDER_LINK "${MENU_FOLDER}\Abrir a pasta do Flash Player.lnk"
; The launcher's own log of refused links, in the user's local application data.
!define LOG_FOLDER "$LOCALAPPDATA\Velquarin"
; A launcher holds this mutex while it shows a box or its picker, until it ends.
!define INTERACTION_MUTEX "Local\Velquarin.Launcher.Interaction"
!define SYNCHRONIZE 0x00100000
; How long a silent install or uninstall waits for that box to be closed: 240 looks, 2 minutes.
!define SILENT_WAIT_LOOKS 240
; What SHChangeNotify is told: file associations changed, no item named.
!define SHCNE_ASSOCCHANGED 0x08000000
!define SHCNF_IDLIST 0

; The uninstaller is written while the installer runs, so it is signed as makensis writes it.
!ifdef SIGN_COMMAND
  !uninstfinalize '${SIGN_COMMAND} "%1"' = 0
!endif

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; Not changeable: the launcher looks for its projector in ..\player beside this folder.
InstallDir "$LOCALAPPDATA\Programs\Velquarin\Launcher"
BrandingText "${PRODUCT} ${VERSION}"

; The player folder beside the install folder, written out in full.
Var PlayerFolder
Function FindPlayerFolder
  GetFullPathName $PlayerFolder "$INSTDIR\.."
  StrCpy $PlayerFolder "$PlayerFolder\player"
FunctionEnd

Function OpenPlayerFolder
  ; Explorer starts in the installer's working folder and keeps it: out of the install folder,
  ; or that window would keep the uninstaller from removing Launcher\ and the folder above it.
  SetOutPath "$TEMP"
  ExecShell "open" "$PlayerFolder"
FunctionEnd

; Installing over or removing a launcher that shows a box or the picker would replace or delete a
; running program: say so and wait for it to be closed, or, when silent, wait for it a while.
!macro DEFINE_WAIT_FOR_LAUNCHERS PREFIX MESSAGE
  Function ${PREFIX}WaitForLaunchers
    StrCpy $1 0
    ${Do}
      System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${INTERACTION_MUTEX}") p .r0'
      ${If} $0 = 0
        Return
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r0)'
      ${If} ${Silent}
        ${If} $1 >= ${SILENT_WAIT_LOOKS}
          SetErrorLevel 2
          Quit
        ${EndIf}
        IntOp $1 $1 + 1
        Sleep 500
      ${Else}
        MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "${MESSAGE}" IDOK again
        SetErrorLevel 1
        Quit
        again:
      ${EndIf}
    ${Loop}
  FunctionEnd
!macroend
!insertmacro DEFINE_WAIT_FOR_LAUNCHERS "" "O $(^NameDA) está aberto: uma janela dele, como a \
  escolha do Flash Player ou um aviso, espera por você.$\r$\n$\r$\nFeche essa janela e clique em \
  OK para continuar a instalação, ou em Cancelar para sair."
!insertmacro DEFINE_WAIT_FOR_LAUNCHERS "un." "O $(^NameDA) está aberto: uma janela dele, como a \
  escolha do Flash Player ou um aviso, espera por você.$\r$\n$\r$\nFeche essa janela e clique em \
  OK para continuar a desinstalação, ou em Cancelar para sair."

Function .onInit
  Call WaitForLaunchers
FunctionEnd

Function un.onInit
  Call un.WaitForLaunchers
FunctionEnd

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The project's own pictures (scripts/render-icons), not NSIS's.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ART}\installer-welcome.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${ART}\installer-header.bmp"
!define MUI_FINISHPAGE_NOAUTOCLOSE

!define MUI_WELCOMEPAGE_TEXT "O $(^NameDA) abre o jogo Sorvanta quando você o inicia pelo site, \
  no Flash Player Projector que você já tem.$\r$\n$\r$\nEle é instalado só para você, sem pedir \
  permissão de administrador.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE FindPlayerFolder
!define MUI_FINISHPAGE_TEXT "Para jogar, coloque o Flash Player Projector (flashplayer.exe ou \
  flashplayer_32_sa.exe) nesta pasta:$\r$\n$\r$\n$PlayerFolder$\r$\n$\r$\nSe ele estiver em outro \
  lugar, o $(^NameDA) pergunta onde na primeira vez que você abrir o jogo."
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Abrir a pasta do Flash Player"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenPlayerFolder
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
VIAddVersionKey /LANG=${LANG_PORTUGUESEBR} "LegalCopyright" "© ${PUBLISHER}"

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; Once the folder above it exists: GetFullPathName gives nothing for a path that does not.
  Call FindPlayerFolder
  ; Over an older version, in place: the same files, keys, entry and shortcuts.
  File "/oname=${EXE}" "${LAUNCHER_EXE}"
  CreateDirectory "$PlayerFolder"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; Windows merges HKCU\Software\Classes into HKEY_CLASSES_ROOT for this user.
  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:Velquarin"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\DefaultIcon" "" '"$INSTDIR\${EXE}",0'
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  ; So that Explorer and the browsers read the new handler and its icon now, not after a restart.
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i ${SHCNF_IDLIST}, p 0, p 0)'

  CreateDirectory "${MENU_FOLDER}"
  CreateShortCut "${CHOOSE_LINK}" "$INSTDIR\${EXE}" "--choose-projector" "$INSTDIR\${EXE}" 0 \
    SW_SHOWNORMAL "" "Escolher o Flash Player Projector que abre o jogo"
  CreateShortCut "${FOLDER_LINK}" "$PlayerFolder" "" "" 0 SW_SHOWNORMAL "" \
    "A pasta onde fica o Flash Player Projector"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${ABOUT_URL}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${HELP_URL}"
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
  Delete "${CHOOSE_LINK}"
  Delete "${FOLDER_LINK}"
  RMDir "${MENU_FOLDER}"
  Delete "${LOG_FOLDER}\launcher.log"
  RMDir "${LOG_FOLDER}"

  ; The scheme only while it still opens this launcher: a program registered since keeps it.
  ReadRegStr $0 HKCU "${SCHEME_KEY}\shell\open\command" ""
  ${If} $0 == '"$INSTDIR\${EXE}" "%1"'
    DeleteRegKey HKCU "${SCHEME_KEY}"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Sorvanta"
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i ${SHCNF_IDLIST}, p 0, p 0)'
SectionEnd
