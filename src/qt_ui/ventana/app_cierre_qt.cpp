// The end of work on the main window: timed and exit backups, the reminder to copy them
// elsewhere, the tablet service at start-up, the closing rules and the user switch.
#include "qt_ui/ventana/app_qt.h"

#include "datos/database.h"
#include "datos/respaldos_bd.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/errores_qt.h"
#include "qt_ui/ventana/login_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

namespace velmora {

namespace {

QString mensaje_de(const std::exception& e) { return errores::texto_de(e); }

} // namespace

void VentanaPrincipal::_respaldo_periodico()
{
    try {
        respaldos_bd::crear_respaldo(m_db);
    } catch (const std::exception& e) {
        // A lasting failure is reported at each firing, but never twice at once.
        if (m_avisando_respaldo) {
            return;
        }
        m_avisando_respaldo = true;
        struct Fin
        {
            bool& b;
            ~Fin() { b = false; }
        } fin{m_avisando_respaldo};
        messagebox::showerror(
            QStringLiteral("Error al respaldar"),
            QStringLiteral("No se pudo generar el respaldo automático periódico:\n") + mensaje_de(e), this);
    }
}

void VentanaPrincipal::_respaldo_al_salir()
{
    messagebox::showinfo(
        QStringLiteral("Cerrando el sistema"),
        QStringLiteral("Se realizará una copia de seguridad de la base de datos antes de salir."), this);
    try {
        respaldos_bd::crear_respaldo(m_db);
    } catch (const std::exception& e) {
        messagebox::showerror(QStringLiteral("Error al respaldar"),
                              QStringLiteral("No se pudo generar la copia de seguridad:\n") + mensaje_de(e),
                              this);
    }
}

void VentanaPrincipal::avisar_del_respaldo_externo()
{
    bool toca = false;
    try {
        toca = respaldos_bd::toca_avisar_del_respaldo_externo(m_db);
    } catch (...) {
        return; // the reminder never reports an error
    }
    if (toca) {
        messagebox::showinfo(
            QStringLiteral("Recordatorio de respaldo"),
            QStringLiteral(
                "El sistema hace copias de seguridad automáticas, pero todas quedan guardadas en esta misma "
                "computadora (carpeta «respaldos»).\n\nDe vez en cuando copia esa carpeta a una memoria USB, "
                "a un disco externo o a la nube — así no las pierdes si algo le llegara a pasar a este "
                "equipo."),
            this);
    }
}

void VentanaPrincipal::arrancar_servicio_de_tablets()
{
    pantallas_qt::ServicioDeTablets* servicio =
        m_complementos.servicio_de_tablets ? m_complementos.servicio_de_tablets() : nullptr;
    if (!servicio) {
        return;
    }
    if (const auto error = servicio->arrancar_si_quedo_encendido(m_db)) {
        messagebox::showwarning(
            QStringLiteral("Las tablets no se pueden conectar"),
            QStringLiteral(
                "El servicio para las tablets no se pudo encender.\n\nCasi siempre es que hay otra copia del "
                "sistema abierta en esta computadora. El resto del sistema funciona normal; puedes volver a "
                "intentarlo desde Tablets.\n\nDetalle: ") +
                QString::fromStdString(*error),
            this);
        return;
    }
    if (Pantalla* tablets = pantalla("tablets")) {
        _refrescar_sin_fallar(tablets);
    }
}

bool VentanaPrincipal::hay_pendientes_que_impiden_salir()
{
    if (CajaRegistradora* c = caja(); c && c->ventas_en_espera() > 0) {
        messagebox::showwarning(
            QStringLiteral("Ventas en espera"),
            QStringLiteral("Hay una venta pendiente. Finalízala o elimínala antes de cerrar el "
                           "sistema."),
            this);
        mostrar(VENTAS.ident);
        c->_ver_en_espera();
        return true;
    }
    bool hay_nota = false;
    for (const auto& nota : m_db.get_notas_personalizadas()) {
        hay_nota = hay_nota || !QString::fromStdString(nota).trimmed().isEmpty();
    }
    if (hay_nota) {
        messagebox::showwarning(QStringLiteral("Notas pendientes"),
                                QStringLiteral("Hay una nota guardada. Quítala antes de cerrar el sistema."),
                                this);
        if (m_complementos.abrir_notas) {
            m_complementos.abrir_notas(*this);
        }
        actualizar_contadores();
        return true;
    }
    return false;
}

bool VentanaPrincipal::exigir_corte_de_caja()
{
    if (!m_db.turno_abierto()) {
        return true;
    }
    messagebox::showwarning(
        QStringLiteral("Turno de caja abierto"),
        QStringLiteral("Hay un turno de caja abierto. Debes cerrarlo (corte de caja) antes de "
                       "cerrar el sistema."),
        this);
    mostrar(VENTAS.ident);
    if (CajaRegistradora* c = caja()) {
        c->_cerrar_turno();
    } else {
        caja_qt::cerrar_turno(this, m_db);
    }
    pintar_turno();
    return !m_db.turno_abierto();
}

void VentanaPrincipal::_detener_timers()
{
    m_timer_contadores->stop();
    m_timer_parpadeo->stop();
    m_timer_respaldo->stop();
    // The screens' own timers too: nothing may read a store that is about to be closed.
    for (QTimer* t : findChildren<QTimer*>()) {
        t->stop();
    }
}

void VentanaPrincipal::closeEvent(QCloseEvent* evento)
{
    // After an import (even one whose rename failed) the store is closed: no rule can run.
    if (m_sin_reglas || m_db.cerrada()) {
        _detener_timers();
        evento->accept();
        return;
    }
    // The warnings of a close let events run: a second request must not run on top.
    if (m_cerrando) {
        evento->ignore();
        return;
    }
    m_cerrando = true;
    // Every way out but acceptance leaves the window closable again.
    bool aceptado = false;
    struct Fin
    {
        bool& cerrando;
        const bool& aceptado;
        ~Fin()
        {
            if (!aceptado) {
                cerrando = false;
            }
        }
    } fin{m_cerrando, aceptado};
    evento->ignore();
    try {
        if (hay_pendientes_que_impiden_salir() || !exigir_corte_de_caja()) {
            return;
        }
        _respaldo_al_salir();
    } catch (...) {
        errores::anotar_excepcion(std::current_exception(), QStringLiteral("cerrar el sistema"));
        return;
    }
    if (m_complementos.servicio_de_tablets) {
        try {
            if (auto* servicio = m_complementos.servicio_de_tablets()) {
                servicio->apagar();
            }
        } catch (...) {
            // Stopping the tablets never stops the close.
        }
    }
    _detener_timers();
    aceptado = true;
    evento->accept();
}

void VentanaPrincipal::preparar_cierre_sin_reglas()
{
    m_sin_reglas = true;
    _detener_timers();
}

void VentanaPrincipal::cerrar_sin_reglas()
{
    preparar_cierre_sin_reglas();
    close();
}

void VentanaPrincipal::_cambiar_usuario()
{
    if (CajaRegistradora* c = caja(); c && c->ventas_en_espera() > 0) {
        messagebox::showwarning(
            QStringLiteral("Ventas en espera"),
            QStringLiteral("Hay una venta pendiente. Finalízala o elimínala antes de cambiar de "
                           "usuario."),
            this);
        mostrar(VENTAS.ident);
        c->_ver_en_espera();
        return;
    }
    const auto cortar = [this] {
        if (CajaRegistradora* c = caja()) {
            c->_cerrar_turno();
        } else {
            caja_qt::cerrar_turno(this, m_db);
        }
    };
    if (m_db.turno_abierto()) {
        // Until the choice dialog lands, the shift simply stays open for the next employee.
        const pantallas_qt::EleccionTurno eleccion = m_complementos.elegir_turno_abierto
                                                         ? m_complementos.elegir_turno_abierto(*this)
                                                         : pantallas_qt::EleccionTurno::solo_cambiar;
        switch (eleccion) {
        case pantallas_qt::EleccionTurno::cancelar:
            return;
        case pantallas_qt::EleccionTurno::cambiar_y_cortar:
            cortar();
            pintar_turno();
            if (m_db.turno_abierto()) {
                return;
            }
            break;
        case pantallas_qt::EleccionTurno::solo_cortar:
            cortar();
            pintar_turno();
            return;
        case pantallas_qt::EleccionTurno::solo_cambiar:
            break;
        }
    }

    VentanaLogin login(m_db, nullptr, false);
    if (login.exec() != QDialog::Accepted || !login.empleado()) {
        return;
    }
    const FilaEmpleado nuevo = *login.empleado();

    // Built before the old one goes: should building fail, the current window stays in use.
    auto* ventana = new VentanaPrincipal(m_db, nuevo);
    ventana->setAttribute(Qt::WA_DeleteOnClose, testAttribute(Qt::WA_DeleteOnClose));
    detener_buscador();
    // The old window goes without the closing rules; the loop must not end in between.
    const bool salir_al_cerrar = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    cerrar_sin_reglas();
    ventana->show();
    ventana->iniciar_buscador();
    app_qt::fijar_ventana_viva(ventana);
    QGuiApplication::setQuitOnLastWindowClosed(salir_al_cerrar);
    // This window is still inside its own button's click: it goes once that has returned.
    deleteLater();
}

} // namespace velmora
