; The Windows setup program and its uninstaller, for all users of a 64-bit
; Windows. Built by the target plomir_windows_setup (cmake/package.cmake), which
; passes the version, the names and the file lists written from the staged
; installation (cmake/windows-setup-files.cmake):
;
;   makensis -DVERSION=.. -DVENDOR=.. -DPLUGIN=.. -DBUNDLE=.. -DPRESET_ROOT=..
;            -DFILES=files.nsh -DOUTFILE=setup.exe windows-setup.nsi
;
; Where things go (fixed, as hosts expect them, except the documentation):
;   $COMMONFILES64\VST3\<BUNDLE>\       the bundle
;   $COMMONFILES64\CLAP\                 the CLAP module
;   $APPDATA\<PRESET_ROOT>\<VENDOR>\<PLUGIN>\   the presets ($APPDATA: ProgramData)
;   $INSTDIR (default $PROGRAMFILES64\<PLUGIN>\)   README, guide, uninstaller
;
; Installing again, of the same or a newer version, writes the same files and
; the same uninstall key. The uninstaller deletes exactly the listed files and
; removes a folder only when it is empty afterwards, so presets a user saved
; beside ours, and other plug-ins in the shared folders, stay.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!macro PLOMIR_REQUIRE NAME
  !ifndef ${NAME}
    !error "windows-setup.nsi needs -D${NAME}=..."
  !endif
!macroend
!insertmacro PLOMIR_REQUIRE VERSION
!insertmacro PLOMIR_REQUIRE VENDOR
!insertmacro PLOMIR_REQUIRE PLUGIN
!insertmacro PLOMIR_REQUIRE BUNDLE
!insertmacro PLOMIR_REQUIRE PRESET_ROOT
!insertmacro PLOMIR_REQUIRE FILES
!insertmacro PLOMIR_REQUIRE OUTFILE

!include MUI2.nsh
!include LogicLib.nsh
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PLUGIN}"
!define UNINSTALLER "uninstall.exe"
!define VST3_DIR "$COMMONFILES64\VST3"
!define CLAP_DIR "$COMMONFILES64\CLAP"
!define PRESET_ROOT_DIR "$APPDATA\${PRESET_ROOT}"

Name "${PLUGIN} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES64\${PLUGIN}"
; An update keeps the documentation folder chosen before (/D= still wins).
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PLUGIN} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "${PLUGIN}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey CompanyName "${VENDOR}"
VIAddVersionKey FileDescription "${PLUGIN} ${VERSION} setup"
VIAddVersionKey LegalCopyright "Copyright (C) 2026 ${VENDOR}. No licence is granted yet."

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "${PLUGIN} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This installs ${PLUGIN} ${VERSION}, a VST 3 audio effect, for every user of this computer, with its eight factory presets and its user guide.$\r$\n$\r$\nAn installed ${PLUGIN} is updated in place.$\r$\n$\r$\n${PLUGIN} is Copyright (C) 2026 ${VENDOR}. No licence has been chosen yet, so none is granted: the copyright notice that comes with the source says what that means."
!insertmacro MUI_PAGE_WELCOME

!define MUI_PAGE_HEADER_TEXT "Folders"
!define MUI_PAGE_HEADER_SUBTEXT "Where ${PLUGIN} ${VERSION} goes."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The plug-in goes to $COMMONFILES64\VST3\${BUNDLE}, where every VST 3 host looks for it, its CLAP module to $COMMONFILES64\CLAP, and its presets to ${PRESET_ROOT_DIR}\${VENDOR}\${PLUGIN}.$\r$\n$\r$\nChoose the folder for the user guide, the README and the uninstaller."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Documentation folder"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES

!define MUI_FINISHPAGE_TEXT "${PLUGIN} ${VERSION} is installed. Let your host rescan its plug-ins: ${PLUGIN} appears under ${VENDOR}, its presets in the host's preset browser.$\r$\n$\r$\nTo remove it, use $\"Apps && features$\" (or $\"Programs and Features$\")."
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE English

; The installer is a 64-bit program, so both views are its own already; the
; calls keep it so should the target ever change.
Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "${PLUGIN}" SectionMain
  SectionIn RO

  ; An update into another documentation folder takes the old copy away.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    Delete "$0\${UNINSTALLER}"
    !insertmacro PLOMIR_REMOVE_DOCS "$0"
  ${EndIf}

  !insertmacro PLOMIR_INSTALL_BUNDLE "${VST3_DIR}\${BUNDLE}"
  !insertmacro PLOMIR_INSTALL_CLAP "${CLAP_DIR}"
  !insertmacro PLOMIR_INSTALL_PRESETS "${PRESET_ROOT_DIR}"
  !insertmacro PLOMIR_INSTALL_DOCS "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  SectionGetSize ${SectionMain} $1
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PLUGIN}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro PLOMIR_REMOVE_BUNDLE "${VST3_DIR}\${BUNDLE}"
  RMDir "${VST3_DIR}"
  !insertmacro PLOMIR_REMOVE_CLAP "${CLAP_DIR}"
  !insertmacro PLOMIR_REMOVE_PRESETS "${PRESET_ROOT_DIR}"
  Delete "$INSTDIR\${UNINSTALLER}"
  !insertmacro PLOMIR_REMOVE_DOCS "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
