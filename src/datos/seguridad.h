#pragma once
// Protection of the passwords and tokens of outside services before they go into the
// settings store, and their reading back. The stored form is Base64 (ASCII) text of the
// bytes sealed for the operating-system user (plataforma/proteccion.h).
//
// Threads: any thread; no shared state.
#include <string>
#include <string_view>

namespace velmora::seguridad {

// The protected text of `texto`; the empty text comes back as it is. Fails with
// plataforma::ErrorDeProteccion (never ErrorDeRegla) when the value cannot be protected;
// it never hands back the plain text, so the caller must store nothing then.
std::string cifrar_texto(std::string_view texto);

// The plain text of a stored value. A value that is not Base64, not sealed for this user
// or not UTF-8 once opened (a setting saved in clear before protection existed, or
// protected on another computer) comes back unchanged. Never fails.
std::string descifrar_texto(std::string_view guardado) noexcept;

// Standard Base64 with "=" padding, and its strict reading (nothing outside the alphabet,
// a complete last group with its unused bits zero); false when the text is not that.
std::string a_base64(std::string_view bytes);
bool de_base64(std::string_view texto, std::string& bytes);

} // namespace velmora::seguridad
