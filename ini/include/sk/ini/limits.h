// The size the INI engine supports: it indexes a file with 32-bit offsets, so a file must be
// smaller than this (4 GiB less one byte). The file store refuses larger ones from their size,
// before reading them; the document refuses them too.
#pragma once

#include <cstdint>

namespace ini {

inline constexpr std::uint64_t kFileSizeLimit = 0xFFFFFFFFU;

} // namespace ini
