#pragma once
// The drawn floor plan: every active table where it stands, over its zone, coloured by its
// state, with the unplaced ones in a tray below. The store is read only at refresh, which
// records drawing orders and a hit list; painting only replays them. Interface thread only.
#include "datos/fila.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QScrollArea;

namespace velmora {

class Database;

// One recorded drawing step of a surface.
struct FiguraCroquis
{
    enum class Tipo {
        circulo,
        rectangulo,
    };
    Tipo tipo;
    QRectF caja;
    QColor relleno;
    QColor borde;
    double grosor;
    bool contiene(const QPointF& p) const;
};

struct TextoCroquis
{
    QString texto;
    QPointF punto; // centre (or left end) of the line, vertically centred on punto.y()
    QFont fuente;
    QColor color;
    bool a_la_izquierda = false;
};

using OrdenDeDibujo = std::variant<FiguraCroquis, TextoCroquis>;

struct ZonaSensible
{
    FiguraCroquis figura;
    std::int64_t mesa_id;
};

class CroquisMesas;

// One of the two surfaces, the plan or the tray: it keeps what to paint and what a press hits.
class LienzoCroquis : public QWidget
{
    Q_OBJECT
  public:
    LienzoCroquis(CroquisMesas& croquis, bool es_bandeja, QWidget* padre = nullptr);

    void vaciar();
    void agregar(OrdenDeDibujo orden) { m_ordenes.push_back(std::move(orden)); }
    void agregar_sensible(const FiguraCroquis& figura, std::int64_t mesa_id)
    {
        m_sensibles.push_back({figura, mesa_id});
    }
    void poner_fondo(const QColor& fondo) { m_fondo = fondo; }
    // The tray's frame while a dragged table hovers over it; repaints only on a change.
    void resaltar(bool si);
    bool resaltado() const { return m_resaltado; }

    // The table on top at a point of this surface (the last one painted there).
    std::optional<std::int64_t> mesa_en(const QPointF& punto) const;
    const std::vector<OrdenDeDibujo>& ordenes() const { return m_ordenes; }
    const std::vector<ZonaSensible>& sensibles() const { return m_sensibles; }
    // Replays the recorded orders; never reads the store.
    void pintar(QPainter& p, const QRect& visible) const;

  protected:
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;
    void wheelEvent(QWheelEvent* evento) override;
    bool event(QEvent* evento) override;

  private:
    CroquisMesas& m_croquis;
    bool m_es_bandeja;
    bool m_resaltado = false;
    QColor m_fondo{Qt::white};
    std::vector<OrdenDeDibujo> m_ordenes;
    std::vector<ZonaSensible> m_sensibles;
};

// What the host does with a table (or a reservation); every one is optional.
struct LlamadasCroquis
{
    std::function<void(std::int64_t)> on_abrir_mesa;
    std::function<void(std::int64_t)> on_editar_mesa;
    std::function<void(std::int64_t)> on_quitar_mesa;
    std::function<void(std::int64_t)> on_juntar_mesa;
    std::function<void(std::int64_t)> on_separar_mesa;
    std::function<void(std::int64_t)> on_liberar_mesa;
    std::function<void(std::int64_t)> on_cancelar_reservacion;
};

class CroquisMesas : public QWidget
{
    Q_OBJECT
  public:
    CroquisMesas(Database& db, LlamadasCroquis llamadas = {}, bool puede_reacomodar = true,
                 bool oscuro = false, QWidget* padre = nullptr);

    // Reads the store again and repaints both surfaces.
    void refrescar();
    void poner_oscuro(bool oscuro) { m_oscuro = oscuro; }
    // Lays a group's tables in a row beside its principal; does not refresh.
    void pegar_grupo(std::int64_t mesa_id);
    // Places every table by zones in one of the arrangement modes; the plan refreshes from the
    // event loop unless the host refreshes first.
    void acomodar_por_zonas(const std::string& modo);

    // The table held under the left button, if any (the host's timer waits while one is).
    const std::optional<std::int64_t>& _arrastrando() const { return m_arrastrando; }
    // Lets go of a table when the left button is no longer down (a release the widget never saw).
    void soltar_si_no_hay_boton();

    LienzoCroquis* plano() const { return m_plano; }
    LienzoCroquis* bandeja() const { return m_bandeja; }
    QScrollArea* marco_bandeja() const { return m_marco_bandeja; }

    // Gestures of both surfaces, in global coordinates.
    void _presionar(LienzoCroquis& lienzo, const QPointF& local, const QPointF& global);
    void _mover(const QPointF& global);
    void _soltar(const QPointF& global);
    void _menu(LienzoCroquis& lienzo, const QPointF& local, const QPoint& global);
    void _cancelar_arrastre();
    void _plano_cambio_de_tamano();

  private:
    bool en_la_bandeja(const QPointF& global) const;
    void dibujar_mesa(LienzoCroquis& lienzo, const Fila& mesa, double x, double y, const Fila* comanda,
                      const Fila* reservacion, bool en_bandeja);
    void dibujar_grupo(const Filas& mesas, std::int64_t clave, const Fila* comanda, const Fila* reservacion);
    void dibujar_comensales(LienzoCroquis& lienzo, const Fila* comanda, double cx, double cy, double radio,
                            std::int64_t mesa_id);

    Database& m_db;
    LlamadasCroquis m_llamadas;
    bool m_puede_reacomodar;
    bool m_oscuro;
    LienzoCroquis* m_plano;
    LienzoCroquis* m_bandeja;
    QScrollArea* m_marco_bandeja;
    std::optional<std::int64_t> m_arrastrando;
    QPointF m_punto_presion;
    bool m_movida = false;
    bool m_refrescando = false;
    bool m_refresco_pendiente = false;
};

// The largest font from 12 down to 7 points whose text fits the chord of a table's circle at
// the line's height, less 6 px; 7 points when none fits.
QFont fuente_para_la_mesa(const QString& texto, double radio, double desplazamiento = 6, bool negrita = true);

} // namespace velmora
