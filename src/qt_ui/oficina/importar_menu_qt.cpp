/*
 * Lets the user load dishes from a file into the catalogue, and save the catalogue or a sample
 * file to disk. Choosing a file, a part of it or a column mapping leads to _leer_con_lo_elegido,
 * which reads the rows into m_filas, has the database work out m_plan and calls _pintar to show
 * it. Nothing is written to the catalogue until _importar, which sends m_filas after a
 * confirmation and then recalculates the plan. The combo boxes are refilled with their signals
 * blocked, because their handlers start the same reading again.
 */
#include "qt_ui/oficina/importar_menu_qt.h"

#include "datos/caja.h"
#include "datos/database.h"
#include "datos/reloj.h"
#include "escritorio/texto_qt.h"
#include "oficina/lectores_tabla.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/kit/espera_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/fila_que_se_parte_qt.h"
#include "qt_ui/kit/selector_archivos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace velmora {

namespace {

namespace im = importar_menu;

// First entry of each column list, always with data -1; _al_cambiar_mapa leaves such a field out
// of the mapping.
const QString NO_ESTA = QStringLiteral("— no está —");
const QString FILTRO_MENU = QStringLiteral("Archivo de menú (*.csv)");

QString etiqueta_de_accion(const RenglonDelPlan& r)
{
    if (r.accion == ACCION_CREAR) {
        return QStringLiteral("Se crea el platillo");
    }
    if (r.accion == ACCION_PRESENTACION) {
        return QStringLiteral("Se le agrega esta presentación");
    }
    // Any action other than the two above is worded as skipped, with the reason the plan gives.
    return QStringLiteral("Se omite — ") + q(r.motivo);
}

// The plan as table rows.
Filas filas_del_plan(const std::vector<RenglonDelPlan>& plan)
{
    // The names have to stay in the same order as the values below. "accion" has no column of its
    // own: it carries the raw code that color_de_renglon reads, while "que_pasa" holds the text
    // for the user.
    static const auto nombres = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
        "renglon", "nombre", "presentacion", "categoria", "precio", "accion", "que_pasa"});
    Filas filas;
    filas.reserve(plan.size());
    for (const auto& r : plan) {
        // The whole peso the store will keep, not the file's cents.
        filas.emplace_back(nombres, std::vector<Valor>{r.renglon, r.nombre, r.presentacion, r.categoria,
                                                       redondear_moneda(r.precio_venta), r.accion,
                                                       etiqueta_de_accion(r).toStdString()});
    }
    return filas;
}

std::vector<Columna> columnas_de_vista()
{
    return {
        Columna(
            QStringLiteral("Renglón"), [](const Fila& f) { return valor_de(f, "renglon"); }, 70, {}, true),
        Columna(
            QStringLiteral("Platillo"), [](const Fila& f) { return texto_de(f, "nombre"); }, 240),
        Columna(
            QStringLiteral("Presentación"),
            [](const Fila& f) {
                // Replaced only for display; the row keeps the empty text.
                const QString p = texto_de(f, "presentacion");
                return QVariant(p.isEmpty() ? QStringLiteral("—") : p);
            },
            130),
        Columna(
            QStringLiteral("Categoría"),
            [](const Fila& f) {
                const QString c = texto_de(f, "categoria");
                return QVariant(c.isEmpty() ? QStringLiteral("Sin categoría") : c);
            },
            140),
        Columna(
            QStringLiteral("Precio"),
            [](const Fila& f) {
                // No decimals, which loses nothing because filas_del_plan has already rounded the
                // price. The Mexican locale groups thousands with a comma: 1250 shows as $1,250.
                // The column's second function returns the bare number.
                return QVariant(
                    QStringLiteral("$") +
                    QLocale(QLocale::Spanish, QLocale::Mexico).toString(f.real("precio"), 'f', 0));
            },
            80, [](const Fila& f) { return valor_de(f, "precio"); }, true),
        Columna(
            QStringLiteral("Qué va a pasar"), [](const Fila& f) { return texto_de(f, "que_pasa"); }, 300),
    };
}

// Decides by the action code, not by the displayed text, so rewording the labels does not affect
// the colours. Empty text means no colour of its own, as for a dish to be created.
QString color_de_renglon(const Fila& f)
{
    const std::string accion = f.texto("accion");
    if (accion == ACCION_OMITIR) {
        return QString::fromLatin1(GRIS_OMITIDO);
    }
    if (accion == ACCION_PRESENTACION) {
        return estilos_qt::PRIMARIO_OSCURO;
    }
    return {};
}

