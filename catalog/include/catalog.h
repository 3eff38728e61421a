/* The message catalog library DRENLIB: the three operations the prompt programs bind at load
 * time. Plain C ABI, so that the Windows build can export them by ordinal (drenlib.def).
 *
 * Catalog directory: $DRENLIB_CATALOG when it is set and not empty, otherwise
 * <directory of the library file>/../share/setupkit/catalog.
 *
 * Module file: <catalog directory>/<MODULE>.cat. When no file has exactly that name, a file
 * whose name matches ignoring ASCII case is used (module names are case-blind on Windows).
 * Device names (NUL, CON, PRN, AUX, COM1 to COM9, LPT1 to LPT9, with any extension) name no
 * module, on either system.
 *
 * Translations: <catalog directory>/<LANG>/<MODULE>.cat, LANG a POSIX language name ("de",
 * "pt_BR", "sr@latin"). The user's languages are chosen as gettext chooses them (LANGUAGE, then
 * LC_ALL, LC_MESSAGES, LANG; on Windows LANGUAGE, then the user's UI language and locale), each
 * tried as ll_CC@mod, ll_CC, ll@mod, ll. Each message comes from the first of them whose
 * translation of the module holds its number, at last from the base module (language.h).
 *
 * File format, one message per line:  NUMBER<space>TEXT
 *   - NUMBER is decimal, 0 to 4294967295; TEXT is everything after the one space and may be
 *     empty (a line with the number alone also gives an empty text).
 *   - Lines starting with '#' and blank lines (nothing but spaces and tabs) are comments.
 *   - TEXT is UTF-8; Windows-1252 bytes are accepted (they are told apart when shown). A UTF-8
 *     byte order mark at the start is skipped; a UTF-16 file is refused with a message that
 *     says so. On Windows the texts reach the program in the ANSI code page; a translation
 *     with a text that code page cannot show is passed over for the next language, with a
 *     message on stderr.
 *   - A file over 1 MiB is no module: it is refused with a message.
 *   - Escapes in TEXT: \n line feed, \t tab, \\ backslash, \xHH the byte HH (two hex digits,
 *     not 00). Every other byte passes unchanged (8-bit text).
 *   - Lines end with LF; a CR right before the LF is dropped, so CRLF files read the same.
 *   - A malformed line (no number, a number out of range, no space after it, an unknown or cut
 *     escape, \x00, a raw NUL byte) and a repeated number are ignored with a message on stderr
 *     naming the file and line; the rest of the file is still read (the first copy of a
 *     repeated number wins).
 */
#ifndef SETUPKIT_CATALOG_H
#define SETUPKIT_CATALOG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The 32-bit unsigned type the callers know as DWORD (unsigned long on Windows). */
#ifdef _WIN32
typedef unsigned long catalog_dword;
#else
typedef uint32_t catalog_dword;
#endif

/* How the three operations are called: __stdcall on Windows, where DRENLIB.dll exports them by
 * ordinal only (drenlib.def); exported by name from the shared library elsewhere. */
#ifdef _WIN32
#define CATALOG_API __stdcall
#else
#define CATALOG_API __attribute__((visibility("default")))
#endif

/* The operations never throw (they are called from C and from other languages). */
#ifdef __cplusplus
#define CATALOG_NOEXCEPT noexcept
#else
#define CATALOG_NOEXCEPT
#endif

/* The largest buffer CatalogGetText ever writes: a text of at most 1,027 bytes and its NUL. */
#define CATALOG_TEXT_MAX 1028

/* Opens the catalog: finds the catalog directory (again on every call) and writes the catalog's
 * interface version (1) through pVersion when it is not null. Returns 1. */
CATALOG_API int CatalogStartup(catalog_dword* pVersion) CATALOG_NOEXCEPT;

/* Makes pszModule the module that CatalogGetText reads and loads its files (its translations
 * into the user's languages and its base). Returns 1 when one of them was read, 0 when none was
 * found or could be read (a message on stderr says why); texts are then answered as unknown. A
 * name that is empty or holds a path separator names no module.
 *
 * None of the operations throws. When memory runs out, an operation writes one line
 * "<program>: catalog ...: not enough memory" on stderr and returns 0 (CatalogSelectModule then
 * leaves no module selected; CatalogGetText leaves the buffer empty). */
CATALOG_API int CatalogSelectModule(const char* pszModule) CATALOG_NOEXCEPT;

/* Writes the text of message nNumber of the selected module into pszBuffer, NUL-terminated,
 * never more than CATALOG_TEXT_MAX bytes: a longer text is cut at the last character boundary
 * within 1,027 bytes (UTF-8 on POSIX, the ANSI code page on Windows), with a message on stderr.
 * Returns 1 when the module holds that number. With a null pszBuffer it writes nothing and
 * returns 0.
 *
 * For a number the module does not hold, or when no module could be selected, it writes a
 * visible placeholder, "[missing text MODULE NUMBER]", writes a message on stderr and
 * returns 0: the user sees that a text is missing and which one, rather than an empty or a
 * stale text that reads as part of the question. */
CATALOG_API int CatalogGetText(catalog_dword nNumber, char* pszBuffer) CATALOG_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
