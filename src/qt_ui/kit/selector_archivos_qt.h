#pragma once
// The one file chooser of the interface: every place that asks for a file to open or to save
// asks here. Interface thread only.
//
// It is Qt's own dialog, never the desktop's, with an icon provider that tells a file's kind
// from its name alone: the stock provider reads the first bytes of every file it lists, and
// listing the live database's folder that way opens and closes the database file, which drops
// SQLite's locks on it (any closed descriptor does). A chosen path that is the live database
// or one of its side files is refused with Database::FRASE_ARCHIVO_EN_USO. After each chooser closes the
// store is asked whether the process still holds its locks.
#include <QFileIconProvider>
#include <QString>

#include <functional>

class QWidget;

namespace velmora::selector_archivos_qt {

inline constexpr char FRASE_CANDADO_PERDIDO[] = "El programa perdió el control exclusivo de su base de "
                                                "datos; ciérralo y vuelve a abrirlo antes de seguir "
                                                "vendiendo.";

enum class Modo { abrir, guardar };

struct Pedido
{
    Modo modo = Modo::abrir;
    QString titulo;
    QString inicial; // starting folder, or folder and suggested file name
    QString filtro;  // "Imágenes (*.png);;Todos los archivos (*.*)"
    // The caller opens the file only through SQLite, which keeps every connection's locks (the
    // database export and import): a file in use is not refused here.
    bool por_sqlite = false;
};

// Answers in place of the dialog (tests): the chosen path, empty for a cancel. Its answer is
// checked like a chosen one. An empty one puts the real dialog back. Returns the one replaced.
using Respuesta = std::function<QString(QWidget* padre, const Pedido& pedido)>;
Respuesta fijar_respuesta(Respuesta nueva);

// The chosen path, or empty when cancelled or refused (the refusal already shown).
QString elegir(QWidget* padre, const Pedido& pedido);
QString elegir_para_abrir(QWidget* padre, const QString& titulo, const QString& filtro,
                          const QString& inicial = {});
QString elegir_para_guardar(QWidget* padre, const QString& titulo, const QString& inicial,
                            const QString& filtro);
// A database file for the store's export and import, read or written only through SQLite.
QString elegir_base(QWidget* padre, Modo modo, const QString& titulo, const QString& inicial,
                    const QString& filtro);

// Icons and the "Type" column from the kind of entry and the name's extension: it never
// opens a file.
class IconosPorNombre : public QFileIconProvider
{
  public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// Asks the store whether this process still holds its locks on the live file; when not, the
// error hook gets FRASE_CANDADO_PERDIDO (it logs it and tells the user). True when all held.
bool revisar_candados(const QString& donde);

} // namespace velmora::selector_archivos_qt
