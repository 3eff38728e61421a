/*
 * Backs the prompt frame: every catalog fetch lands in one shared buffer, and a body's per-part
 * fit records become a single stderr line naming each text that was cut or dropped.
 */
#include <string>

#include "prompt.h"
#include "sk/base/diag.h"

char g_szPromptText[PROMPT_TEXT_SIZE];

LPSTR LoadPromptText(DWORD nNumber) {
    CatalogGetText(nNumber, g_szPromptText);
    g_szPromptText[PROMPT_TEXT_SIZE - 1] = '\0';
    return g_szPromptText;
}

void OpenPromptCatalog(LPCSTR pszModule) {
    DWORD dwStartup;
    CatalogStartup(&dwStartup);
    CatalogSelectModule(pszModule);
}

void ReportPromptBodyFit(const PromptPartFit* pFits, std::size_t nParts, std::size_t nSize) {
    std::string losses;
    for (std::size_t i = 0; i < nParts; ++i) {
        const PromptPartFit& fit = pFits[i];
        if (fit.nKept == fit.nLength) {
            continue;
        }
        // The comma goes only between entries, so the first loss starts the list bare.
        losses += losses.empty() ? "" : ", ";
        losses += "text " + std::to_string(fit.nNumber);
        // A part keeping 0 of 12 bytes reads "text 1603 left out"; one keeping 5 reads "text 1603
        // cut after 5 of 12 bytes".
        losses += fit.nKept == 0 ? " left out"
                                 : " cut after " + std::to_string(fit.nKept) + " of " +
                                       std::to_string(fit.nLength) + " bytes";
    }
    if (!losses.empty()) {
        sk::report("the message is longer than its " + std::to_string(nSize - 1) +
                   " bytes: " + losses);
    }
}
