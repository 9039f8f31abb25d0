; Windows installer for Nakhlora AI (NSIS 3, 64-bit).
;
; scripts/make-installer runs this; by hand:
;   makensis -DOUTFILE=<setup.exe> [-DSTAGING_DIR=<dir> -DSTAGED_FILES=<list.nsh>] installer.nsi
;
; STAGING_DIR holds the Windows release files (nakhlora-ai.exe and what it needs). STAGED_FILES is the
; list of them that make-installer writes, so the uninstaller removes exactly what was installed
; and never a whole folder the user may have pointed the installer at.
; Without nakhlora-ai.exe in STAGING_DIR this builds a development installer: its first page says that it
; carries no program, and it installs nothing but its own uninstaller.
;
; This file is UTF-8 with a byte-order mark, so makensis reads the Arabic texts right.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; Installed files get the time of installation, so the output does not depend on staging times.
SetDateSave off
ManifestDPIAware true
RequestExecutionLevel admin

!define PRODUCT_NAME "Nakhlora AI"
!define PRODUCT_VERSION "1.0.0"
!define PRODUCT_PUBLISHER "Nakhlora AI"
!define PROGRAM_EXE "nakhlora-ai.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_NAME}"
; The program's application identifier, under which Windows shows its toasts. A program that is not
; an app package has them only once the identifier is registered here, with the name and the icon
; the toasts carry.
!define APP_ID "com.nakhlora.ai"
!define APP_ID_KEY "Software\Classes\AppUserModelId\${APP_ID}"
!define TOAST_ICON "nakhlora-ai.png"
; The program needs the WebView2 runtime. Edge's updater records the runtime's version under this
; client, per machine (in the 32-bit registry view) or per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"

!ifndef OUTFILE
  !define OUTFILE "${PRODUCT_NAME}_${PRODUCT_VERSION}_x64-setup.exe"
!endif
!ifndef ICON
  ; makensis works in this file's folder (unless given -NOCD).
  !define ICON "../../icons/icon.ico"
!endif

!ifdef STAGING_DIR
  !if /FileExists "${STAGING_DIR}/${PROGRAM_EXE}"
    !define HAVE_PROGRAM
  !endif
!endif
!ifdef HAVE_PROGRAM
  !ifndef STAGED_FILES
    !error "STAGING_DIR holds the program but STAGED_FILES is not given; build with scripts/make-installer"
  !endif
  !include "${STAGED_FILES}"
  !define DISPLAY_NAME "${PRODUCT_NAME}"
  !define DISPLAY_ICON "$INSTDIR\${PROGRAM_EXE}"
!else
  !define DISPLAY_NAME "${PRODUCT_NAME} (development build)"
  !define DISPLAY_ICON "$INSTDIR\${UNINSTALLER}"
!endif

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT_NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!ifndef HAVE_PROGRAM
  !define MUI_WELCOMEPAGE_TITLE "$(DevWelcomeTitle)"
  !define MUI_WELCOMEPAGE_TEXT "$(DevWelcomeText)"
  !define MUI_WELCOMEPAGE_TITLE_3LINES
!endif
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifndef HAVE_PROGRAM
  !define MUI_FINISHPAGE_TEXT "$(DevFinishText)"
!endif
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The product speaks English and Arabic; Windows picks the one matching the user's language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Arabic"

LangString DevWelcomeTitle ${LANG_ENGLISH} "${PRODUCT_NAME} ${PRODUCT_VERSION}: development build"
LangString DevWelcomeTitle ${LANG_ARABIC} "${PRODUCT_NAME} ${PRODUCT_VERSION}: نسخة تطوير"
LangString DevWelcomeText ${LANG_ENGLISH} "This development build of the ${PRODUCT_NAME} installer carries no program. It installs only its own uninstaller, so that installing and removing can be tried out.$\r$\n$\r$\nThe release installer, built together with the Windows program, installs ${PRODUCT_NAME} itself.$\r$\n$\r$\n$_CLICK"
LangString DevWelcomeText ${LANG_ARABIC} "نسخة التطوير هذه من مثبّت ${PRODUCT_NAME} لا تحمل أي برنامج. فهي لا تثبّت سوى أداة إلغاء التثبيت الخاصة بها، لتجربة خطوات التثبيت والإزالة.$\r$\n$\r$\nأما مثبّت الإصدار النهائي، الذي يُبنى مع برنامج Windows، فيثبّت ${PRODUCT_NAME} نفسه.$\r$\n$\r$\n$_CLICK"
LangString DevFinishText ${LANG_ENGLISH} "No program was installed: this development build carries none. Its uninstaller is listed under Installed apps as $\"${DISPLAY_NAME}$\"."
LangString DevFinishText ${LANG_ARABIC} "لم يُثبَّت أي برنامج، إذ لا تحمل نسخة التطوير هذه أي برنامج. تظهر أداة إلغاء تثبيتها في قائمة التطبيقات المثبّتة باسم $\"${DISPLAY_NAME}$\"."

!ifdef HAVE_PROGRAM
LangString WebView2Missing ${LANG_ENGLISH} "${PRODUCT_NAME} needs the Microsoft Edge WebView2 Runtime, which this computer does not have. Install it from ${WEBVIEW2_PAGE}, then start ${PRODUCT_NAME}."
LangString WebView2Missing ${LANG_ARABIC} "يحتاج ${PRODUCT_NAME} إلى Microsoft Edge WebView2 Runtime، وهو غير مثبّت على هذا الحاسوب. ثبّته من ${WEBVIEW2_PAGE}، ثم شغّل ${PRODUCT_NAME}."
!endif

VIProductVersion "${PRODUCT_VERSION}.0"
VIFileVersion "${PRODUCT_VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PRODUCT_PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "© ${PRODUCT_PUBLISHER}"

!ifdef HAVE_PROGRAM
; Without the runtime the program would not start: the user is told where to get it (in a silent
; install, the log says so), and the installation goes on, so that the program starts once it is there.
Function CheckWebView2Runtime
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    DetailPrint "$(WebView2Missing)"
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(WebView2Missing)" /SD IDOK
  ${EndIf}
FunctionEnd
!endif

Section "Install"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
!ifdef HAVE_PROGRAM
  !insertmacro InstallStagedFiles
  CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${PROGRAM_EXE}"
  WriteRegExpandStr HKLM "${APP_ID_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegExpandStr HKLM "${APP_ID_KEY}" "IconUri" "$INSTDIR\${TOAST_ICON}"
  Call CheckWebView2Runtime
!endif
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${DISPLAY_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT_PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "${DISPLAY_ICON}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
!ifdef HAVE_PROGRAM
  Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
  DeleteRegKey HKLM "${APP_ID_KEY}"
  !insertmacro UninstallStagedFiles
!endif
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Not /r: the folder goes only if nothing but our files was in it.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