QString gris_oscuro() { return QString(estilos_qt::TEXTO_BOTON); }

} // namespace

// Builds every widget up front and keeps the part selector, the column mapping and the problem
// list hidden until a file gives them something to show.
DialogoImportarMenu::DialogoImportarMenu(QWidget* padre, Database& db,
                                         Pantalla::EmpleadoGetter empleado_getter,
                                         std::function<void()> on_importado, bool puede_agregar_producto)
    : DialogoQueCabe(padre, QStringLiteral("Importar o exportar el menú"), QStringLiteral("📥"))
    , m_db(db)
    , m_empleado(std::move(empleado_getter))
    , m_on_importado(std::move(on_importado))
    , m_puede_agregar(puede_agregar_producto)
{
    resize(1000, 620);
    setMinimumSize(760, 460);
    poner_encabezado();
    auto* cuerpo = poner_cuerpo(20, 16, 20, 16);
    cuerpo->setSpacing(8);

    auto* explicacion = new QLabel(
        QStringLiteral(
            "Un archivo con una columna por dato: nombre, categoría, presentación, precio, costo y "
            "estación.\n"
            "Sirve lo que exportes de tu sistema anterior: Excel, CSV, un JSON o una base SQLite. Si las "
            "columnas se llaman distinto, abajo se dice cuál es cuál."),
        this);
    explicacion->setWordWrap(true);
    cuerpo->addWidget(explicacion);

    auto* fila_archivo = new QHBoxLayout;
    m_elegir = _boton(QStringLiteral("Elegir archivo…"), estilos_qt::PRIMARIO, [this] { _elegir_archivo(); });
    m_boton_plantilla = _boton(
        QStringLiteral("Descargar plantilla de ejemplo"), QString::fromLatin1(estilos_qt::FONDO_ALT),
        [this] { _guardar_plantilla(); }, gris_oscuro());
    m_exportar = _boton(
        QStringLiteral("Exportar mi menú…"), QString::fromLatin1(estilos_qt::FONDO_ALT),
        [this] { _exportar(); }, gris_oscuro());
    m_archivo = new QLabel(QStringLiteral("Ningún archivo elegido todavía."), this);
    estilos_qt::entintar(m_archivo, estilos_qt::GRIS);
    fila_archivo->addWidget(m_elegir);
    fila_archivo->addWidget(m_boton_plantilla);
    fila_archivo->addWidget(m_exportar);
    fila_archivo->addWidget(m_archivo, 1);
    cuerpo->addLayout(fila_archivo);

    // The model is a child of the dialog, which deletes it. It starts empty, and _pintar fills it
    // from m_plan.
    m_modelo = new ModeloTabla(columnas_de_vista(), {}, &color_de_renglon, {}, this);
    auto [tabla, orden] = armar_tabla(m_modelo);
    m_tabla = tabla;
    cuerpo->addWidget(m_tabla, 1);

    m_fila_partes = new QWidget(this);
    auto* capa_partes = new QHBoxLayout(m_fila_partes);
    capa_partes->setContentsMargins(0, 0, 0, 0);
    capa_partes->addWidget(new QLabel(QStringLiteral("De aquí:"), m_fila_partes));
    m_partes = new QComboBox(m_fila_partes);
    m_partes->setMinimumWidth(260);
    capa_partes->addWidget(m_partes);
    capa_partes->addStretch(1);
    // Shown by _elegir_archivo when the file has more than one part.
    m_fila_partes->hide();
    cuerpo->addWidget(m_fila_partes);
    connect(m_partes, &QComboBox::currentIndexChanged, this,
            errores::protegida([this](int) { _al_cambiar_parte(); }, QStringLiteral("De aquí")));

    m_caja_mapa = new QWidget(this);
    auto* capa_mapa = new QVBoxLayout(m_caja_mapa);
    capa_mapa->setContentsMargins(0, 0, 0, 0);
    auto* titulo_mapa = new QLabel(QStringLiteral("Qué columna es cada cosa"), m_caja_mapa);
    titulo_mapa->setStyleSheet(QStringLiteral("font-weight: bold;"));
    capa_mapa->addWidget(titulo_mapa);
    // Created without a parent; adding it to capa_mapa below makes it a child of m_caja_mapa.
    auto* interior = new QWidget;
    // Each name over its list; the pairs wrap to a second line rather than scroll sideways.
    auto* rejilla = new FilaQueSeParte(interior, 8);
    for (std::size_t i = 0; i < CAMPOS_DEL_MAPA.size(); ++i) {
        const std::string campo = CAMPOS_DEL_MAPA[i];
        // Compares the text and not the pointers, because campo is a std::string. Required fields
        // get an asterisk after their name.
        const bool obligatoria =
            std::find_if(im::OBLIGATORIAS.begin(), im::OBLIGATORIAS.end(),
                         [&](const char* c) { return campo == c; }) != im::OBLIGATORIAS.end();
        auto* nombre = new QLabel(
            q(im::como_se_llama(campo)) + (obligatoria ? QStringLiteral(" *") : QString()), interior);
        estilos_qt::entintar(nombre, estilos_qt::GRIS);
        auto* lista = new QComboBox(interior);
        lista->setMinimumWidth(150);
        lista->addItem(NO_ESTA, -1);
        // m_mapas[i] always belongs to CAMPOS_DEL_MAPA[i]; the methods that fill, read and look up
        // the lists depend on this pairing.
        m_mapas[i] = lista;
        auto* par = new QWidget(interior);
        auto* columna = new QVBoxLayout(par);
        columna->setContentsMargins(0, 0, 0, 0);
        columna->addWidget(nombre);
        columna->addWidget(lista);
        rejilla->addWidget(par);
        // Connected after the first entry is added, since adding to an empty combo box already
        // changes its current index.
        connect(lista, &QComboBox::currentIndexChanged, this,
                errores::protegida([this](int) { _al_cambiar_mapa(); },
                                   QStringLiteral("Qué columna es cada cosa")));
    }
    capa_mapa->addWidget(interior);
    m_caja_mapa->hide();
    cuerpo->addWidget(m_caja_mapa);

    m_resumen = new QLabel(this);
    m_resumen->setStyleSheet(QStringLiteral("font-weight: bold;"));
    cuerpo->addWidget(m_resumen);
    m_problemas = new QLabel(this);
    m_problemas->setWordWrap(true);
    m_problemas->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(COLOR_PROBLEMAS)));
    m_problemas->hide();
    cuerpo->addWidget(m_problemas);

    auto* botones = new QHBoxLayout;
    m_importar =
        _boton(QStringLiteral("Importar"), QString::fromLatin1(estilos_qt::EXITO), [this] { _importar(); });
    // Stays disabled until _pintar finds something to add in a plan.
    m_importar->setEnabled(false);
    auto* cerrar = _boton(
        QStringLiteral("Cerrar"), QString::fromLatin1(estilos_qt::FONDO_ALT), [this] { reject(); },
        gris_oscuro());
    botones->addStretch(1);
    botones->addWidget(m_importar);
    botones->addWidget(cerrar);
    botones->addStretch(1);
    cuerpo->addLayout(botones);
    terminar();
}

