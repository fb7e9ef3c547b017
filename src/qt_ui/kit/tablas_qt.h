#pragma once
// Declarative tables: a list of Columna says how each column shows, sorts, aligns and colours
// a row; ModeloTabla answers the view from it; armar_tabla builds the view with the settings
// every table shares. Tables sort on each column's raw key, never on the shown text.
// Interface thread only.
#include "datos/fila.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

// A sort key is an empty QVariant, a bool, a number or a text.
using FuncionCelda = std::function<QVariant(const Fila&)>;
// A colour name ("#c62828") or empty for none.
using FuncionColor = std::function<QString(const Fila&)>;

struct Columna
{
    Columna(QString etiqueta_, FuncionCelda dibujar_, int ancho_ = 120, FuncionCelda ordenar_ = {},
            bool centrada_ = false, FuncionColor color_ = {})
        : etiqueta(std::move(etiqueta_))
        , dibujar(std::move(dibujar_))
        , ancho(ancho_)
        , ordenar(std::move(ordenar_))
        , centrada(centrada_)
        , color(std::move(color_))
    {
    }

    QString etiqueta;
    FuncionCelda dibujar;
    int ancho = 120;      // the initial width, and the column's weight when the width is shared
    FuncionCelda ordenar; // absent: sorts by dibujar
    bool centrada = false;
    FuncionColor color; // text colour of this one cell; a column with one never takes the row colour
};

// A field of a row as the toolkit holds it: null gives an empty value, so it sorts after numbers.
QVariant valor_de(const Fila& fila, std::string_view campo);
// The same field as text ("" for null), for display.
QString texto_de(const Fila& fila, std::string_view campo);

class ModeloTabla : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit ModeloTabla(std::vector<Columna> columnas, Filas filas = {}, FuncionColor color_fila = {},
                         FuncionColor fondo_fila = {}, QObject* padre = nullptr);

    const std::vector<Columna>& columnas() const { return m_columnas; }
    const Filas& filas() const { return m_filas; }
    // Replaces every row in one reset; views reload and a sorted view sorts the new rows.
    void poner(Filas filas);
    // The row at model position n (map a view index through the proxy first).
    std::optional<Fila> fila(int n) const;

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;

  private:
    std::vector<Columna> m_columnas;
    Filas m_filas;
    FuncionColor m_color_fila;
    FuncionColor m_fondo_fila;
};

// -1, 0 or 1: numbers numerically, texts by code point, a number against a text by its decimal
// text, and empty values after everything else.
int comparar_claves(const QVariant& a, const QVariant& b);

// Sorts on the edit role (the raw key); stable, so equal keys keep the model's order.
class OrdenNatural : public QSortFilterProxyModel
{
    Q_OBJECT
  public:
    explicit OrdenNatural(QObject* padre = nullptr);

  protected:
    bool lessThan(const QModelIndex& izquierda, const QModelIndex& derecha) const override;
};

// Keeps a cell coloured by the model readable on the selection colour.
class SinRojoAlSeleccionar : public QStyledItemDelegate
{
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* opcion, const QModelIndex& indice) const override;
};

// A table view that gives its whole width to the visible columns in proportion to their
// weights whenever it is resized, shown, or a column is hidden or shown again.
class TablaProporcional : public QTableView
{
    Q_OBJECT
  public:
    static constexpr int ANCHO_MINIMO = 60;

    explicit TablaProporcional(const std::vector<Columna>& columnas, QWidget* padre = nullptr);
    ~TablaProporcional() override;

    void repartir_ancho();
    // Called on every double click anywhere on the table, on a row or not.
    void al_doble_clic(std::function<void()> accion) { m_doble_clic = std::move(accion); }

  protected:
    void resizeEvent(QResizeEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;

  private:
    std::vector<int> columnas_visibles() const;

    std::vector<int> m_pesos;
    std::vector<int> m_visibles; // as of the last sharing
    bool m_repartiendo = false;
    std::function<void()> m_doble_clic;
};

// The available width shared by weight (pure, for the view above and its tests).
std::vector<int> repartir(int disponible, const std::vector<int>& pesos);

// The table with its sorting proxy; the caller places the table in a layout, which owns it.
std::pair<TablaProporcional*, OrdenNatural*> armar_tabla(ModeloTabla* modelo,
                                                         std::function<void()> al_doble_clic = {});

// The row under the view's current index, through its sorting proxy; with solo_seleccionada the
// current row must also be selected (a cleared selection leaves the current index behind).
std::optional<Fila> fila_actual(const QTableView* tabla, const QSortFilterProxyModel* proxy,
                                const ModeloTabla* modelo, bool solo_seleccionada = false);

} // namespace velmora
