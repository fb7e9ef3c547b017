/*
 * Replaces the business logo and edits the function-key shortcuts, and both end in the settings
 * that Database keeps. The logo is decoded, copied and only then recorded by file name. Shortcuts
 * travel in a circle: atajos_guardados reads the stored JSON, the dialog shows it in one combo box
 * per key, atajos() reads the boxes back and texto_de_atajos writes the text that Guardar stores.
 * The order of teclas() ties it together, since a key's position there is also its position in
 * m_listas.
 */
#include "qt_ui/ventana/sistema_qt.h"
#include "qt_ui/kit/errores_qt.h"

#include "datos/database.h"
#include "datos/database_comun.h"
#include "datos/imagenes.h"
#include "datos/rutas.h"
#include "datos/utilidades.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace velmora::sistema_qt {

namespace fs = std::filesystem;

namespace {

// A JSON string with every character outside ASCII as \uXXXX.
std::string json_ascii(const QString& texto)
{
    return nlohmann::json(texto.toStdString()).dump(-1, ' ', true);
}

} // namespace

std::string guardar_logo(const fs::path& ruta_origen) { return imagenes::guardar_logo(ruta_origen); }

// Goes from picking to decoding, copying and recording, in that order. Cancelling returns false
// silently, while a failed decode or copy shows an error first; in both cases logo_path keeps its
// earlier value.
bool cambiar_logo(QWidget* padre, Database& db)
{
    const QString elegido = selector_archivos_qt::elegir_para_abrir(
        padre, QStringLiteral("Elegir logo de la tienda"), QString::fromUtf8(FILTRO_LOGO));
    if (elegido.isEmpty()) {
        return false;
    }
    std::string nombre;
    try {
        // Decodes the whole picture before guardar_logo replaces the current one. The filter also
        // offers files of other types, so a chosen file may not be an image.
        if (QImageReader(elegido).read().isNull()) {
            throw std::invalid_argument("Ese archivo no se pudo abrir como imagen.");
        }
        nombre = guardar_logo(fs::path(elegido.toStdString()));
    } catch (const std::exception& e) {
        messagebox::showerror(QStringLiteral("Error"),
                              QStringLiteral("No se pudo copiar la imagen:\n%1").arg(errores::texto_de(e)),
                              padre);
        return false;
    }
    // Reached only after the copy succeeded, so the setting names a file that was stored.
    db.set_config("logo_path", nombre);
    messagebox::showinfo(QStringLiteral("Logo cambiado"),
                         QStringLiteral("El logo nuevo sale en el ticket y en la pantalla de inicio."),
                         padre);
    return true;
}

const std::array<QString, 12>& teclas()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Index 0 holds F1 and index 11 holds F12.
    static const std::array<QString, 12> t = [] {
        std::array<QString, 12> r;
        for (int i = 0; i < 12; ++i) {
            r[static_cast<std::size_t>(i)] = QStringLiteral("F%1").arg(i + 1);
        }
        return r;
    }();
    return t;
}

