#pragma once
// What the back-office screen tests share: a database with the recording message-box
// presenter, a catalogue builder, a way to answer a modal dialog opened by a button, and
// the pictures kept under VELMORA_CAPTURAS to look at.
#include "comun/datos_test.h"
#include "datos/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "captura_prueba.h"
#include "imprimir_qt.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora::pruebas {

// Runs `accion` on the first modal dialog of type T that opens, then lets the caller go on.
// The dialog is also closed (rejected) when the action leaves it open, so a test never hangs.
template <class T> void cuando_se_abra(std::function<void(T&)> accion)
{
    // Only the pending retry owns the attempt; the attempt itself holds it weakly, or the two
    // would keep each other alive after the last try.
    auto intento = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> debil = intento;
    *intento = [accion, debil](int quedan) {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            accion(*d);
            if (d->isVisible()) {
                d->reject();
            }
            return;
        }
        if (auto fuerte = debil.lock(); fuerte && quedan > 0) {
            QTimer::singleShot(10, qApp, [fuerte, quedan] { (*fuerte)(quedan - 1); });
        }
    };
    QTimer::singleShot(0, qApp, [intento] { (*intento)(300); });
}

inline void clic(QPushButton* b)
{
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
}

// The shown text of a cell of a table model.
inline QString celda(const QAbstractItemModel& m, int fila, int columna)
{
    return m.data(m.index(fila, columna)).toString();
}

class PantallaOficina : public DatosTest
{
  protected:
    void SetUp() override
    {
        DatosTest::SetUp();
        m_cajas = std::make_unique<messagebox::PresentadorGrabado>();
    }
    void TearDown() override
    {
        m_cajas.reset();
        DatosTest::TearDown();
    }

    messagebox::PresentadorGrabado& cajas() { return *m_cajas; }
    void responder_si() { m_cajas->responder(QMessageBox::Yes); }
    void responder_no() { m_cajas->responder(QMessageBox::No); }
    // The last box shown, as "titulo|mensaje".
    QString ultima_caja() const
    {
        if (m_cajas->cajas().empty()) {
            return {};
        }
        const auto& c = m_cajas->cajas().back();
        return c.titulo + QLatin1Char('|') + c.mensaje;
    }

    // A product with presentations (stock 10 each); counts stock when asked.
    std::int64_t producto(const std::string& nombre, const std::vector<std::string>& presentaciones = {""},
                          bool controla_stock = true, const std::string& categoria = "Bebidas",
                          double precio = 120, double costo = 50)
    {
        std::vector<VarianteNueva> variantes;
        for (const auto& p : presentaciones) {
            variantes.push_back(
                {.presentacion = p.empty() ? std::nullopt : std::optional<std::string>(p), .stock = 10});
        }
        const auto id = db().agregar_producto_con_variantes(
            {.nombre = nombre, .categoria = categoria, .precio_costo = costo, .precio_venta = precio},
            variantes);
        db().conn().exec("UPDATE productos SET controla_stock = " + std::to_string(controla_stock ? 1 : 0) +
                         " WHERE id = " + std::to_string(id));
        return id;
    }
    std::int64_t variante_de(std::int64_t producto_id, const std::string& presentacion = "")
    {
        for (const auto& v : db().listar_variantes_producto(producto_id)) {
            if (v.texto("presentacion") == presentacion) {
                return v.entero("id");
            }
        }
        ADD_FAILURE() << "sin presentación " << presentacion;
        return 0;
    }

  private:
    std::unique_ptr<messagebox::PresentadorGrabado> m_cajas;
};

} // namespace velmora::pruebas
