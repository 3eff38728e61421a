// The frame of the prompt programs: the one text buffer that every catalog text is fetched into,
// the fetch itself, and the joining of fetched texts into a message body.
//
// A prompt program's InitInstance opens the catalog, loads its body part by part (each text is
// copied into the body before the next fetch), fetches its title last and shows the body under
// the title straight from g_szPromptText.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "appframe.h"
#include "body.h"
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

// Says on stderr, in one line, which texts a body of nSize bytes had to cut or leave out; says
// nothing when every text fitted whole.
void ReportPromptBodyFit(const PromptPartFit* pFits, std::size_t nParts, std::size_t nSize);

// Fills szBody with the parts in order (JoinPromptBody): each text is fetched, appended, and
// followed by its line feeds before the next fetch. A body too long for the buffer is cut
// between characters within its size minus one, and stderr says which texts were cut or left
// out.
template <std::size_t N> void LoadPromptBody(char (&szBody)[N], std::span<const PromptPart> parts) {
    std::vector<PromptPartFit> fits(parts.size());
    JoinPromptBody(
        szBody, N, parts, [](std::uint32_t nNumber) { return LoadPromptText(nNumber); },
        fits.data());
    ReportPromptBodyFit(fits.data(), fits.size(), N);
}

// The common part of a prompt's InitInstance after the 3-D look: opens the catalog with the
// body's module, loads the body's parts into szBody (a buffer of the body's size), fetches the
// title last and shows the body under it, with no owner window, in a box of the given style.
// Returns what MessageBoxA returns.
template <std::size_t N> int ShowPrompt(char (&szBody)[N], const PromptBody& body, UINT uStyle) {
    OpenPromptCatalog(body.pszModule);
    LoadPromptBody(szBody, body.parts);
    LPCSTR pszTitle = LoadPromptText(PROMPT_TITLE);
    return MessageBoxA(nullptr, szBody, pszTitle, uStyle);
}
