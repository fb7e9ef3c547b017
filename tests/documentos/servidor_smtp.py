#!/usr/bin/env python3
"""A local SMTP server for the mail tests (aiosmtpd), on 127.0.0.1 and a free port.

Prints the port on the first line of stdout. Every message received is parsed with the
standard email package and written as one JSON file into the mailbox folder.

  servidor_smtp.py BUZON USUARIO CLAVE [CERT KEY]

With CERT and KEY the server offers STARTTLS and requires it before AUTH and MAIL.
"""
import asyncio
import base64
import email
import email.policy
import hashlib
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    buzon, usuario, clave = sys.argv[1:4]
    contexto = None
    if len(sys.argv) >= 6:
        contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        contexto.load_cert_chain(sys.argv[4], sys.argv[5])

    class Manejador:
        cuenta = 0

        async def handle_DATA(self, server, session, envelope):
            Manejador.cuenta += 1
            crudo = envelope.original_content or envelope.content
            mensaje = email.message_from_bytes(crudo, policy=email.policy.default)
            cuerpo = mensaje.get_body(preferencelist=("plain",))
            adjuntos = []
            for parte in mensaje.iter_attachments():
                datos = parte.get_payload(decode=True) or b""
                adjuntos.append({
                    "tipo": parte.get_content_type(),
                    "nombre": parte.get_filename(),
                    "bytes": len(datos),
                    "sha256": hashlib.sha256(datos).hexdigest(),
                    "inicio": base64.b64encode(datos[:8]).decode(),
                })
            remitente = mensaje["From"]
            salida = {
                "mail_from": envelope.mail_from,
                "rcpt_tos": envelope.rcpt_tos,
                "subject": str(mensaje["Subject"]),
                "from_nombre": remitente.addresses[0].display_name if remitente else None,
                "from_direccion": remitente.addresses[0].addr_spec if remitente else None,
                "to": str(mensaje["To"]),
                "date": str(mensaje["Date"]),
                "date_leida": mensaje["Date"].datetime.isoformat() if mensaje["Date"] and mensaje["Date"].datetime else None,
                "date_sin_defectos": bool(mensaje["Date"]) and not mensaje["Date"].defects,
                "cuerpo": cuerpo.get_content() if cuerpo else None,
                "adjuntos": adjuntos,
                "tls": session.ssl is not None,
                "crudo_con_clave": clave.encode() in crudo,
            }
            ruta = os.path.join(buzon, "mensaje_%d.json" % Manejador.cuenta)
            with open(ruta + ".tmp", "w", encoding="utf-8") as f:
                json.dump(salida, f, ensure_ascii=False)
            os.replace(ruta + ".tmp", ruta)
            return "250 OK"

    def autenticar(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == usuario
              and auth_data.password.decode() == clave)
        return AuthResult(success=ok, handled=False)

    def fabrica():
        return SMTP(Manejador(), hostname="localhost", tls_context=contexto,
                    require_starttls=contexto is not None, authenticator=autenticar,
                    auth_required=True, auth_require_tls=contexto is not None)

    bucle = asyncio.new_event_loop()
    asyncio.set_event_loop(bucle)
    servidor = bucle.run_until_complete(bucle.create_server(fabrica, "127.0.0.1", 0))
    print(servidor.sockets[0].getsockname()[1], flush=True)
    try:
        bucle.run_forever()
    finally:
        servidor.close()


if __name__ == "__main__":
    main()
