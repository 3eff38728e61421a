/*
 * Appends text to a body, kept to whole characters within room for the NUL: nSize 10 with 4 bytes
 * used keeps at most 5.
 */
#include "body.h"

#include "textcut.h"

std::size_t AppendPromptText(char* pszBody, std::size_t nSize, const char* pszText) {
    const std::size_t nUsed = std::strlen(pszBody);
    const std::size_t nCopy = sk::text::cut_length(pszText, nSize - 1 - nUsed);
    std::memcpy(pszBody + nUsed, pszText, nCopy);
    pszBody[nUsed + nCopy] = '\0';
    return nCopy;
}
