// The frame of the prompt programs: the one text buffer that every catalog text is fetched into,
// the fetch itself, and the joining of fetched texts into a message body.
//
// A prompt program's InitInstance opens the catalog, loads its body part by part (each text is
// copied into the body before the next fetch), fetches its title last and shows the body under
// the title straight from g_szPromptText.
#pragma once

#include <cstddef>
#include <cstring>

#include "appframe.h"
#include "catalog.h"
#include "winapi.h"

// The buffer holds the longest text the catalog ever writes, and its NUL.
inline constexpr std::size_t PROMPT_TEXT_SIZE = CATALOG_TEXT_MAX;

// In every prompt program message 1601 is the title; the body is made of 1602 onward.
inline constexpr DWORD PROMPT_TITLE = 1601;

// The shared text buffer: holds the text of the most recent fetch, "" before the first.
extern char g_szPromptText[PROMPT_TEXT_SIZE];

// Fetches message nNumber of the selected catalog module into g_szPromptText and returns
// g_szPromptText, whatever the catalog did. The buffer is not cleared first: a catalog that
// writes nothing leaves the previous text in place. The last byte of the buffer is always made a
// NUL afterwards, so the text read from it never runs past the buffer.
LPSTR LoadPromptText(DWORD nNumber);

// Opens the catalog: CatalogStartup, then CatalogSelectModule with pszModule. Results unused.
void OpenPromptCatalog(LPCSTR pszModule);

// One part of a message body: a catalog text and the line feeds that follow it.
struct PromptPart {
    DWORD nNumber;
    LPCSTR pszFollowedBy;
};

// Appends pszText to the NUL-terminated text in pszBody, a buffer of nSize bytes, cutting it
// between two characters (UTF-8 on POSIX, the ANSI code page on Windows) so that the result
// holds at most nSize - 1 bytes and its NUL. Returns the number of bytes of pszText kept.
std::size_t AppendPromptText(char* pszBody, std::size_t nSize, LPCSTR pszText);

// What became of one body text: its length and how much of it the body kept.
struct PromptPartFit {
    DWORD nNumber;
    std::size_t nLength;
    std::size_t nKept;
};

// Says on stderr, in one line, which texts a body of nSize bytes had to cut or leave out; says
// nothing when every text fitted whole.
void ReportPromptBodyFit(const PromptPartFit* pFits, std::size_t nParts, std::size_t nSize);

// Fills szBody with the parts in order: each text is fetched, appended, and followed by its
// line feeds before the next fetch. A body too long for the buffer is cut between characters
// within its size minus one, and stderr says which texts were cut or left out.
template <std::size_t N, std::size_t P>
void LoadPromptBody(char (&szBody)[N], const PromptPart (&parts)[P]) {
    PromptPartFit fits[P];
    szBody[0] = '\0';
    for (std::size_t i = 0; i < P; ++i) {
        LPCSTR pszText = LoadPromptText(parts[i].nNumber);
        fits[i] = {parts[i].nNumber, std::strlen(pszText), AppendPromptText(szBody, N, pszText)};
        AppendPromptText(szBody, N, parts[i].pszFollowedBy);
    }
    ReportPromptBodyFit(fits, P, N);
}

// The common part of a prompt's InitInstance after the 3-D look: opens the catalog with
// pszModule, loads the body into szBody, fetches the title last and shows the body under it,
// with no owner window, in a box of the given style. Returns what MessageBoxA returns.
template <std::size_t N, std::size_t P>
int ShowPrompt(char (&szBody)[N], LPCSTR pszModule, const PromptPart (&parts)[P], UINT uStyle) {
    OpenPromptCatalog(pszModule);
    LoadPromptBody(szBody, parts);
    LPCSTR pszTitle = LoadPromptText(PROMPT_TITLE);
    return MessageBoxA(nullptr, szBody, pszTitle, uStyle);
}
