// Resource and control ids shared by quillor.rc and the main dialog.
#pragma once

#define IDI_QUILLOR_SMALL 128
#define IDD_MAINDLG 129
#define IDI_QUILLOR_LARGE 130
#define IDD_ABOUT 131

#define IDC_GO 1000
#define IDC_LOG 1001
#define IDC_FONT_PATH 1010
#define IDC_EDIT_FONT 1011
#define IDC_FAMILY_NAME 1012
#define IDC_STYLE_NAME 1013
#define IDC_FACE_INDEX_SPIN 1014
#define IDC_FACE_INDEX_EDIT 1015
#define IDC_HEIGHT_SPIN 1016
#define IDC_HEIGHT_EDIT 1017
#define IDC_HEIGHT_LABEL 1018

// The About box.
#define IDC_ABOUT_VERSION 1019
#define IDC_ABOUT_FREETYPE 1020
#define IDC_ABOUT_LICENCES 1021
