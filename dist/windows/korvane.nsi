; The per-user installer: no administrator rights, the program in
; %LOCALAPPDATA%\Programs\Korvane, a Start-menu entry, an entry in the user's
; list of installed programs and Korvane in "Open with" for .hst and .fxt.
; scripts/windows-package.sh defines VERSION, OUTFILE and FILES (the folder
; with install.nsh and uninstall.nsh, which list the deployed files).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvane"
!define APP_KEY "Software\Classes\Applications\korvane.exe"
!define PROGID "Korvane.HistoryFile"
!define PUBLISHER "Korvane developers"

Name "Korvane"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Korvane"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Korvane ${VERSION}"

!define MUI_ICON korvane.ico
!define MUI_UNICON korvane.ico
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvane.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "Korvane"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка Korvane"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "© ${PUBLISHER}"

; Korvane among the programs offered for the extension; the extension's
; default program, if the user has one, stays as it is.
!macro OfferFor ext
    WriteRegStr HKCU "Software\Classes\${ext}\OpenWithProgids" "${PROGID}" ""
    WriteRegStr HKCU "Software\Classes\${ext}\OpenWithList\korvane.exe" "" ""
!macroend

; Takes back only our entries; keys left empty by that go too.
!macro WithdrawFrom ext
    DeleteRegValue HKCU "Software\Classes\${ext}\OpenWithProgids" "${PROGID}"
    DeleteRegKey HKCU "Software\Classes\${ext}\OpenWithList\korvane.exe"
    DeleteRegKey /ifempty HKCU "Software\Classes\${ext}\OpenWithProgids"
    DeleteRegKey /ifempty HKCU "Software\Classes\${ext}\OpenWithList"
    DeleteRegKey /ifempty HKCU "Software\Classes\${ext}"
!macroend

!define SHCNE_ASSOCCHANGED 0x08000000

Section
    !include "${FILES}\install.nsh"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Korvane.lnk" "$INSTDIR\korvane.exe" "" "$INSTDIR\korvane.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Korvane"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvane.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

    WriteRegStr HKCU "${APP_KEY}" "FriendlyAppName" "Korvane"
    WriteRegStr HKCU "${APP_KEY}\DefaultIcon" "" "$INSTDIR\korvane.exe,0"
    WriteRegStr HKCU "${APP_KEY}\shell\open\command" "" '"$INSTDIR\korvane.exe" "%1"'
    WriteRegStr HKCU "${APP_KEY}\SupportedTypes" ".hst" ""
    WriteRegStr HKCU "${APP_KEY}\SupportedTypes" ".fxt" ""
    WriteRegStr HKCU "Software\Classes\${PROGID}" "" "Файл истории MetaTrader"
    WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\korvane.exe,0"
    WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\korvane.exe" "%1"'
    !insertmacro OfferFor ".hst"
    !insertmacro OfferFor ".fxt"
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    !include "${FILES}\uninstall.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Korvane.lnk"
    ; The journal of writes: without the program nothing can take them back.
    RMDir /r "$LOCALAPPDATA\Korvane"

    !insertmacro WithdrawFrom ".hst"
    !insertmacro WithdrawFrom ".fxt"
    DeleteRegKey HKCU "Software\Classes\${PROGID}"
    DeleteRegKey HKCU "${APP_KEY}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; Parents that a fresh system may lack; they go only when nothing else
    ; is in them.
    DeleteRegKey /ifempty HKCU "Software\Classes\Applications"
    DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
SectionEnd
