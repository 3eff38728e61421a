// The message bodies of the three prompts and the one way a body is joined: each part's text,
// then the line feeds that follow it, in a buffer of the prompt's size, cut between characters
// where the buffer ends. The prompts join what the catalog hands them; setupkit-catalog joins a
// catalog's texts the same way to tell an author what a body too long for its buffer loses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// One part of a message body: a catalog text and the line feeds that follow it.
struct PromptPart {
    std::uint32_t nNumber;
    const char* pszFollowedBy;
};

// What one prompt shows: its program, its catalog module, the parts of its body in order and
// the size of its body buffer (at most nBodySize - 1 characters and the NUL).
struct PromptBody {
    const char* pszProgram;
    const char* pszModule;
    std::span<const PromptPart> parts;
    std::size_t nBodySize;
};

inline constexpr PromptPart kNoticeParts[] = {{1602, "\n\n"}, {1603, ""}};
inline constexpr PromptPart kContinueParts[] = {
    {1602, "\n\n"}, {1603, "\n\n"}, {1604, "\n\n"}, {1605, "\n\n\n"}, {1606, "\n"},
};
inline constexpr PromptPart kShutdownParts[] = {{1602, "\n\n"}, {1603, "\n\n"}, {1604, ""}};

inline constexpr PromptBody kNoticeBody{"notice-prompt", "INSNOTE", kNoticeParts, 2000};
inline constexpr PromptBody kContinueBody{"continue-prompt", "DSMSG", kContinueParts, 4000};
inline constexpr PromptBody kShutdownBody{"shutdown-prompt", "INSSD", kShutdownParts, 2000};
inline constexpr PromptBody kPromptBodies[] = {kNoticeBody, kContinueBody, kShutdownBody};

// What became of one body text: its length and how much of it the body kept.
struct PromptPartFit {
    std::uint32_t nNumber;
    std::size_t nLength;
    std::size_t nKept;
};

// Appends pszText to the NUL-terminated text in pszBody, a buffer of nSize bytes, cutting it
// between two characters (UTF-8 on POSIX, the ANSI code page on Windows) so that the result
// holds at most nSize - 1 bytes and its NUL. Returns the number of bytes of pszText kept.
std::size_t AppendPromptText(char* pszBody, std::size_t nSize, const char* pszText);

// Joins a body into pszBody, a buffer of nSize bytes: for each part in order, fetch(number)
// gives its text (used before the next fetch), which is appended, then its line feeds. A body
// too long for the buffer is cut between characters within its size minus one. pFits receives
// one entry per part, in order, telling how much of its text the body kept.
template <class Fetch>
void JoinPromptBody(char* pszBody, std::size_t nSize, std::span<const PromptPart> parts,
                    Fetch fetch, PromptPartFit* pFits) {
    pszBody[0] = '\0';
    for (const PromptPart& part : parts) {
        const char* pszText = fetch(part.nNumber);
        const std::size_t nLength = std::strlen(pszText);
        *pFits++ = {part.nNumber, nLength, AppendPromptText(pszBody, nSize, pszText)};
        AppendPromptText(pszBody, nSize, part.pszFollowedBy);
    }
}
