// The HTTP client's notice that the peer began to answer, which the invoice downloads rely on
// to ask for the second document only after the first one's request was taken.
#include "comun/servidor_falso.h"

#include "plataforma/http.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora::pruebas {
namespace {

TEST(InicioDeRespuesta, UnaVezYConElPedidoYaRecibido)
{
    ServidorFalso falso;
    // A body of 256 KiB is far larger than one network read usually brings, so a notice sent per
    // piece received would raise the count above 1.
    falso.guion({200, std::string(256 * 1024, 'x'), "text/plain", 150});
    int avisos = 0;
    std::size_t recibidos_al_aviso = 0;
    http::Peticion p;
    p.url = falso.base() + "/doc";
    p.al_empezar_respuesta = [&] {
        ++avisos;
        // Counted inside the callback, not after the call, because only then does a 1 show that
        // the server had the request before the notice came.
        recibidos_al_aviso = falso.pedidos().size();
    };
    const auto r = http::enviar(p);
    EXPECT_EQ(r.falla, http::Falla::ninguna) << r.mensaje;
    EXPECT_EQ(r.cuerpo.size(), 256u * 1024u);
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(recibidos_al_aviso, 1u);
}

TEST(InicioDeRespuesta, SinRespuestaNoHayAviso)
{
    int puerto = 0;
    {
        ServidorFalso cerrado;
        puerto = cerrado.puerto();
    }
    ServidorQueCuelga cuelga;
    // Two ways of getting no answer: a port that refuses the connection and a server that hangs.
    for (const int destino : {puerto, cuelga.puerto()}) {
        int avisos = 0;
        http::Peticion p;
        p.url = "http://127.0.0.1:" + std::to_string(destino) + "/doc";
        // Limits the wait on the hanging server, which would otherwise hold up the test.
        p.espera_lectura = 5;
        p.al_empezar_respuesta = [&] { ++avisos; };
        const auto r = http::enviar(p);
        EXPECT_NE(r.falla, http::Falla::ninguna);
        EXPECT_EQ(avisos, 0) << destino;
    }
}

TEST(InicioDeRespuesta, UnAvisoQueFallaNoCortaLaRespuesta)
{
    ServidorFalso falso;
    falso.guion({200, "hola", "text/plain"});
    http::Peticion p;
    p.url = falso.base() + "/doc";
    // The exception must be caught before it reaches enviar's caller, and the transfer must carry
    // on: the result shows no failure and the body arrives whole.
    p.al_empezar_respuesta = [] { throw std::runtime_error("falla del aviso"); };
    const auto r = http::enviar(p);
    EXPECT_EQ(r.falla, http::Falla::ninguna) << r.mensaje;
    EXPECT_EQ(r.cuerpo, "hola");
}

} // namespace
} // namespace velmora::pruebas