// A linear search over the mapped fields; a name that is not among them gives nullptr, which the
// caller has to check for.
QComboBox* DialogoImportarMenu::lista_del_mapa(const std::string& campo) const
{
    for (std::size_t i = 0; i < CAMPOS_DEL_MAPA.size(); ++i) {
        if (campo == CAMPOS_DEL_MAPA[i]) {
            return m_mapas[i];
        }
    }
    return nullptr;
}

void DialogoImportarMenu::_elegir_archivo()
{
    const QString ruta =
        selector_archivos_qt::elegir_para_abrir(this, QStringLiteral("Elige el archivo con el menú"),
                                                QString::fromUtf8(lectores_tabla::FILTRO_ARCHIVOS));
    // Cancelling keeps the previous file, its mapping and its plan.
    if (ruta.isEmpty()) {
        return;
    }
    // A non-empty path is also what lets the combo box handlers act, so from here on the lists may
    // only be refilled with their signals blocked.
    m_ruta = ruta;
    m_archivo->setText(QFileInfo(ruta).fileName());
    std::vector<std::pair<std::string, std::optional<std::int64_t>>> partes;
    try {
        // Lives only inside the try, so the wait cursor is gone before the catch block updates the
        // dialog.
        CursorDeEspera espera;
        partes = lectores_tabla::partes_de(ruta.toStdString());
    } catch (const lectores_tabla::NoSePuedeLeer& e) {
        // Drops the rows and plan of the earlier file, so that Importar cannot add them under the
        // new file's name. With an empty plan _pintar also disables the button.
        m_filas.clear();
        m_plan.clear();
        m_lista_problemas = {e.what()};
        _llenar_mapa({}, {});
        {
            // Clearing changes the current index; unblocked, _al_cambiar_parte would try to read
            // the unreadable file again.
            const QSignalBlocker bloqueo(m_partes);
            m_partes->clear();
        }
        m_fila_partes->hide();
        _pintar();
        return;
    }
    {
        // Blocked because the first addItem selects an entry, which would start a reading before
        // the remaining parts are listed.
        const QSignalBlocker bloqueo(m_partes);
        m_partes->clear();
        for (const auto& [nombre, cuenta] : partes) {
            // The row count is only in the visible text. The plain name travels as item data, and
            // that is what _leer_con_lo_elegido passes on.
            const QString visto =
                cuenta ? QStringLiteral("%1  (%2 renglones)").arg(q(nombre)).arg(*cuenta) : q(nombre);
            m_partes->addItem(visto, q(nombre));
        }
    }
    // With a single part there is nothing to choose, but it stays selected in the hidden list and
    // is the one read.
    m_fila_partes->setVisible(partes.size() > 1);
    // The old mapping refers to column positions in the previous file. Without one, im::leer is
    // called with no user choice and returns the mapping to show.
    m_mapa.reset();
    _leer_con_lo_elegido();
}

