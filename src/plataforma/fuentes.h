#pragma once
// The interface's style sheets name the Windows families ("Segoe UI", "Segoe UI Emoji");
// elsewhere those names are mapped to installed families so text and emoji still draw.
// Every family the interface uses also gets the fallbacks that draw the signs it lacks
// (emoji, "⚪", the fullwidth "＋" and "－").
// Call on the interface thread, after the application object exists.
#include <QString>
#include <QStringList>

namespace velmora::fuentes {

// The families tried, in order, for a character the interface's own family cannot draw.
QStringList familias_de_respaldo();

// Gives `familia` its fallbacks; a family that is not installed stands for the first that is.
void respaldar(const QString& familia);

// The Windows names of the interface and their fallbacks; once at start-up.
void mapear_fuentes_de_interfaz();

} // namespace velmora::fuentes
