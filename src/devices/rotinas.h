#pragma once

#include "devices/device_channel.h"
#include "devices/parametrizacao_periferico.h"

#include <QString>

namespace korva::devices {

// The channel routines of the scale and reader devices. Warnings go to the operator through the
// operator-interaction service.

inline constexpr auto kArquivoConfiguracaoPorta = "PORT.INI";

// Opens the scale channel: a serial port with the parameter set (PORT.INI when the station is
// not parameterised), or a TCP connection to the scale's address. True only when a serial port
// was opened; a TCP caller checks the connection with VerificarConexaoBalanca.
bool AbrirPortaBalanca(DeviceChannel& canal, TParametrizacaoPeriferico parametros);
// Opens reader 1's serial port with its packet framer bound to it.
bool AbrirPortaLeitor(DeviceChannel& porta, PacketReader& pacote,
                      TParametrizacaoPeriferico parametros);
// Closes a connected serial port (its settings saved to PORT.INI first) or a TCP connection.
void FecharPorta(DeviceChannel& canal);
// Saves a serial port's settings to pasta + arquivo (blank pasta: the peripheral folder).
void GravarConfiguracaoPorta(DeviceChannel& porta, const QString& pasta, const QString& arquivo);
// Whether the named port's device exists, opens for reading and writing and is not held by another
// program (its exclusive mode or an exclusive lock).
bool PortaSerialDisponivel(const QString& nomePorta);
// Waits for a connection attempt still under way (at most 600 ms, handling events meanwhile, ended
// by the socket connecting or failing); warns when the connection is not up.
bool VerificarConexaoBalanca(TcpChannel& socket);
// With auto-detection on, finds the serial port a scale talks on (the configured one, then COM1
// to COM20) and stores a different port on the server.
void DetectarPortaSerialBalanca(TParametrizacaoPeriferico parametros, SerialChannel& porta);
// Opens the port under the name and returns the first text it delivers within about 124 ms.
void LerPortaSerial(SerialChannel& porta, const QString& nomePorta, QString& texto);
// Stores the scale item's detected serial port on the server.
void AtualizarPortaSerialBalanca(const TParametrizacaoPeriferico& parametros,
                                 const QString& nomePorta);
// The per-user peripheral folder (created), with its final separator.
QString PastaTemporariaPerifericos();

} // namespace korva::devices
