/*
 * Asks for a file path and checks the answer before the caller gets it. The public choosers differ
 * only in the Pedido they fill in; all of them go through elegir(), which takes the path from the
 * dialog or from the function set by fijar_respuesta(), checks the locks, and then refuses a file
 * in use. A cancel and a refusal both come back as an empty string.
 */
#include "qt_ui/kit/selector_archivos_qt.h"

#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

#include <utility>

namespace velmora::selector_archivos_qt {

namespace {

// Returned by reference, so fijar_respuesta() can swap the function that elegir() calls.
Respuesta& respuesta()
{
    static Respuesta r;
    return r;
}

QString con_el_dialogo(QWidget* padre, const Pedido& pedido)
{
    QFileDialog dialogo(padre, pedido.titulo, pedido.inicial, pedido.filtro);
    // The desktop's own dialog lists files with code this program cannot keep off them.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog does not take ownership of the provider, so this object has to last through
    // exec().
    IconosPorNombre iconos;
    dialogo.setIconProvider(&iconos);
    if (pedido.modo == Modo::guardar) {
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setFileMode(QFileDialog::AnyFile);
    } else {
        dialogo.setAcceptMode(QFileDialog::AcceptOpen);
        dialogo.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) {
        return {};
    }
    return dialogo.selectedFiles().constFirst();
}

} // namespace

Respuesta fijar_respuesta(Respuesta nueva) { return std::exchange(respuesta(), std::move(nueva)); }

QString elegir(QWidget* padre, const Pedido& pedido)
{
    const QString elegido = respuesta() ? respuesta()(padre, pedido) : con_el_dialogo(padre, pedido);
    // Ahead of the empty check, so a cancelled chooser is covered too: listing a folder is enough
    // to lose the locks. The result is not used here, since a loss is reported inside.
    revisar_candados(QStringLiteral("al cerrar «%1»").arg(pedido.titulo));
    if (elegido.isEmpty()) {
        return {};
    }
    if (!pedido.por_sqlite && Database::es_archivo_en_uso(elegido.toStdString())) {
        messagebox::showerror(pedido.titulo, QString::fromUtf8(Database::FRASE_ARCHIVO_EN_USO), padre);
        return {};
    }
    return elegido;
}

QString elegir_para_abrir(QWidget* padre, const QString& titulo, const QString& filtro,
                          const QString& inicial)
{
    return elegir(padre, Pedido{Modo::abrir, titulo, inicial, filtro});
}

// The starting name comes before the filter here, the reverse of elegir_para_abrir(). Both are
// QString, so swapped arguments still compile.
QString elegir_para_guardar(QWidget* padre, const QString& titulo, const QString& inicial,
                            const QString& filtro)
{
    return elegir(padre, Pedido{Modo::guardar, titulo, inicial, filtro});
}

QString elegir_base(QWidget* padre, Modo modo, const QString& titulo, const QString& inicial,
                    const QString& filtro)
{
    // The final true is por_sqlite: it skips the refusal of a file in use, not the lock check.
    return elegir(padre, Pedido{modo, titulo, inicial, filtro, true});
}

QIcon IconosPorNombre::icon(const QFileInfo& info) const
{
    if (info.isDir()) {
        return QFileIconProvider::icon(QAbstractFileIconProvider::Folder);
    }
    const QMimeType tipo = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // Falls back from the type's own icon to its generic one, then to the plain file icon.
    return QIcon::fromTheme(
        tipo.iconName(),
        QIcon::fromTheme(tipo.genericIconName(), QFileIconProvider::icon(QAbstractFileIconProvider::File)));
}

QString IconosPorNombre::type(const QFileInfo& info) const
{
    // Tested before isDir(), because a root is a directory as well.
    if (info.isRoot()) {
        return QStringLiteral("Unidad");
    }
    if (info.isDir()) {
        return QStringLiteral("Carpeta");
    }
    // isDir() and isFile() follow links, so a link to a file or folder is described by its target
    // and only one that leads to neither is named as a link here.
    if (!info.isFile()) {
        return info.isSymLink() ? QStringLiteral("Acceso directo") : QStringLiteral("Desconocido");
    }
    const QMimeType tipo = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return tipo.comment().isEmpty() ? tipo.name() : tipo.comment();
}

bool revisar_candados(const QString& donde)
{
    const auto perdidos = Database::archivos_sin_candado();
    for (const auto& ruta : perdidos) {
        errores::anotar(QStringLiteral("CandadoPerdido"),
                        QString::fromUtf8(FRASE_CANDADO_PERDIDO) + QStringLiteral("\n(") +
                            QString::fromStdString(ruta.string()) + QStringLiteral(")"),
                        donde);
    }
    return perdidos.empty();
}

} // namespace velmora::selector_archivos_qt