// The single path to a new plan, used after a change of file, part or mapping. It reads the file
// again each time rather than reusing earlier rows.
void DialogoImportarMenu::_leer_con_lo_elegido()
{
    {
        CursorDeEspera espera;
        // Empty text when the file reported no parts.
        const std::string parte =
            m_partes->count() > 0 ? m_partes->currentData().toString().toStdString() : std::string();
        auto l = im::leer(m_ruta.toStdString(), parte, m_mapa);
        // Shows the mapping the reading returned, so the lists reflect what was actually used
        // whether or not the user chose it.
        _llenar_mapa(l.encabezados, l.mapa);
        m_filas = std::move(l.filas);
        m_lista_problemas = std::move(l.problemas);
        // Compares the rows with the current catalogue to decide what would happen to each; with
        // no rows the database is not asked.
        m_plan = m_filas.empty() ? std::vector<RenglonDelPlan>{} : m_db.revisar_menu_para_importar(m_filas);
    }
    _pintar();
}

void DialogoImportarMenu::_al_cambiar_parte()
{
    // Without a file there is nothing to read, and the lists hold no columns yet.
    if (m_ruta.isEmpty()) {
        return;
    }
    m_mapa.reset(); // another sheet has other columns
    _leer_con_lo_elegido();
}

void DialogoImportarMenu::_al_cambiar_mapa()
{
    if (m_ruta.isEmpty()) {
        return;
    }
    // Rebuilt from all the lists, not just the one that changed. Even if every field is set to not
    // present, m_mapa ends up holding an empty mapping, which is a user's choice and differs from
    // no mapping at all.
    im::MapaDeColumnas mapa;
    for (std::size_t i = 0; i < CAMPOS_DEL_MAPA.size(); ++i) {
        // Relies on each list having at least its first entry: with no current item the data would
        // convert to 0, which is a real column.
        const int columna = m_mapas[i]->currentData().toInt();
        if (columna >= 0) {
            mapa[CAMPOS_DEL_MAPA[i]] = columna;
        }
    }
    m_mapa = std::move(mapa);
    _leer_con_lo_elegido();
}

void DialogoImportarMenu::_llenar_mapa(const std::vector<std::string>& encabezados,
                                       const im::MapaDeColumnas& mapa)
{
    for (std::size_t i = 0; i < CAMPOS_DEL_MAPA.size(); ++i) {
        QComboBox* lista = m_mapas[i];
        // Clearing, adding and selecting all change the index. Unblocked, each would reach
        // _al_cambiar_mapa, which reads the file and calls this method again.
        const QSignalBlocker bloqueo(lista);
        lista->clear();
        lista->addItem(NO_ESTA, -1);
        for (std::size_t c = 0; c < encabezados.size(); ++c) {
            const QString e = q(encabezados[c]).trimmed();
            // The label counts from 1 and the data from 0: a third column with a blank heading
            // appears as "(columna 3)" with data 2.
            lista->addItem(e.isEmpty() ? QStringLiteral("(columna %1)").arg(c + 1) : e, static_cast<int>(c));
        }
        const auto it = mapa.find(CAMPOS_DEL_MAPA[i]);
        // Looks up by data because the first entry shifts the positions: column 4 sits at index 5.
        // findData returns -1 for a column that the headings do not include, and max turns that
        // into index 0, not present.
        lista->setCurrentIndex(it == mapa.end() ? 0 : std::max(0, lista->findData(it->second)));
    }
    m_caja_mapa->setVisible(!encabezados.empty());
}

