// The reports page over small fixtures: its figures, the shift colours, sorting, the date rules
// (each action one refresh), a failed read and the two exports.
#include "comun/datos_test.h"

#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "qt_ui/oficina/reportes_qt.h"
#include "qt_ui/salida/reporte_salida_qt.h"
#include "qt_ui/ventana/pantallas_qt.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

namespace velmora::pruebas {
namespace {

// Drives the reports page against a small database whose clock is set by hand, so that periods,
// shift cuts and file names come out the same on each run. Sales and shifts are written first,
// then the page is built and refrescar() is called, since the constructor shows no figures; the
// checks look at its labels, table models and refresh counter. Exported documents go to a hook
// that notes them in mostrados, and message boxes go to a recorder. The order matters: what a test
// writes after refrescar() stays unseen until the next refresh.
class Reportes : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        // The hook captures this fixture, so TearDown clears it before the fixture goes away; a
        // later export would otherwise write into a dead vector.
        fijar_mostrador_de_reportes(
            [this](QWidget*, const ImagenDocumento& img, const QString& nombre, bool acciones) {
                mostrados.push_back({nombre, acciones, img.alto()});
            });
    }
    void TearDown() override
    {
        fijar_mostrador_de_reportes({});
        DatosTest::TearDown();
    }
    std::int64_t vender(const char* nombre, double precio, double costo = 0, std::int64_t cantidad = 1)
    {
        RenglonCarrito r;
        r.nombre = nombre;
        r.precio_unitario = precio;
        r.costo_unitario = costo;
        r.cantidad = cantidad;
        return db().registrar_venta({r}, "Tarjeta", std::string("Lupita"), std::nullopt, std::string("ana"));
    }
    // Sales and shifts take their time from this clock, so it has to be set before them; the month
    // is fixed at March 2026.
    void al(int dia, int hora, int minuto = 0)
    {
        reloj().poner(QDateTime(QDate(2026, 3, dia), QTime(hora, minuto)));
    }
    // A shift opened with 500 and counted `contado` (nothing: left open), with no sales inside.
    void turno(int dia, int hora, std::optional<double> contado)
    {
        al(dia, hora);
        const auto id = db().abrir_turno(std::string("beto"), 500.0);
        if (contado) {
            al(dia, hora, 10);
            db().cerrar_turno(id, *contado);
        }
    }
    static QString texto(const ModeloTabla* m, int fila, int columna)
    {
        return m->data(m->index(fila, columna)).toString();
    }
    QString cifra(TabReportes& t, const char* nombre) { return t.etiqueta(nombre)->text(); }

    struct Mostrado
    {
        QString nombre;
        bool acciones;
        int alto;
    };
    std::vector<Mostrado> mostrados;
    messagebox::PresentadorGrabado cajas;
};

