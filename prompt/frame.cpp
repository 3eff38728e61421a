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
