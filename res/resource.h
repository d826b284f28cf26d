/* Ids shared by the resource script and the code. */
#ifndef TQV32_RESOURCE_H
#define TQV32_RESOURCE_H

#define CMD_WORDWRAP 200
#define CMD_FONTS 201
#define CMD_EXIT 202

/* The context menu's commands; they also come as WM_COMMAND from a host. */
#define CMD_COPY 300
#define CMD_SELECTALL 301
#define CMD_FIND 302
#define CMD_FINDNEXT 303
#define CMD_FINDPREVIOUS 304
#define CMD_GOTO 305
/* One per encoding, in the order of F8: ANSI, OEM, UTF-8, UTF-16 LE, UTF-16 BE. */
#define CMD_ENCODING_FIRST 310
#define CMD_ENCODING_OEM 311
#define CMD_ENCODING_UTF8 312
#define CMD_ENCODING_UTF16LE 313
#define CMD_ENCODING_LAST 314

/* The font dialog's own controls carry the common dialog's ids (dlgs.h: cmb1 the face list, cmb2
   the styles, cmb3 the sizes, stc5 the sample text, grp2 the sample's frame); these are its own. */
/* The "Lower case" box, which the hook hides. */
#define IDC_LOWERCASE 233
/* The frames around the font, style and size lists. */
#define IDC_FONTFRAME 1027
#define IDC_STYLEFRAME 1028
#define IDC_SIZEFRAME 1029

/* The progress window of a long operation: the line saying what it does (its Cancel button is
   IDCANCEL). */
#define IDC_PROGRESSTEXT 300

/* The Find dialog "TQVFIND" (its Find Next button is IDOK). Labels carry ids of their own: a
   static of id -1 is what marks a message box. */
#define IDC_FINDLABEL 401
#define IDC_FINDTEXT 402
#define IDC_MATCHCASE 403
#define IDC_WHOLEWORDS 404
#define IDC_WRAPAROUND 405
#define IDC_FINDUP 406
#define IDC_FINDDOWN 407
/* The Go To dialog "TQVGOTO": where the top line is, the text, and what is wrong with it. */
#define IDC_GOTOWHERE 411
#define IDC_GOTOLABEL 412
#define IDC_GOTOTEXT 413
#define IDC_GOTOMESSAGE 414

#endif
