/* Identifiers of the resources, commands and controls, shared by quelbrin.rc
   and the code in ui/. Plain #defines, so that both compilers read them. */
#pragma once

/* Strings */
#define IDS_MAIN_TITLE      103
#define IDS_MAIN_CLASS      109

/* Menu and accelerator table */
#define IDR_MAIN_MENU       109
#define IDR_MAIN_ACCEL      109

/* About box */
#define IDD_ABOUT_DIALOG    103

/* Icon groups: the class icons, and the About box's picture */
#define IDI_MAIN_LARGE      107
#define IDI_MAIN_SMALL      108
#define IDI_ABOUT_ICON      128

/* Menu and accelerator commands */
#define IDM_HELP_ABOUT      104
#define IDM_FILE_EXIT       105

/* Controls of the main window; the button's identifier is also its command */
#define IDC_START_RECOVERY  20
#define IDC_DEVICE_COMBO    21
#define IDC_PROMPT_LABEL    22
#define IDC_VERSION_LABEL   23
