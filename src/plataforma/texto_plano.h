#pragma once
// Plain-text files that people open with the system's own editor (the error log).

namespace velmora::plataforma {

// The system's line ending: Notepad on an older Windows shows a bare "\n" as one long line.
#ifdef _WIN32
inline constexpr char FIN_DE_LINEA[] = "\r\n";
#else
inline constexpr char FIN_DE_LINEA[] = "\n";
#endif

} // namespace velmora::plataforma
