#include <algorithm>
#include <cstring>

#include "prompt.h"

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

void AppendPromptText(char* pszBody, std::size_t nSize, LPCSTR pszText) {
    std::size_t nUsed = std::strlen(pszBody);
    std::size_t nCopy = std::min(std::strlen(pszText), nSize - 1 - nUsed);
    std::memcpy(pszBody + nUsed, pszText, nCopy);
    pszBody[nUsed + nCopy] = '\0';
}