std::vector<std::pair<QString, QString>> atajos_guardados(Database& db)
{
    std::vector<std::pair<QString, QString>> r;
    const auto texto = db.get_config(CLAVE_ATAJOS);
    if (!texto || texto->empty()) {
        return r;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
    // turns into an empty list.
    const auto json = nlohmann::json::parse(*texto, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return r;
    }
    // Walks the keys instead of the JSON object, whose own order is alphabetical: F1, F10, F11,
    // F12, F2. This also drops unknown keys, and values that are not strings are skipped.
    for (const QString& tecla : teclas()) {
        const auto it = json.find(tecla.toStdString());
        if (it != json.end() && it->is_string()) {
            r.emplace_back(tecla, QString::fromStdString(it->get<std::string>()));
        }
    }
    return r;
}

// Joined by hand because the library's compact dump writes no space after commas and colons, and
// its object would reorder the keys. F1 and F3 give {"F1": "a", "F3": "b"}, and an empty list
// gives {}.
QString texto_de_atajos(const std::vector<std::pair<QString, QString>>& atajos)
{
    std::string t = "{";
    bool primero = true;
    for (const auto& [tecla, destino] : atajos) {
        if (!primero) {
            t += ", ";
        }
        primero = false;
        t += json_ascii(tecla) + ": " + json_ascii(destino);
    }
    t += "}";
    return QString::fromStdString(t);
}

// ---- DialogoAtajos ----

DialogoAtajos::DialogoAtajos(QWidget* padre, Database& db, Destinos destinos)
    : Dialogo(padre, QStringLiteral("Atajos de teclado"), QStringLiteral("⌨"))
    , m_db(db)
    , m_destinos(std::move(destinos))
{
    setMinimumWidth(560);
    poner_encabezado();
    QVBoxLayout* cuerpo = poner_cuerpo(28, 20, 28, 24);
    auto* ayuda =
        new QLabel(QStringLiteral("Asigna una pantalla a las teclas F1–F12 que quieras. Es opcional: ninguna "
                                  "viene asignada de fábrica. Una misma pantalla se puede asignar a varias "
                                  "teclas, y siempre se puede volver a cambiar."),
                   this);
    ayuda->setObjectName(QStringLiteral("ayuda"));
    ayuda->setWordWrap(true);
    cuerpo->addWidget(ayuda);
    cuerpo->addSpacing(12);

    std::map<QString, QString> guardados;
    try {
        for (const auto& [tecla, destino] : atajos_guardados(db)) {
            // Normalised before the lookup below, because findData has to match the destination
            // text exactly.
            guardados[tecla] =
                QString::fromStdString(utilidades::_normalizar_destino_atajo(destino.toStdString()));
        }
    } catch (const std::exception&) {
        // An unreadable setting counts as no assignments.
    }

    auto* rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(12);
    rejilla->setVerticalSpacing(8);
    for (int i = 0; i < 12; ++i) {
        const QString& tecla = teclas()[static_cast<std::size_t>(i)];
        auto* etiqueta = new QLabel(tecla, this);
        etiqueta->setObjectName(QStringLiteral("etiqueta"));
        auto* lista = new QComboBox(this);
        lista->addItem(QString::fromUtf8(SIN_ASIGNAR), QString());
        for (const auto& [destino, label] : m_destinos) {
            lista->addItem(label, destino);
        }
        const auto it = guardados.find(tecla);
        const int pos = it == guardados.end() ? -1 : lista->findData(it->second);
        // findData gives -1 for a destination that is no longer offered. Such a key shows as
        // unassigned, and the next Guardar leaves it out of the setting.
        lista->setCurrentIndex(pos > 0 ? pos : 0);
        m_listas[static_cast<std::size_t>(i)] = lista;
        // Two keys per row, each taking a label column and a list column. F6 has i = 5, so it
        // lands in row 2 with its label in column 2 and its list in column 3, beside F5.
        const int fila = i / 2;
        const int col = (i % 2) * 2;
        rejilla->addWidget(etiqueta, fila, col);
        rejilla->addWidget(lista, fila, col + 1);
        rejilla->setColumnStretch(col + 1, 1);
    }
    cuerpo->addLayout(rejilla);
    cuerpo->addSpacing(18);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    // Rewrites the whole setting from the boxes, so a key left unassigned disappears from it. If
    // set_config throws, m_guardado stays false and accept() is not reached.
    m_guardar = _boton(QStringLiteral("Guardar"), estilos_qt::EXITO, [this] {
        m_db.set_config(CLAVE_ATAJOS, texto_de_atajos(atajos()).toStdString());
        m_guardado = true;
        accept();
    });
    // Only resets the boxes; the stored setting changes when Guardar is pressed, and Cancelar
    // still discards the reset.
    m_quitar = _boton(
        QStringLiteral("Quitar todos"), estilos_qt::FONDO_ALT,
        [this] {
            for (auto* lista : m_listas) {
                lista->setCurrentIndex(0);
            }
        },
        QString(estilos_qt::TEXTO_BOTON));
    m_cancelar = _boton(
        QStringLiteral("Cancelar"), estilos_qt::FONDO_ALT, [this] { reject(); },
        QString(estilos_qt::TEXTO_BOTON));
    botones->addWidget(m_guardar);
    botones->addWidget(m_quitar);
    botones->addWidget(m_cancelar);
    cuerpo->addLayout(botones);
    terminar();
}

std::vector<std::pair<QString, QString>> DialogoAtajos::atajos() const
{
    std::vector<std::pair<QString, QString>> r;
    // Reads the current selection, saved or not. Box i belongs to teclas()[i], which gives the key
    // order without sorting.
    for (std::size_t i = 0; i < m_listas.size(); ++i) {
        const QString destino = m_listas[i]->currentData().toString();
        if (!destino.isEmpty()) {
            r.emplace_back(teclas()[i], destino);
        }
    }
    return r;
}

} // namespace velmora::sistema_qt
