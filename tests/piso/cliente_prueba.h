#pragma once
// A running tablet service on a free port over a fresh store, and a raw-socket client on
// 127.0.0.1 that sees exactly the bytes the service writes (none at all included).
#include "comun/cliente_crudo.h"
#include "datos/piso_prueba.h"
#include "piso/servidor.h"

#include <memory>
#include <string>

namespace velmora::pruebas {

using servidor::Json;

struct Contestacion
{
    std::string crudo; // every byte written before the close
    int estado = 0;    // 0 when nothing came
    std::string cabeceras;
    std::string cuerpo;
    Json json; // discarded when the body is not JSON
    bool vacia() const { return crudo.empty(); }
};

Contestacion leer_contestacion(const std::string& crudo);

class ServicioTest : public PisoTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    servidor::ServidorRestaurante& srv() { return *m_srv; }
    int puerto() const { return m_srv->puerto(); }

    Contestacion get(const std::string& ruta, const std::string& token = {});
    Contestacion post(const std::string& ruta, const Json& cuerpo, const std::string& token = {});
    Contestacion post_texto(const std::string& ruta, const std::string& cuerpo,
                            const std::string& token = {});
    // Pairs one device through POST /vincular and gives its token.
    std::string vincular(std::optional<std::int64_t> mesero_id = std::nullopt,
                         std::optional<std::int64_t> area_id = std::nullopt, const std::string& nombre = "");
    std::int64_t mesero(const std::string& nombre)
    {
        return db().agregar_mesero(nombre, std::nullopt, std::nullopt, std::nullopt);
    }

  private:
    std::unique_ptr<servidor::ServidorRestaurante> m_srv;
};

} // namespace velmora::pruebas
