#pragma once
// A small floor for the order window and the take-away list: two stations with printers, a
// few dishes, a table of four, the signed-in login, kitchen papers and bills caught instead of
// printed or shown, and message boxes answered from a script.
#include "documentos/impresion_comandas.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/piso/comanda_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"

#include "comun/datos_test.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "captura_prueba.h"
#include "imprimir_qt.h"

namespace velmora::pruebas {

// The papers the printing thread hands over.
struct PapelesVistos
{
    std::mutex candado;
    std::vector<std::string> impresoras;

    void anotar(const TrabajoDeImpresion& t)
    {
        std::lock_guard<std::mutex> g(candado);
        impresoras.push_back(t.impresora);
    }
    std::vector<std::string> vistas()
    {
        std::lock_guard<std::mutex> g(candado);
        return impresoras;
    }
};

// A bill handed to the output dialog.
struct CuentaMostrada
{
    QString nombre;
    int alto = 0;
};

// One call of the register's hand-over.
struct Cobro
{
    std::int64_t comanda_id;
    std::optional<std::int64_t> cuenta;
    bool operator==(const Cobro&) const = default;
};

// Runs `accion` on the first visible window of type T once it shows (a modal dialog that
// another action is about to run). Gives up after ten seconds, rejecting every open dialog,
// so a dialog that never came cannot hang the run.
template <class T> void cuando_aparezca(std::function<void(T&)> accion)
{
    auto* reloj = new QTimer;
    auto inicio = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    reloj->setInterval(5);
    QObject::connect(reloj, &QTimer::timeout, reloj, [reloj, accion, inicio] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
                reloj->stop();
                reloj->deleteLater();
                accion(*d);
                return;
            }
        }
        if (std::chrono::steady_clock::now() - *inicio > std::chrono::seconds(10)) {
            reloj->stop();
            reloj->deleteLater();
            ADD_FAILURE() << "no apareció la ventana esperada";
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
                    d->reject();
                }
            }
        }
    });
    reloj->start();
}

class PisoQtTest : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_papeles = std::make_shared<PapelesVistos>();
        auto papeles = m_papeles;
        fijar_enviador_de_comandas([papeles](const TrabajoDeImpresion& t) { papeles->anotar(t); });
        m_cuentas = std::make_shared<std::vector<CuentaMostrada>>();
        auto cuentas = m_cuentas;
        m_mostrador_anterior = fijar_mostrador_de_reportes(
            [cuentas](QWidget*, const ImagenDocumento& imagen, const QString& nombre, bool) {
                cuentas->push_back({nombre, imagen.qimage().height()});
            });
        m_presentador = std::make_unique<messagebox::PresentadorGrabado>();

        auto& c = db().conn();
        c.exec("UPDATE areas SET impresora = 'cocina_lp' WHERE nombre = 'Cocina'");
        c.exec("UPDATE areas SET impresora = 'bar_lp' WHERE nombre = 'Bar'");
        cocina = std::stoll(valor("SELECT id FROM areas WHERE nombre = 'Cocina'"));
        bar = std::stoll(valor("SELECT id FROM areas WHERE nombre = 'Bar'"));
        arrachera = platillo("Arrachera", "Carnes", 180, cocina);
        sopa = platillo("Sopa de tortilla", "Entradas", 60, cocina);
        cerveza = platillo("Cerveza", "Cervezas", 45, bar);
        mesa5 = db().agregar_mesa("5", std::nullopt, 4);
    }

    void TearDown() override
    {
        EXPECT_TRUE(esperar_impresiones_pendientes(std::chrono::seconds(20)));
        fijar_enviador_de_comandas([](const TrabajoDeImpresion&) {}); // never a real printer
        fijar_mostrador_de_reportes(m_mostrador_anterior);
        m_presentador.reset();
        DatosTest::TearDown();
    }

    std::int64_t platillo(const std::string& nombre, const std::string& categoria, double precio,
                          std::int64_t area_id)
    {
        SQLite::Statement p(db().conn(),
                            "INSERT INTO productos (nombre, categoria, precio_venta, precio_costo, "
                            "area_id) VALUES (?, ?, ?, 0, ?)");
        p.bind(1, nombre);
        p.bind(2, categoria);
        p.bind(3, precio);
        p.bind(4, area_id);
        p.exec();
        const auto id = db().conn().getLastInsertRowid();
        SQLite::Statement v(db().conn(), "INSERT INTO variantes (producto_id, stock) VALUES (?, 0)");
        v.bind(1, id);
        v.exec();
        return id;
    }

    std::int64_t ejecutar(const std::string& sql)
    {
        db().conn().exec(sql);
        return db().conn().getLastInsertRowid();
    }

    // Marks a line as charged by a sale, as charging an account does.
    void cobrar_linea(std::int64_t linea)
    {
        const auto venta =
            ejecutar("INSERT INTO ventas (fecha, total, costo_total) VALUES ('2026-03-14', 1, 0)");
        db().conn().exec("UPDATE comanda_lineas SET venta_id = " + std::to_string(venta) +
                         " WHERE id = " + std::to_string(linea));
    }

    std::string estado_de(std::int64_t linea)
    {
        return valor("SELECT estado FROM comanda_lineas WHERE id = " + std::to_string(linea));
    }

    messagebox::PresentadorGrabado& cajas() { return *m_presentador; }
    std::vector<CuentaMostrada>& cuentas_mostradas() { return *m_cuentas; }
    std::vector<std::string> papeles()
    {
        esperar_impresiones_pendientes(std::chrono::seconds(20));
        return m_papeles->vistas();
    }
    Pantalla::EmpleadoGetter login() const
    {
        return [] { return std::optional<std::string>("caja1"); };
    }
    // A register that answers from a script and remembers what it was handed.
    OnCobrar caja(std::vector<Cobro>& vistos, bool respuesta)
    {
        return [&vistos, respuesta](std::int64_t id, std::optional<std::int64_t> cuenta) {
            vistos.push_back({id, cuenta});
            return respuesta;
        };
    }

    std::int64_t cocina = 0, bar = 0, arrachera = 0, sopa = 0, cerveza = 0, mesa5 = 0;

  private:
    std::shared_ptr<PapelesVistos> m_papeles;
    std::shared_ptr<std::vector<CuentaMostrada>> m_cuentas;
    MostradorDeReportes m_mostrador_anterior;
    std::unique_ptr<messagebox::PresentadorGrabado> m_presentador;
};

} // namespace velmora::pruebas
