#pragma once
// The one way a table bill, a report or an information page leaves the system: a modal preview
// that prints it, saves it as a one-page PDF, mails that PDF or hands it to a click-to-chat link.
// Interface thread only; printing and mail run on workers.
#include <QDialog>
#include <QString>

#include <functional>

#include "documentos/ticket.h"

class QWidget;

namespace velmora {

class Database;

// Builds the preview dialog and runs it modally; returns when it closes.
void mostrar_reporte(QWidget* padre, Database& db, const ImagenDocumento& imagen, const QString& nombre_sugerido,
                     bool mostrar_acciones = true);

// For tests of the screens that export: while set, mostrar_reporte hands the image and the name
// to this instead of opening the dialog. Returns the one it replaces (empty: the real dialog).
using MostradorDeReportes =
    std::function<void(QWidget* padre, const ImagenDocumento& imagen, const QString& nombre_sugerido, bool mostrar_acciones)>;
MostradorDeReportes fijar_mostrador_de_reportes(MostradorDeReportes nuevo);

} // namespace velmora