// Brings the table, the summary, the problems and the Importar button in line with m_plan and
// m_lista_problemas, so it has to follow any change to either of them.
void DialogoImportarMenu::_pintar()
{
    m_modelo->poner(filas_del_plan(m_plan));
    const auto cuantos = [&](const char* accion) {
        return std::count_if(m_plan.begin(), m_plan.end(),
                             [&](const RenglonDelPlan& r) { return r.accion == accion; });
    };
    const auto crear = cuantos(ACCION_CREAR);
    const auto presentaciones = cuantos(ACCION_PRESENTACION);
    const auto omitir = cuantos(ACCION_OMITIR);
    if (m_plan.empty()) {
        m_resumen->clear();
    } else {
        // A plan with 12 new dishes, 3 presentations and 2 skipped rows reads: Se va a importar:
        // 12 platillo(s) nuevo(s), 3 presentación(es) más, 2 se omite(n). The last two pieces are
        // left out when their count is zero.
        QString s = QStringLiteral("Se va a importar: %1 platillo(s) nuevo(s)").arg(crear);
        if (presentaciones > 0) {
            s += QStringLiteral(", %1 presentación(es) más").arg(presentaciones);
        }
        if (omitir > 0) {
            s += QStringLiteral(", %1 se omite(n)").arg(omitir);
        }
        m_resumen->setText(s + QStringLiteral("."));
    }
    QStringList lineas;
    // Only the first PROBLEMAS_A_LA_VISTA entries are shown, which keeps a file with many problems
    // from filling the dialog.
    for (std::size_t i = 0; i < m_lista_problemas.size() && i < PROBLEMAS_A_LA_VISTA; ++i) {
        lineas << q(m_lista_problemas[i]);
    }
    m_problemas->setText(lineas.join(QLatin1Char('\n')));
    m_problemas->setVisible(!lineas.isEmpty());
    // Needs both the permission and at least one row that adds something; a plan made up of
    // skipped rows leaves the button disabled.
    m_importar->setEnabled(m_puede_agregar && (crear + presentaciones) > 0);
}

void DialogoImportarMenu::_importar()
{
    // The message boxes below run their own event loop, so a second call could arrive while the
    // first is waiting. The enabled test applies the conditions set in _pintar to direct calls as
    // well.
    if (m_importando || !m_importar->isEnabled()) {
        return;
    }
    m_importando = true;
    // Clears the flag in its destructor, so cancelling, failing, finishing or throwing all leave
    // the dialog ready for another import.
    struct Soltar
    {
        bool& b;
        ~Soltar() { b = false; }
    } soltar{m_importando};
    const auto cuantos = [&](const char* accion) {
        return std::count_if(m_plan.begin(), m_plan.end(),
                             [&](const RenglonDelPlan& r) { return r.accion == accion; });
    };
    if (!messagebox::askyesno(
            QStringLiteral("Confirmar importación"),
            QStringLiteral("Se van a agregar %1 platillo(s) y %2 presentación(es) al catálogo.\n\n"
                           "¿Continuar?")
                .arg(cuantos(ACCION_CREAR))
                .arg(cuantos(ACCION_PRESENTACION)),
            this)) {
        return;
    }
    ResumenImportacion resumen;
    try {
        CursorDeEspera espera;
        // Sends the rows and not the plan, so the outcome is decided against the catalogue at this
        // moment. Without an employee getter the import is recorded with no employee.
        resumen = m_db.importar_menu(m_filas, m_empleado ? m_empleado() : std::nullopt);
    } catch (const std::exception& e) {
        // This message is true only as long as importar_menu stores everything or nothing; a
        // change that lets it stop halfway would have to change the text too.
        messagebox::showerror(QStringLiteral("No se pudo importar"),
                              QStringLiteral("No se importó NADA — el catálogo quedó como estaba.\n\n") +
                                  errores::texto_de(e),
                              this);
        return;
    }
    auto juntar = [](const std::vector<std::string>& v) {
        QStringList l;
        for (const auto& s : v) {
            l << q(s);
        }
        return l.join(QStringLiteral(", "));
    };
    // The figures come from what the import reports, not from the plan the user confirmed, so the
    // two can differ if the catalogue changed in between.
    QString s = QStringLiteral("Se agregaron %1 platillo(s) y %2 presentación(es).")
                    .arg(resumen.creados)
                    .arg(resumen.presentaciones);
    if (!resumen.categorias_nuevas.empty()) {
        s += QStringLiteral("\n\nCategorías nuevas: ") + juntar(resumen.categorias_nuevas);
    }
    if (!resumen.areas_nuevas.empty()) {
        s += QStringLiteral("\nEstaciones nuevas: ") + juntar(resumen.areas_nuevas);
    }
    if (resumen.omitidos > 0) {
        s += QStringLiteral("\n\nSe omitieron %1 renglón(es) porque ya estaban.").arg(resumen.omitidos);
    }
    s += QStringLiteral(
        "\n\nRevisa los precios y las estaciones antes de abrir: lo que traía mal el archivo entró igual "
        "de mal.");
    messagebox::showinfo(QStringLiteral("Menú importado"), s, this);
    // Called only after a successful import, once the user has closed the message; it may be
    // empty.
    if (m_on_importado) {
        m_on_importado();
    }
    {
        CursorDeEspera espera;
        // Checks the same rows against the catalogue as it now stands. Otherwise the table would
        // go on announcing additions that have already been made, and Importar would stay enabled
        // for them.
        m_plan = m_db.revisar_menu_para_importar(m_filas);
    }
    _pintar();
}

