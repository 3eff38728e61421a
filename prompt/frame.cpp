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

void ReportPromptBodyFit(std::span<const PromptPartFit> fits, std::size_t nSize) {
    std::string losses;
    for (const PromptPartFit& fit : fits) {
        if (fit.nTextKept == fit.nTextLength) {
            continue;
        }
        losses += losses.empty() ? "" : ", ";
        losses += "text " + std::to_string(fit.nNumber);
        losses += fit.nTextKept == 0 ? " left out"
                                     : " cut after " + std::to_string(fit.nTextKept) + " of " +
                                           std::to_string(fit.nTextLength) + " bytes";
    }
    if (!losses.empty()) {
        sk::report("the message is longer than its " + std::to_string(nSize - 1) +
                   " bytes: " + losses);
    }
}
