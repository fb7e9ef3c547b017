#pragma once
// A fresh Database in a temporary folder, with the clock standing still at a known moment.
#include "datos/database.h"
#include "datos/reloj.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmora::pruebas {

class DatosTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    Database& db() { return *m_db; }
    std::string ruta(const std::string& nombre) const;
    std::string ruta_db() const { return ruta("restaurante.db"); }
    reloj::RelojFijo& reloj() { return *m_reloj; }
    // Closes and opens the same file again, as a new start of the program would.
    void reabrir();
    // One value of a query, as text ("" for null).
    std::string valor(const std::string& sql);
    long long contar(const std::string& tabla);

  private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<reloj::RelojFijo> m_reloj;
    std::unique_ptr<Database> m_db;
};

} // namespace velmora::pruebas