TEST_F(Reportes, LasCifrasDelDiaYLosTurnos)
{
    turno(14, 8, 480.0);   // 20 short
    turno(14, 9, 499.996); // within the tolerance
    turno(14, 10, 505.0);  // 5 over
    turno(14, 11, std::nullopt);
    al(13, 12);
    vender("Tamal", 30); // yesterday: out of today's period
    al(14, 13, 30);
    const auto v1 = vender("Pozole", 140, 40, 3);
    const auto v2 = vender("Agua", 43, 13);
    // The tips are written by hand because vender() takes none. Both sales get one but only the
    // first gets a waiter, hence two tipped accounts, one waiter and 50 + 7 = 57.
    db().conn().exec("UPDATE ventas SET mesero = 'Rosa', propina = 50 WHERE id = " + std::to_string(v1));
    db().conn().exec("UPDATE ventas SET propina = 7 WHERE id = " + std::to_string(v2));

    TabReportes t(db());
    EXPECT_EQ(cifra(t, "Ingresos"), "Ingresos: —");
    EXPECT_TRUE(t.casilla_filtro()->isChecked());
    EXPECT_EQ(t.campo_desde()->date(), QDate(2026, 3, 14));
    EXPECT_EQ(t.rango(), (std::pair<std::string, std::string>{"2026-03-14", "2026-03-14"}));
    EXPECT_EQ(t.periodo_texto(), "Del 2026-03-14 al 2026-03-14");
    t.refrescar();
    // Income is 3 x 140 + 43 = 463 and cost 3 x 40 + 13 = 133, leaving 330. Only the 20 short is
    // taken off: the 5 over does not make up for it, and the 0.004 gap counts as none, so the
    // final figure is 310.
    EXPECT_EQ(cifra(t, "Ingresos"), "Ingresos: $463.00");
    EXPECT_EQ(cifra(t, "Costos"), "Costos: $133.00");
    EXPECT_EQ(cifra(t, "Ganancia operativa"), "Ganancia operativa: $330.00");
    EXPECT_EQ(cifra(t, "No. de ventas"), "No. de ventas: 2");
    EXPECT_EQ(cifra(t, "Faltantes de caja"), "Faltantes de caja: $20.00");
    EXPECT_EQ(cifra(t, "Ganancia final"), "Ganancia final: $310.00");
    // The page is never shown, so its style has to be applied by hand before the palette holds the
    // label's colour.
    t.etiqueta("Ganancia final")->ensurePolished();
    EXPECT_EQ(t.etiqueta("Ganancia final")->palette().color(QPalette::WindowText), QColor("#2e7d32"));
    EXPECT_EQ(cifra(t, "Turnos abiertos"), "Turnos abiertos: sí");
    EXPECT_EQ(cifra(t, "Cuentas con propina"), "Cuentas con propina: 2");
    EXPECT_EQ(cifra(t, "Meseros que recibieron"), "Meseros que recibieron: 1");
    EXPECT_EQ(cifra(t, "Vendido en esas cuentas"), "Vendido en esas cuentas: $463.00");
    EXPECT_EQ(cifra(t, "Propinas del periodo"), "Propinas del periodo: $57.00");

    ASSERT_EQ(t.modelo_ventas()->rowCount(), 2);
    // Newest first, with the number padded to six digits. Both sales share one clock time, yet the
    // later one, v2, leads.
    EXPECT_EQ(texto(t.modelo_ventas(), 0, 0), QString::asprintf("%06lld", static_cast<long long>(v2)));
    EXPECT_EQ(texto(t.modelo_ventas(), 0, 5), "$30.00");
    EXPECT_EQ(texto(t.modelo_mas(), 0, 0), "Pozole");

    const auto* tur = t.modelo_turnos();
    ASSERT_EQ(tur->rowCount(), 4);
    // Newest first: the open one, then +5, the tolerance, -20.
    EXPECT_EQ(texto(tur, 0, 3), "abierto");
    EXPECT_EQ(texto(tur, 0, 4), "$0.00");
    EXPECT_EQ(texto(tur, 0, 5), "—");
    EXPECT_EQ(texto(tur, 0, 6), "—");
    EXPECT_EQ(texto(tur, 1, 6), "sobraron $5.00");
    EXPECT_EQ(texto(tur, 2, 6), "cuadró");
    EXPECT_EQ(texto(tur, 3, 6), "faltaron $20.00");
    auto fondo = [&](int fila) {
        return tur->data(tur->index(fila, 0), Qt::BackgroundRole).value<QBrush>().color();
    };
    // No brush is set for the open shift or the one within tolerance; the shifts that are off,
    // over or short, share one colour.
    EXPECT_FALSE(tur->data(tur->index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(tur->data(tur->index(2, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(fondo(1), QColor("#ffe0e0"));
    EXPECT_EQ(fondo(3), QColor("#ffe0e0"));
    t.poner_oscuro(true);
    t.refrescar();
    EXPECT_EQ(fondo(3), QColor("#5a2a2a"));
}

TEST_F(Reportes, OrdenaPorElImporteYNoPorElTexto)
{
    vender("Agua", 43);
    vender("Comida", 420);
    vender("Café", 9);
    TabReportes t(db());
    t.refrescar();
    // Sorted as text, $420.00 would come before $43.00, and $9.00 last. The rows are read from the
    // view's own model, because that is where the sorting shows.
    t.tabla_ventas()->sortByColumn(4, Qt::AscendingOrder);
    const auto* m = t.tabla_ventas()->model();
    EXPECT_EQ(m->data(m->index(0, 4)).toString(), "$9.00");
    EXPECT_EQ(m->data(m->index(1, 4)).toString(), "$43.00");
    EXPECT_EQ(m->data(m->index(2, 4)).toString(), "$420.00");
}

TEST_F(Reportes, CadaAccionUnRefrescoYLasReglasDeLasFechas)
{
    al(10, 12);
    vender("Tamal", 30);
    al(14, 13, 30);
    // Mole goes straight into the catalogue and is not sold. The Tamal was sold by name alone, so
    // Mole is the one product the least-sold table can list.
    db().conn().exec("INSERT INTO productos (nombre, precio_venta) VALUES ('Mole', 90)");
    TabReportes t(db());
    t.refrescar();
    EXPECT_EQ(cifra(t, "No. de ventas"), "No. de ventas: 0");
    EXPECT_EQ(t.refrescos(), 1);

    QTest::mouseClick(t.boton_ver_todo(), Qt::LeftButton);
    EXPECT_EQ(t.refrescos(), 2);
    EXPECT_FALSE(t.casilla_filtro()->isChecked());
    EXPECT_EQ(t.rango(), (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(t.periodo_texto(), "Todo el historial");
    EXPECT_EQ(cifra(t, "No. de ventas"), "No. de ventas: 1");

    t.campo_desde()->setDate(QDate(2026, 3, 9)); // ticks the filter: still one refresh
    EXPECT_EQ(t.refrescos(), 3);
    EXPECT_TRUE(t.casilla_filtro()->isChecked());
    // Hasta stays on the 14th, and the sale of the 10th falls between.
    EXPECT_EQ(t.periodo_texto(), "Del 2026-03-09 al 2026-03-14");
    EXPECT_EQ(cifra(t, "No. de ventas"), "No. de ventas: 1");

    t.campo_desde()->setDate(QDate(2026, 3, 15)); // after "Hasta": an empty period
    EXPECT_EQ(t.refrescos(), 4);
    EXPECT_EQ(cifra(t, "No. de ventas"), "No. de ventas: 0");
    EXPECT_EQ(t.modelo_ventas()->rowCount(), 0);
    EXPECT_EQ(cifra(t, "Ingresos"), "Ingresos: $0.00");
    ASSERT_EQ(t.modelo_menos()->rowCount(), 1); // active products at 0 even in an empty period
    EXPECT_EQ(texto(t.modelo_menos(), 0, 0), "Mole");
    EXPECT_EQ(texto(t.modelo_menos(), 0, 2), "$0.00");

    t.casilla_filtro()->setChecked(false);
    EXPECT_EQ(t.refrescos(), 5);
    QTest::mouseClick(t.boton_ver_todo(), Qt::LeftButton); // already off: refreshes once
    EXPECT_EQ(t.refrescos(), 6);
}

TEST_F(Reportes, UnaPerdidaSeVeEnRojoConElSignoTrasElPeso)
{
    turno(14, 8, 400.0); // 100 short
    al(14, 13, 30);
    vender("Agua", 43, 13);
    TabReportes t(db());
    t.refrescar();
    // 43 - 13 = 30 from the sale, less the 100 short, gives -70.
    EXPECT_EQ(cifra(t, "Ganancia final"), "Ganancia final: $-70.00");
    t.etiqueta("Ganancia final")->ensurePolished();
    EXPECT_EQ(t.etiqueta("Ganancia final")->palette().color(QPalette::WindowText), QColor("#c62828"));
    EXPECT_EQ(cifra(t, "Turnos abiertos"), "Turnos abiertos: no");
}

TEST_F(Reportes, LaDiferenciaEsLaQueGuardoElCorte)
{
    // The expected amount changed after the cut (a late correction): the cut's own difference
    // stands, the screen does not work out another one from the columns beside it.
    turno(14, 8, 480.0); // 20 short
    // Counted 480 against 470 would read as 10 over; the row must keep the 20 short stored at
    // closing.
    db().conn().exec("UPDATE turnos_caja SET monto_esperado = 470");
    TabReportes t(db());
    t.refrescar();
    ASSERT_EQ(t.modelo_turnos()->rowCount(), 1);
    EXPECT_EQ(texto(t.modelo_turnos(), 0, 6), "faltaron $20.00");
}

TEST_F(Reportes, UnaLecturaFallidaDejaLaPagina)
{
    vender("Agua", 43);
    TabReportes t(db());
    t.refrescar();
    // With the table renamed the shifts cannot be read. The sale added next would make the count
    // 2, so a 1 after the refresh shows that the old figures were left in place.
    db().conn().exec("ALTER TABLE turnos_caja RENAME TO turnos_viejos");
    vender("Agua", 43);
    t.refrescar();
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "No se pudo leer el balance");
    EXPECT_FALSE(cajas.cajas()[0].mensaje.isEmpty());
    EXPECT_EQ(cifra(t, "No. de ventas"), "No. de ventas: 1");
    EXPECT_EQ(t.modelo_ventas()->rowCount(), 1);
}

TEST_F(Reportes, LasDosExportacionesConElPeriodoDeLaPagina)
{
    vender("Agua", 43);
    db().set_config("monto_caja_inicial", "500");
    TabReportes t(db());
    t.refrescar();
    const Fila b = t.datos_del_balance(std::string("2026-03-14"), std::string("2026-03-14"));
    EXPECT_DOUBLE_EQ(b.real("caja_inicial"), 500);
    EXPECT_DOUBLE_EQ(b.real("ingresos"), 43);
    EXPECT_EQ(b.entero("num_ventas"), 1);
    QTest::mouseClick(t.boton_exportar_balance(), Qt::LeftButton);
    QTest::mouseClick(t.boton_exportar_ventas(), Qt::LeftButton);
    ASSERT_EQ(mostrados.size(), 2u);
    // The names carry the clock's date and minute; nothing here calls al(), so they show the time
    // the base fixture starts with.
    EXPECT_EQ(mostrados[0].nombre, "reporte_20260314_1330.pdf");
    EXPECT_EQ(mostrados[1].nombre, "historial_ventas_20260314_1330.pdf");
    EXPECT_TRUE(mostrados[0].acciones);
    EXPECT_GT(mostrados[0].alto, 0);
    EXPECT_TRUE(cajas.cajas().empty());

    // An opening amount that is not a number stops the balance before a document is shown, so
    // mostrados stays at 2.
    db().set_config("monto_caja_inicial", "quinientos");
    QTest::mouseClick(t.boton_exportar_balance(), Qt::LeftButton);
    ASSERT_EQ(cajas.cajas().size(), 1u);
    EXPECT_EQ(cajas.cajas()[0].titulo, "No se pudo armar el reporte");
    EXPECT_EQ(mostrados.size(), 2u);
}

TEST_F(Reportes, RegistradaComoReportes)
{
    const auto* f = pantallas_qt::fabrica_de("reportes");
    ASSERT_NE(f, nullptr);
    // A database alone is enough to build this page; the other context fields keep their defaults.
    pantallas_qt::Contexto c{db()};
    std::unique_ptr<Pantalla> p((*f)(c));
    EXPECT_NE(dynamic_cast<TabReportes*>(p.get()), nullptr);
}

} // namespace
} // namespace velmora::pruebas