void DialogoImportarMenu::_guardar_plantilla()
{
    const QString ruta = selector_archivos_qt::elegir_para_guardar(
        this, QStringLiteral("Guardar la plantilla"), QString::fromLatin1(im::NOMBRE_PLANTILLA), FILTRO_MENU);
    // An empty path means the user cancelled, so nothing is written and no message appears.
    if (ruta.isEmpty()) {
        return;
    }
    try {
        im::guardar_archivo_de_menu(ruta.toStdString(), im::plantilla());
    } catch (const std::exception& e) {
        messagebox::showerror(QStringLiteral("No se pudo guardar"), errores::texto_de(e), this);
        return;
    }
    messagebox::showinfo(
        QStringLiteral("Plantilla guardada"),
        QStringLiteral("Se guardó en:\n%1\n\nLlénala con tus platillos —puedes borrar los del "
                       "ejemplo— y vuelve a entrar aquí para importarla.")
            .arg(ruta),
        this);
}

void DialogoImportarMenu::_exportar()
{
    const Filas platillos = m_db.menu_para_exportar();
    // Checked before asking for a path, so the user does not pick a file name for an empty
    // catalogue.
    if (platillos.empty()) {
        messagebox::showinfo(QStringLiteral("No hay nada que exportar"),
                             QStringLiteral("Todavía no hay platillos en el catálogo."), this);
        return;
    }
    // Puts today's date in place of the %s in the suggested name, as year, month and day without
    // separators, so the files sort by date when listed by name.
    const QString sugerido =
        QString::fromLatin1(im::FORMATO_NOMBRE_EXPORTACION)
            .replace(QStringLiteral("%s"), reloj::ahora().date().toString(QStringLiteral("yyyyMMdd")));
    const QString ruta = selector_archivos_qt::elegir_para_guardar(this, QStringLiteral("Guardar el menú"),
                                                                   sugerido, FILTRO_MENU);
    if (ruta.isEmpty()) {
        return;
    }
    try {
        // Writes the rows read before the file chooser opened; the count in the closing message is
        // taken from the same rows.
        im::guardar_archivo_de_menu(ruta.toStdString(), im::exportar(platillos));
    } catch (const std::exception& e) {
        messagebox::showerror(QStringLiteral("No se pudo guardar"), errores::texto_de(e), this);
        return;
    }
    // The path is inserted last, so a percent sign followed by a digit in a file name is not taken
    // for a placeholder.
    messagebox::showinfo(
        QStringLiteral("Menú exportado"),
        QStringLiteral("Se guardaron %1 renglones en:\n%2\n\nLo puedes abrir en Excel, corregirlo y "
                       "volver a importarlo aquí mismo.")
            .arg(platillos.size())
            .arg(ruta),
        this);
}

} // namespace velmora
