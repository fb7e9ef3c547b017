#pragma once
// The interface's style sheets name the Windows families ("Segoe UI", "Segoe UI Emoji");
// elsewhere those names are mapped to installed families so text and emoji still draw.
// Call once on the interface thread, after the application object exists.
namespace velmora::fuentes {

void mapear_fuentes_de_interfaz();

} // namespace velmora::fuentes
